// The web build's figures, printed, beside the native ones measured in the same run:
//
//   node bench/web/web_bench.mjs [--screenshots DIR]      (from the top of the repository)
//
// composed frames a second natively (headless), on node, and in Chromium (?uncapped); the paced
// page's processor share, the browser's processes counted, beside an empty page that only runs
// requestAnimationFrame and one that only puts a page-sized picture on a canvas at each (the
// least a page showing a new canvas a frame costs); the first picture's time after the page's
// start; the sizes sent, raw and compressed. Needs build/ (scripts/build) and build-web/ (scripts/build-web). With --screenshots,
// the page with the box clear and ticked is written there as PNG.
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser, serve, sleep } from '../../tests/web/browser.mjs';

const top = resolve(new URL('../..', import.meta.url).pathname);
const web = join(top, 'build-web'), assets = join(top, 'assets');
const shotsAt = process.argv.indexOf('--screenshots');
const shots = shotsAt >= 0 ? resolve(process.argv[shotsAt + 1]) : null;
const w = 'window.torvani.module.torvaniWeb';

function toolFps(command, args) {
  const run = spawnSync(command, args, { cwd: assets });
  const match = /fps ([0-9.]+)/.exec(run.stdout.toString());
  if (run.status !== 0 || !match) throw new Error(`${command}: ${run.stderr}`);
  return Number(match[1]);
}

// Processor seconds the process and all its descendants have used so far.
const tick = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString()) || 100;
function treeSeconds(root) {
  const parents = new Map(), used = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      used.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / tick);
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, seconds] of used) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0)
      if (p === root) { total += seconds; break; }
  }
  return total;
}

async function share(browser, url, seconds) {
  const page = await browser.open(url);
  await sleep(2000);
  const before = treeSeconds(browser.child.pid);
  await sleep(seconds * 1000);
  const used = treeSeconds(browser.child.pid) - before;
  await page.send('Page.close').catch(() => {});
  await sleep(500);
  return used / seconds;
}

const server = await serve(web);
const base = `http://127.0.0.1:${server.address().port}/torvani.html`;
const frames = 20000;
const native = toolFps(join(top, 'build', 'torvani-frames'), ['--frames', String(frames)]);
const node = toolFps(join(web, 'torvani-frames'), ['--frames', String(frames)]);

let browser = await Browser.launch();
const uncapped = await browser.open(`${base}?uncapped`);
await uncapped.until(`window.torvani && window.torvani.module && ${w} && ${w}.puts > 0`);
await sleep(1000);
const a = await uncapped.evaluate(`[${w}.puts, performance.now()]`);
await sleep(5000);
const b = await uncapped.evaluate(`[${w}.puts, performance.now()]`);
const chromium = (b[0] - a[0]) / ((b[1] - a[1]) / 1000);
const refreshes = await uncapped.evaluate(`(async () => { const f0 = ${w}.frames, t0 = performance.now();
  await new Promise(r => setTimeout(r, 2000)); return (${w}.frames - f0) / ((performance.now() - t0) / 1000); })()`);
await browser.close();

const firsts = [];
for (let i = 0; i < 5; i++) {
  browser = await Browser.launch();
  const page = await browser.open(base);
  firsts.push(await page.until(`window.torvani && window.torvani.module && ${w} && ${w}.firstPut`));
  if (shots && i === 0) {
    mkdirSync(shots, { recursive: true });
    const capture = async name => {
      const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
      writeFileSync(join(shots, name), Buffer.from(data, 'base64'));
    };
    await sleep(500);
    await capture('web-box-clear.png');
    await page.key(' ', 'Space', 32);
    await sleep(500);
    await capture('web-box-ticked.png');
  }
  await browser.close();
}
firsts.sort((x, y) => x - y);

browser = await Browser.launch();
const empty = 'data:text/html,<title>empty</title><script>function f(){requestAnimationFrame(f)}f()</script>';
// The least any page pays that shows a new canvas at every animation frame: a page-sized
// ImageData put on a canvas like ours, with next to nothing composed into it.
const putOnly = 'data:text/html,' + encodeURIComponent(`<title>put only</title><body style="margin:0"><script>
const canvas = document.body.appendChild(document.createElement('canvas'));
canvas.width = 800; canvas.height = 475;
const context = canvas.getContext('2d', { willReadFrequently: true });
const image = new ImageData(800, 475), words = new Uint32Array(image.data.buffer);
let n = 0;
function frame() {
  n++;
  for (let i = 0; i < words.length; i += 97) words[i] = 0xff000000 | (n * 2654435761 + i);
  context.putImageData(image, 0, 0);
  requestAnimationFrame(frame);
}
frame();
</script></body>`);
const emptyShare = await share(browser, empty, 10);
const putShare = await share(browser, putOnly, 10);
const pacedShare = await share(browser, base, 10);
const paced = await browser.open(base);
await paced.until(`window.torvani && window.torvani.module && ${w} && ${w}.puts > 0`);
const p0 = await paced.evaluate(`[${w}.puts, performance.now()]`);
await sleep(3000);
const p1 = await paced.evaluate(`[${w}.puts, performance.now()]`);
await paced.key(' ', 'Space', 32);
await sleep(1000);
const f0 = await paced.evaluate(`[${w}.erases, ${w}.puts, ${w}.frames, performance.now()]`);
await sleep(3000);
const f1 = await paced.evaluate(`[${w}.erases, ${w}.puts, ${w}.frames, performance.now()]`);
const perSecond = i => ((f1[i] - f0[i]) / ((f1[3] - f0[3]) / 1000)).toFixed(1);
await browser.close();
server.close();

console.log(`composed frames a second (${frames} frames natively and on node, 5 s in Chromium):`);
console.log(`  native, headless (build/torvani-frames)      ${native.toFixed(0)}`);
console.log(`  node (build-web/torvani-frames)              ${node.toFixed(0)}  (${(node / native).toFixed(2)} x native)`);
console.log(`  Chromium, ?uncapped (pages put)              ${chromium.toFixed(0)}  (${(chromium / native).toFixed(2)} x native; animation frames ${refreshes.toFixed(1)} a second)`);
console.log(`  Chromium, paced                              ${((p1[0] - p0[0]) / ((p1[1] - p0[1]) / 1000)).toFixed(1)}`);
console.log(`flicker mode, paced: ${perSecond(0)} erases, ${perSecond(1)} paints and ${perSecond(2)} animation frames a second`);
console.log(`processor share over 10 s, the browser's processes counted (1.0 = one core):`);
console.log(`  empty page running requestAnimationFrame     ${emptyShare.toFixed(3)}`);
console.log(`  a page that only puts 800 x 475 a frame      ${putShare.toFixed(3)}  (${(putShare / emptyShare).toFixed(2)} x the empty page)`);
console.log(`  the paced page                               ${pacedShare.toFixed(3)}  (${(pacedShare / emptyShare).toFixed(2)} x the empty page)`);
console.log(`first picture after the page's start, 5 loads: median ${firsts[2].toFixed(0)} ms (${firsts.map(t => t.toFixed(0)).join(', ')})`);
console.log('sizes sent, raw and gzip -9:');
const groups = [['torvani.wasm'], ['torvani.js'], ['torvani.html', 'torvani-page.js', 'torvani.css'],
  ['BG1.bmp', 'BG2.bmp', 'UnitR.bmp', 'UnitL.bmp']];
for (const group of groups) {
  let raw = 0, packed = 0;
  for (const name of group) {
    const bytes = readFileSync(join(web, name));
    raw += bytes.length;
    packed += gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`  ${group.join(' + ').padEnd(44)} ${(raw / 1024).toFixed(0).padStart(5)} KB  ${(packed / 1024).toFixed(0).padStart(5)} KB`);
}
