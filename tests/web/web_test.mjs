// The web build's tests, driven as a user drives the page, in chromium-headless-shell:
//
//   node web_test.mjs CASE --web BUILD-WEB --native-frames PATH --assets DIR
//
// CASE is one of those below; ctest runs each as a test of its own (tests/web/CMakeLists.txt).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, cpSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import assert from 'node:assert/strict';
import { Browser, readBmp24, serve, sleep } from './browser.mjs';

const args = process.argv.slice(2);
const option = name => { const i = args.indexOf(name); return i >= 0 ? resolve(args[i + 1]) : undefined; };
const which = args[0];
const web = option('--web'), nativeFrames = option('--native-frames'), assets = option('--assets');

const PageWidth = 800, PageHeight = 475;
// The form's colour, clBtnFace, as the canvas shows it.
const Grey = [0xD4, 0xD0, 0xC8];

const scratch = mkdtempSync(join(tmpdir(), 'torvani-web-test-'));

// The native tool's page after frame k.
function nativePage(k, folder = assets) {
  const out = join(scratch, `native-${k}`);
  const run = spawnSync(nativeFrames, ['--frames', String(k), '--dump', String(k), '--out', out], { cwd: folder });
  assert.equal(run.status, 0, run.stderr.toString());
  return readBmp24(join(out, `frame-${k}.bmp`));
}

const running = `window.torvani && window.torvani.module && window.torvani.module.torvaniWeb`;
const web_ = `window.torvani.module.torvaniWeb`;

// The canvas's page and the frame it is, read in one go, so that no frame comes between them.
async function canvasPage(page) {
  const { frame, data } = await page.evaluate(`(() => {
    const w = ${web_};
    const bytes = w.context.getImageData(0, 0, ${PageWidth}, ${PageHeight}).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { frame: w.puts, data: btoa(text) };
  })()`);
  return { frame, rgba: Buffer.from(data, 'base64') };
}

function samePixels(shown, expected, what) {
  assert.equal(shown.length, expected.length, `${what}: size`);
  const differ = shown.findIndex((value, i) => value !== expected[i]);
  assert.equal(differ, -1, `${what}: differs first at pixel ${differ >> 2} (x ${(differ >> 2) % PageWidth}, y ${Math.floor((differ >> 2) / PageWidth)})`);
}

// A screen sample of the page's area: "picture" when no row is the form's grey throughout,
// "erased" when every row is, "mixed" otherwise (an erase caught half drawn over).
function classify(shot) {
  let greyRows = 0;
  for (let y = 0; y < shot.height; y++) {
    let grey = true;
    for (let x = 0; x < shot.width && grey; x++) {
      const i = 4 * (y * shot.width + x);
      grey = Math.abs(shot.rgba[i] - Grey[0]) <= 2 && Math.abs(shot.rgba[i + 1] - Grey[1]) <= 2 &&
        Math.abs(shot.rgba[i + 2] - Grey[2]) <= 2;
    }
    greyRows += grey;
  }
  return greyRows === 0 ? 'picture' : greyRows === shot.height ? 'erased' : 'mixed';
}

async function samples(page, count) {
  const at = await page.evaluate(`(() => { const r = ${web_}.canvas.getBoundingClientRect(); return [r.left, r.top]; })()`);
  const seen = { picture: 0, erased: 0, mixed: 0 };
  for (let i = 0; i < count; i++) {
    await sleep(Math.random() * 40);
    // A band across the page, its full height: an erase covers the whole page, so a band shows
    // whether it was caught whole or half drawn over, in less time than the whole page.
    seen[classify(await page.screenshot(at[0] + 300, at[1], 200, PageHeight))]++;
  }
  return seen;
}

async function withPage(query, body) {
  const server = await serve(web);
  const browser = await Browser.launch();
  try {
    const page = await browser.open(`http://127.0.0.1:${server.address().port}/torvani.html${query}`);
    await page.until(`${running} && ${web_}.puts > 0`);
    await body(page);
  } finally {
    await browser.close();
    server.close();
  }
}

// Pictures of one's own, chosen in the page's picker as a user chooses files.
async function choose(page, files) {
  const folder = mkdtempSync(join(scratch, 'chosen-'));
  const paths = Object.entries(files).map(([name, bytes]) => {
    writeFileSync(join(folder, name), bytes);
    return join(folder, name);
  });
  const { root } = await page.send('DOM.getDocument');
  const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#torvani-pictures' });
  await page.send('DOM.setFileInputFiles', { nodeId, files: paths });
}

const dialogOpen = `(() => { const d = document.querySelector('dialog.torvani-box'); return d && d.open &&
  { caption: d.querySelector('.torvani-box-title span').textContent, text: d.querySelector('.torvani-box-text').textContent,
    focused: document.activeElement === d.querySelector('.torvani-box-ok') }; })()`;

const cases = {
  // The first picture, at the display's pace, is the native tool's first page; so are the pages
  // read back later on, without a pace.
  'first-picture': async () => {
    await withPage('', async page => {
      const first = await canvasPage(page);
      samePixels(first.rgba, nativePage(first.frame).rgba, `frame ${first.frame}`);
      const title = await page.evaluate('document.title');
      // The document's title is read with its white space at the ends left out, as HTML has it.
      assert.equal(title, 'Перерисовка с невидимой страницы на видимую форму без мелькания');
    });
    await withPage('?uncapped', async page => {
      for (let i = 0; i < 3; i++) {
        await sleep(200 + Math.random() * 300);
        const read = await canvasPage(page);
        samePixels(read.rgba, nativePage(read.frame).rgba, `uncapped frame ${read.frame}`);
      }
    });
  },

  // One's own background, chosen in the picker, starts the program again on it: the pages are
  // the native tool's on the same pictures.
  'own-pictures': async () => {
    const own = join(scratch, 'own');
    cpSync(assets, own, { recursive: true });
    const background = readFileSync(join(assets, 'BG1.bmp'));
    const start = background.readUInt32LE(10);
    for (let i = start; i < background.length; i++) background[i] ^= 0xFF;
    writeFileSync(join(own, 'BG1.bmp'), background);
    await withPage('', async page => {
      await page.evaluate('window.bundledRun = window.torvani.module; true');
      await choose(page, { 'BG1.bmp': background });
      await page.until(`window.torvani.module !== window.bundledRun && ${running} && ${web_}.puts > 2`, 10);
      const read = await canvasPage(page);
      samePixels(read.rgba, nativePage(read.frame, own).rgba, `own picture, frame ${read.frame}`);
      assert.notDeepEqual(read.rgba, nativePage(read.frame).rgba, 'the bundled pictures would not give these pages');
    });
  },

  // The check box has the focus from the start; Space ticks it (flicker mode: the page erased
  // and painted every frame), a click unticks it.
  'check-box': async () => {
    await withPage('', async page => {
      const box = `document.querySelector('.torvani-check-box input')`;
      assert.equal(await page.evaluate(`document.activeElement === ${box}`), true, 'the check box has the focus');
      assert.equal(await page.evaluate(`${box}.parentNode.textContent`), 'CheckBox1 Мелькание обеспечено!!!!');
      await page.key('Tab', 'Tab', 9);
      assert.equal(await page.evaluate(`document.activeElement === ${box}`), false, 'Tab takes the focus on');
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9, modifiers: 8 });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9, modifiers: 8 });
      assert.equal(await page.evaluate(`document.activeElement === ${box}`), true, 'Shift+Tab brings it back');
      const erases = await page.evaluate(`${web_}.erases`);
      await page.key(' ', 'Space', 32);
      await page.until(`${box}.checked && ${web_}.erases > ${erases + 10}`, 5);
      const at = await page.evaluate(`(() => { const r = ${box}.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
      await page.click(at[0], at[1]);
      await page.until(`!${box}.checked`, 5);
      // The untick's own repaint erases once more.
      await sleep(100);
      const stopped = await page.evaluate(`${web_}.erases`);
      await sleep(300);
      assert.equal(await page.evaluate(`${web_}.erases`), stopped, 'no erase once unticked');
    });
  },

  // Screen samples at random moments: never an erased or mixed one with the box clear, paced or
  // not; with it ticked, 25 to 95 % erased and none mixed.
  'screen-samples': async () => {
    for (const query of ['', '?uncapped']) {
      await withPage(query, async page => {
        const clear = await samples(page, 30);
        console.log(`box clear ${query || '(paced)'}:`, clear);
        assert.equal(clear.erased + clear.mixed, 0);
        await page.key(' ', 'Space', 32);
        await page.until(`document.querySelector('.torvani-check-box input').checked`, 5);
        const ticked = await samples(page, 40);
        console.log(`box ticked ${query || '(paced)'}:`, ticked);
        assert.equal(ticked.mixed, 0);
        assert.ok(ticked.erased >= 0.25 * 40 && ticked.erased <= 0.95 * 40, `erased ${ticked.erased} of 40`);
      });
    }
  },

  // A broken background is reported at start in the box captioned with the program's title;
  // Return closes it, and the program has ended.
  'broken-background': async () => {
    await withPage('', async page => {
      await choose(page, { 'BG1.bmp': Buffer.from('BMnot a picture') });
      const box = await page.until(dialogOpen, 10);
      assert.equal(box.caption, 'Торвани');
      assert.equal(box.text, 'Stream read error.');
      assert.ok(box.focused, 'OK has the focus');
      await page.key('Enter', 'Enter', 13);
      await page.until(`!document.querySelector('dialog.torvani-box')`, 5);
      assert.equal(await page.evaluate(`${web_}.puts`), 0, 'no frame on a broken background');
    });
  },

  // A broken sprite: the box, with no frame meanwhile, and back after each OK (Escape, Return).
  'broken-sprite': async () => {
    await withPage('', async page => {
      await choose(page, { 'UnitR.bmp': Buffer.from('BMnot a sprite') });
      for (const [key, code, keyCode] of [['Escape', 'Escape', 27], ['Enter', 'Enter', 13]]) {
        const box = await page.until(`!document.querySelector('dialog.torvani-box[data-seen]') && ${dialogOpen}`, 10);
        assert.equal(box.caption, 'Торвани');
        assert.equal(box.text, 'Stream read error.');
        const puts = await page.evaluate(`${web_}.puts`);
        await sleep(300);
        assert.equal(await page.evaluate(`${web_}.puts`), puts, 'no frame while the box is up');
        // The next box comes at once: this one is told from it by a mark.
        await page.evaluate(`document.querySelector('dialog.torvani-box').dataset.seen = 'yes'`);
        await page.key(key, code, keyCode);
        await page.until(`!document.querySelector('dialog.torvani-box[data-seen]')`, 5);
      }
      await page.until(dialogOpen, 10);
    });
  },

  // A tab out of sight composes nothing, asks for no frame, and its loop makes not one pass
  // (the browser would still run a timer's now and then); shown again, it goes on. Its window
  // minimised, the browser hides the tab as it hides one behind another.
  'hidden-tab': async () => {
    await withPage('?uncapped', async page => {
      const counts = `[${web_}.puts, ${web_}.frames, ${web_}.looks]`;
      const { windowId } = await page.browser.send('Browser.getWindowForTarget', { targetId: page.targetId });
      const show = windowState => page.browser.send('Browser.setWindowBounds', { windowId, bounds: { windowState } });
      await page.until(`${web_}.puts > 10`, 10);
      await show('minimized');
      await page.until(`document.hidden`, 5);
      await sleep(100);
      const before = await page.evaluate(counts);
      await sleep(1500);
      assert.deepEqual(await page.evaluate(counts), before, 'nothing composed, no frame, no pass while hidden');
      await show('normal');
      await page.until(`!document.hidden && ${web_}.puts > ${before[0] + 10}`, 5);
    });
  },

  // The frames tool on node writes the native tool's pages, byte for byte, and fails alike.
  'node-frames': async () => {
    const dumps = '1,2,150,400';
    const run = (tool, out, cwd) => spawnSync(tool, ['--frames', '400', '--dump', dumps, '--out', out], { cwd });
    for (const [tool, out] of [[join(web, 'torvani-frames'), 'web'], [nativeFrames, 'native']]) {
      const result = run(tool, join(scratch, out), assets);
      assert.equal(result.status, 0, result.stderr.toString());
      assert.match(result.stdout.toString(), /^frames 400 seconds [0-9.]+ fps [0-9.]+$/m);
    }
    for (const k of dumps.split(','))
      assert.ok(readFileSync(join(scratch, 'web', `frame-${k}.bmp`)).equals(readFileSync(join(scratch, 'native', `frame-${k}.bmp`))),
        `frame-${k}.bmp differs`);
    const broken = join(scratch, 'broken');
    cpSync(assets, broken, { recursive: true });
    writeFileSync(join(broken, 'BG2.bmp'), 'BM');
    const web2 = run(join(web, 'torvani-frames'), join(scratch, 'w2'), broken);
    const native2 = run(nativeFrames, join(scratch, 'n2'), broken);
    assert.equal(web2.status, 1);
    assert.equal(web2.status, native2.status);
    assert.equal(web2.stderr.toString(), native2.stderr.toString());
  }
};

if (!cases[which]) {
  console.error(`usage: node web_test.mjs {${Object.keys(cases).join('|')}} --web DIR --native-frames PATH --assets DIR`);
  process.exit(2);
}
try {
  await cases[which]();
  console.log(`${which}: passed`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
