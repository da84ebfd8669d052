// The page around the program: which pace it starts at, the picker for one's own pictures, and the
// start of the program (again, on other pictures) as a new instance of torvani.js.
(function () {
  'use strict';
  var names = ['BG1.bmp', 'BG2.bmp', 'UnitR.bmp', 'UnitL.bmp'];
  var uncapped = new URLSearchParams(location.search).has('uncapped');
  var bundled = null;
  var chosen = {};
  var running = null;

  var pace = document.getElementById('torvani-pace');
  pace.innerHTML = uncapped
    ? 'Composing as fast as the browser lets it, the newest page shown at each of the display\'s frames ' +
      '(this keeps a processor core busy). <a href="?">At the display\'s pace</a>'
    : 'One frame at each of the display\'s refreshes, as <code>torvani --vsync</code>. ' +
      '<a href="?uncapped">Uncapped</a>: as fast as the browser lets it, the newest page at each frame.';

  function fetchBundled() {
    return Promise.all(names.map(function (name) {
      return fetch(name).then(function (response) {
        if (!response.ok) throw new Error(name + ': ' + response.status);
        return response.arrayBuffer();
      }).then(function (buffer) { return [name, new Uint8Array(buffer)]; });
    })).then(function (pairs) {
      bundled = {};
      pairs.forEach(function (pair) { bundled[pair[0]] = pair[1]; });
    });
  }

  function start() {
    if (running) {
      running.torvaniCancelled = true;
      if (running.torvaniStop) running.torvaniStop();
    }
    var files = Object.assign({}, bundled, chosen);
    var module = {
      torvaniRoot: document.getElementById('torvani'),
      arguments: uncapped ? [] : ['--vsync'],
      torvaniStarted: performance.now(),
      preRun: [function () {
        Object.keys(files).forEach(function (name) { module.FS.writeFile('/' + name, files[name]); });
        module.FS.chdir('/');
      }],
      print: function (text) { console.log(text); },
      printErr: function (text) { console.error(text); }
    };
    running = module;
    window.torvani.module = module;
    return TorvaniModule(module);
  }

  // Files matched by name; the bundled ones stand in for the rest. Any other name is said, not used.
  function choose(fileList) {
    var files = Array.prototype.slice.call(fileList);
    var used = files.filter(function (file) { return names.indexOf(file.name) >= 0; });
    var ignored = files.filter(function (file) { return names.indexOf(file.name) < 0; });
    return Promise.all(used.map(function (file) {
      return file.arrayBuffer().then(function (buffer) { chosen[file.name] = new Uint8Array(buffer); });
    })).then(function () {
      var said = used.length ? 'Yours: ' + used.map(function (f) { return f.name; }).join(', ') + '.' : '';
      if (ignored.length) said += ' Not one of the four names, left out: ' +
        ignored.map(function (f) { return f.name; }).join(', ') + '.';
      document.getElementById('torvani-picked').textContent = said;
      if (used.length) return start();
    });
  }

  window.torvani = { module: null, uncapped: uncapped, choose: choose };
  document.getElementById('torvani-pictures').addEventListener('change', function (event) {
    choose(event.target.files);
  });
  document.addEventListener('dragover', function (event) { event.preventDefault(); });
  document.addEventListener('drop', function (event) {
    event.preventDefault();
    if (event.dataTransfer && event.dataTransfer.files.length) choose(event.dataTransfer.files);
  });
  fetchBundled().then(start, function (error) {
    document.getElementById('torvani-picked').textContent = 'The bundled pictures could not be loaded: ' + error.message;
  });
})();
