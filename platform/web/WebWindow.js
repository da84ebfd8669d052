// The browser's side of the web window system (WebWindowSystem.cpp): the canvas, the DOM check
// boxes, the <dialog> box, and the waits the program's loop makes, which Asyncify turns into the
// browser's own (an animation frame, a timer, the tab shown again, the box closed). Everything a
// program started on the page keeps lives in Module.torvaniWeb, so that the page can start another
// one on other pictures and let this one go (Module.torvaniStop).
mergeInto(LibraryManager.library, {
  $TorvaniWeb: {
    state: function () {
      if (!Module.torvaniWeb) {
        var web = {
          root: null, canvas: null, context: null, boxes: [], events: [],
          // Animation frames seen so far, and whether the program runs inside one's callback now.
          frames: 0, inFrame: false, frameRequested: false, target: 0,
          // The one wait under way, if any: what ends it, and its wakeUp.
          waiter: null, stopped: false, puts: 0, erases: 0,
          // Looks at the queue of events: every pass of the program's loop makes at least one.
          looks: 0,
          // When the program last came back from a wait: it has run since without the browser's turn.
          resumed: performance.now()
        };
        web.onFrame = function () {
          web.frameRequested = false;
          if (web.stopped) return;
          web.frames++;
          web.inFrame = true;
          var waiter = web.waiter;
          if (waiter && waiter.frame !== undefined && web.frames >= waiter.frame) TorvaniWeb.wake(web);
          web.inFrame = false;
          TorvaniWeb.keepFrames(web);
        };
        document.addEventListener('visibilitychange', function () {
          var waiter = web.waiter;
          if (waiter && waiter.visible && !document.hidden) TorvaniWeb.wake(web);
        });
        Module.torvaniStop = function () {
          web.stopped = true;
          if (web.dialog && web.dialog.open) web.dialog.close();
          if (web.root) web.root.replaceChildren();
        };
        Module.torvaniWeb = web;
      }
      return Module.torvaniWeb;
    },
    // Frames are asked for only while something waits for one, so that a page that waits for
    // nothing (a hidden tab, the box up) costs the browser nothing.
    keepFrames: function (web) {
      var waiter = web.waiter;
      var wanted = web.frames < web.target || (waiter && waiter.frame !== undefined);
      if (wanted && !web.frameRequested && !web.stopped) {
        web.frameRequested = true;
        requestAnimationFrame(web.onFrame);
      }
    },
    wake: function (web) {
      var waiter = web.waiter;
      if (!waiter) return;
      web.waiter = null;
      web.resumed = performance.now();
      if (waiter.timer !== undefined) clearTimeout(waiter.timer);
      if (!web.stopped) waiter.wakeUp(waiter.result === undefined ? 1 : waiter.result);
    },
    // Sleeps the program until the waiter's condition or its timeout (ms; none when negative);
    // not at all where `ready` says it holds already. Asyncify calls the import again when it
    // wakes the program, and that call must reach handleSleep, whatever `ready` says by then.
    sleep: function (waiter, timeout, ready) {
      var web = TorvaniWeb.state();
      if (Asyncify.state === Asyncify.State.Normal && ready && ready()) return 1;
      return Asyncify.handleSleep(function (wakeUp) {
        waiter.wakeUp = wakeUp;
        web.waiter = waiter;
        if (timeout >= 0) {
          waiter.timer = setTimeout(function () { waiter.result = 0; TorvaniWeb.wake(web); }, timeout);
        }
        TorvaniWeb.keepFrames(web);
      });
    },
    colour: function (colour) {
      return '#' + (colour & 0xFFFFFF).toString(16).padStart(6, '0');
    }
  },

  web_available__deps: ['$TorvaniWeb'],
  web_available: function () {
    // A program the page let go before it got this far stays off the page.
    return typeof document !== 'undefined' && !!Module.torvaniRoot && !Module.torvaniCancelled;
  },

  web_make_window__deps: ['$TorvaniWeb'],
  web_make_window: function (caption, width, height, colour, icon, iconWidth, iconHeight) {
    var web = TorvaniWeb.state();
    var root = Module.torvaniRoot;
    root.replaceChildren();
    root.classList.add('torvani-window');
    root.style.width = width + 'px';
    root.style.height = height + 'px';
    root.style.background = TorvaniWeb.colour(colour);
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.className = 'torvani-client';
    root.appendChild(canvas);
    web.root = root;
    web.canvas = canvas;
    web.context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
    document.title = UTF8ToString(caption);
    if (iconWidth > 0 && iconHeight > 0) {
      var iconCanvas = document.createElement('canvas');
      iconCanvas.width = iconWidth;
      iconCanvas.height = iconHeight;
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, icon, iconWidth * iconHeight * 4);
      iconCanvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), iconWidth, iconHeight), 0, 0);
      var link = document.querySelector('link[rel=icon]') || document.head.appendChild(document.createElement('link'));
      link.rel = 'icon';
      link.href = iconCanvas.toDataURL('image/png');
    }
  },

  web_add_check_box__deps: ['$TorvaniWeb'],
  web_add_check_box: function (index, caption, left, top, width, height, tabIndex, checked, fontPixels) {
    var web = TorvaniWeb.state();
    var label = document.createElement('label');
    label.className = 'torvani-check-box';
    label.style.left = left + 'px';
    label.style.top = top + 'px';
    label.style.width = width + 'px';
    label.style.height = height + 'px';
    label.style.fontSize = fontPixels + 'px';
    var input = document.createElement('input');
    input.type = 'checkbox';
    input.checked = !!checked;
    input.tabIndex = tabIndex;
    input.addEventListener('change', function () {
      web.events.push(index);
      if (web.waiter && web.waiter.event) TorvaniWeb.wake(web);
    });
    label.appendChild(input);
    label.appendChild(document.createTextNode(UTF8ToString(caption)));
    web.root.appendChild(label);
    web.boxes[index] = input;
  },

  web_set_check_box__deps: ['$TorvaniWeb'],
  web_set_check_box: function (index, checked, visible) {
    var input = TorvaniWeb.state().boxes[index];
    input.checked = !!checked;
    input.parentNode.hidden = !visible;
  },

  web_focus_check_box__deps: ['$TorvaniWeb'],
  web_focus_check_box: function (index) {
    TorvaniWeb.state().boxes[index].focus();
  },

  web_next_event__deps: ['$TorvaniWeb'],
  web_next_event: function () {
    var web = TorvaniWeb.state();
    web.looks++;
    return web.events.length > 0 ? web.events.shift() : -1;
  },

  web_hidden: function () {
    return document.hidden;
  },

  web_put__deps: ['$TorvaniWeb'],
  web_put: function (rgba, width, height, left, top) {
    var web = TorvaniWeb.state();
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    web.context.putImageData(new ImageData(pixels, width, height), left, top);
    // When the first picture came, after the page's start (performance.now's origin).
    if (web.puts++ === 0) web.firstPut = performance.now();
  },

  web_fill__deps: ['$TorvaniWeb'],
  web_fill: function (left, top, width, height, colour) {
    var web = TorvaniWeb.state();
    web.context.fillStyle = TorvaniWeb.colour(colour);
    web.context.fillRect(left, top, width, height);
    web.erases++;
  },

  // The animation frame whose callback comes after the rendering that shows what is drawn now:
  // the next one when the program runs inside a frame's callback (the rendering follows it), else
  // the one after the next.
  web_refresh_after_drawing__deps: ['$TorvaniWeb'],
  web_refresh_after_drawing: function () {
    var web = TorvaniWeb.state();
    var target = web.frames + (web.inFrame ? 1 : 2);
    web.target = Math.max(web.target, target);
    TorvaniWeb.keepFrames(web);
    return target;
  },

  web_running_for__deps: ['$TorvaniWeb'],
  web_running_for: function () {
    return performance.now() - TorvaniWeb.state().resumed;
  },

  web_frames__deps: ['$TorvaniWeb'],
  web_frames: function () {
    return TorvaniWeb.state().frames;
  },

  web_await_frame__deps: ['$TorvaniWeb'],
  web_await_frame: function (frame, timeout) {
    return TorvaniWeb.sleep({ frame: frame }, timeout, function () { return TorvaniWeb.state().frames >= frame; });
  },

  web_sleep__deps: ['$TorvaniWeb'],
  web_sleep: function (timeout) {
    return TorvaniWeb.sleep({}, Math.max(0, timeout));
  },

  web_await_event__deps: ['$TorvaniWeb'],
  web_await_event: function () {
    return TorvaniWeb.sleep({ event: true }, -1, function () { return TorvaniWeb.state().events.length > 0; });
  },

  web_await_visible__deps: ['$TorvaniWeb'],
  web_await_visible: function () {
    return TorvaniWeb.sleep({ visible: true }, -1, function () { return !document.hidden; });
  },

  // The box: modal, so the page under it takes no input; its OK has the focus, so Return is OK,
  // and Escape cancels it as any modal dialog. Returns once it is closed, the focus back where it was.
  web_show_box__deps: ['$TorvaniWeb'],
  web_show_box: function (caption, text, textWidth) {
    var web = TorvaniWeb.state();
    if (Asyncify.state !== Asyncify.State.Normal) return TorvaniWeb.sleep({}, -1);
    var dialog = document.createElement('dialog');
    dialog.className = 'torvani-box';
    dialog.setAttribute('aria-label', UTF8ToString(caption));
    var title = dialog.appendChild(document.createElement('div'));
    title.className = 'torvani-box-title';
    title.appendChild(document.createElement('span')).textContent = UTF8ToString(caption);
    var close = title.appendChild(document.createElement('button'));
    close.className = 'torvani-box-close';
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u00d7';
    close.tabIndex = -1;
    var body = dialog.appendChild(document.createElement('div'));
    body.className = 'torvani-box-body';
    body.innerHTML = '<svg class="torvani-stop" viewBox="0 0 32 32" width="32" height="32" aria-hidden="true">' +
      '<circle cx="16" cy="16" r="15" fill="#d81e1e" stroke="#7a0c0c"/>' +
      '<path d="M10 10 L22 22 M22 10 L10 22" stroke="#fff" stroke-width="3.5" stroke-linecap="round"/></svg>';
    var message = body.appendChild(document.createElement('p'));
    message.className = 'torvani-box-text';
    message.style.maxWidth = textWidth + 'px';
    message.textContent = UTF8ToString(text);
    var ok = dialog.appendChild(document.createElement('button'));
    ok.className = 'torvani-box-ok';
    ok.textContent = 'OK';
    ok.autofocus = true;
    ok.addEventListener('click', function () { dialog.close(); });
    close.addEventListener('click', function () { dialog.close(); });
    var before = document.activeElement;
    var waiter = {};
    dialog.addEventListener('close', function () {
      dialog.remove();
      if (web.dialog === dialog) web.dialog = null;
      if (before && before.focus) before.focus();
      if (web.waiter === waiter) TorvaniWeb.wake(web);
    });
    (web.root || document.body).appendChild(dialog);
    web.dialog = dialog;
    dialog.showModal();
    ok.focus();
    return TorvaniWeb.sleep(waiter, -1);
  }
});
