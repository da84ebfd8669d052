// What the web tests drive the page with: a static server for build-web/ on 127.0.0.1, and
// chromium-headless-shell spoken to over the DevTools protocol on a pipe (--remote-debugging-pipe),
// so that nothing beyond node and the browser is needed. Also the pictures' two formats the tests
// compare: the native tool's BMP dumps and the browser's PNG screenshots.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { inflateSync } from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.bmp': 'image/bmp'
};

// Serves the folder's files and nothing outside it.
export function serve(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(folder, path === '/' ? 'torvani.html' : path);
    if (!file.startsWith(folder + sep) || path.includes('\0')) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export class Browser {
  static async launch(extra = []) {
    const profile = mkdtempSync(join(tmpdir(), 'torvani-chromium-'));
    const args = ['--remote-debugging-pipe', `--user-data-dir=${profile}`, '--no-first-run', '--no-sandbox',
      '--window-size=1000,800', '--hide-scrollbars', ...extra, 'about:blank'];
    const child = spawn(process.env.TORVANI_CHROMIUM || 'chromium-headless-shell', args,
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.next = 1;
    this.pending = new Map();
    this.listeners = [];
    this.errors = '';
    child.stderr.on('data', data => { this.errors += data; });
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', data => {
      buffer = Buffer.concat([buffer, data]);
      for (let end = buffer.indexOf(0); end >= 0; end = buffer.indexOf(0)) {
        const message = JSON.parse(buffer.subarray(0, end).toString());
        buffer = buffer.subarray(end + 1);
        this.receive(message);
      }
    });
    this.closed = new Promise(resolve => child.on('exit', resolve));
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId) {
    const id = this.next++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  async open(url) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Page.navigate', { url });
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise(resolve => setTimeout(resolve, 2000))]);
    } catch { /* gone already */ }
    this.child.kill();
    await this.closed;
    // The browser's helper processes may still be writing their caches for a moment.
    try {
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch { /* left in the temporary folder */ }
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    browser.listeners.push(message => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Runtime.consoleAPICalled')
        this.console.push(message.params.args.map(arg => arg.value).join(' '));
      if (message.method === 'Runtime.exceptionThrown')
        this.console.push('exception: ' + JSON.stringify(message.params.exceptionDetails.exception?.description));
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  // The value of an expression in the page (a promise's, once it is settled).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }

  // Polls until the expression is truthy, and returns its value; fails after `seconds`.
  async until(expression, seconds = 20) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`not within ${seconds} s: ${expression}\n${this.console.join('\n')}`);
      await sleep(20);
    }
  }

  // What the screen shows of that rectangle, as RGBA rows.
  async screenshot(x, y, width, height) {
    const { data } = await this.send('Page.captureScreenshot',
      { format: 'png', clip: { x, y, width, height, scale: 1 }, captureBeyondViewport: false });
    return decodePng(Buffer.from(data, 'base64'));
  }

  async key(key, code, keyCode) {
    const common = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
    const text = { ' ': ' ', Enter: '\r' }[key];
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', ...common, text });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }

  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }
}

export function sleep(ms) { return new Promise(resolve => setTimeout(resolve, ms)); }

// A PNG of 8-bit RGB or RGBA, as the browser writes its screenshots, as { width, height, rgba }.
export function decodePng(file) {
  let offset = 8, width = 0, height = 0, colourType = 0;
  const data = [];
  while (offset < file.length) {
    const length = file.readUInt32BE(offset);
    const type = file.toString('latin1', offset + 4, offset + 8);
    const body = file.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('not an 8-bit, non-interlaced PNG');
      colourType = body[9];
    } else if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[colourType];
  if (!channels) throw new Error(`PNG colour type ${colourType}`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const from = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const at = y * stride;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[at + i - channels] : 0;
      const b = y > 0 ? rows[at - stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[at - stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[at + i] = (from[i] + predicted) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; i++, j += channels) {
    rgba[4 * i] = rows[j];
    rgba[4 * i + 1] = rows[j + 1];
    rgba[4 * i + 2] = rows[j + 2];
    rgba[4 * i + 3] = channels === 4 ? rows[j + 3] : 255;
  }
  return { width, height, rgba };
}

// The native tool's dump: a 24-bit bottom-up BMP, as RGBA rows top first.
export function readBmp24(path) {
  const file = readFileSync(path);
  const offset = file.readUInt32LE(10), width = file.readInt32LE(18), height = file.readInt32LE(22);
  if (file.readUInt16LE(28) !== 24 || height <= 0) throw new Error(`${path}: not a bottom-up 24-bit BMP`);
  const stride = (width * 3 + 3) & ~3;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; x++) {
      const to = 4 * (y * width + x);
      rgba[to] = file[row + 3 * x + 2];
      rgba[to + 1] = file[row + 3 * x + 1];
      rgba[to + 2] = file[row + 3 * x];
      rgba[to + 3] = 255;
    }
  }
  return { width, height, rgba };
}
