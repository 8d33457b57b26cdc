// What the browser tests share: the site's server, Debian's chromium through
// puppeteer-core, the page's runner, and pixels of PNG screenshots.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../tools/web_serve.js');

const ROOT = path.resolve(__dirname, '..', '..');
const SITE = process.env.MALLDAY_SITE || path.join(ROOT, 'build-web', 'site');
const DESKTOP = process.env.MALLDAY_DESKTOP || path.join(ROOT, 'build', 'mallday');
const DESKTOP_ASSETS = path.join(path.dirname(DESKTOP), 'assets');

async function startServer(dir = SITE) {
  const server = await serve({dir, port: 0});
  return {server, url: `http://127.0.0.1:${server.address().port}/`,
          close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); })};
}

// The browser: $CHROMIUM, else chromium on the PATH, else Debian's.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, 'chromium');
    if (dir && fs.existsSync(file)) return file;
  }
  return '/usr/bin/chromium';
}

// Software WebGL (SwiftShader): the same on every machine, no GPU needed. Chromium will not
// start as root with its sandbox, so only a root run turns it off.
function launch() {
  const root = process.getuid?.() === 0;
  return puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args: [...(root ? ['--no-sandbox', '--disable-gpu-sandbox'] : []),
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-quic',
           // Headless chromium lets pages sound at once; a tablet waits for a gesture.
           '--autoplay-policy=document-user-activation-required']
  });
}

// A fresh page of its own profile; console errors and page errors are gathered.
async function openPage(browser, url, {width = 1024, height = 768, scale = 1} = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(m.text()); });
  page.on('pageerror', (e) => page.problems.push(e.message));
  await page.setViewport({width, height, deviceScaleFactor: scale});
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

async function waitForMainScreen(page) {
  await page.waitForFunction('window.mallday && window.mallday.firstFrameMs', {timeout: 30000});
}

// Runs a runner script in a fresh runner page; the `#args:` line of a script file counts.
async function runInBrowser(browser, url, text) {
  const page = await openPage(browser, url + '?runner&nosw');
  await page.waitForFunction('window.mallday && window.mallday.allPacks', {timeout: 30000});
  const m = text.match(/^#args:(.*)$/m);
  const args = m ? m[1].trim().split(/\s+/) : [];
  const result = await page.evaluate((t, a) => window.mallday.runScript(t, a), text, args);
  result.page = page;
  return result;
}

// A file of the page's file system (a screenshot the runner wrote).
async function readPageFile(page, file) {
  const bytes = await page.evaluate((f) => Array.from(window.mallday.readFile(f)), file);
  return Buffer.from(bytes);
}

// The same script on the desktop's headless runner; its screenshots land in `dir`.
function runOnDesktop(text, dir) {
  const script = path.join(dir, 'script.txt');
  fs.writeFileSync(script, text);
  execFileSync(DESKTOP, ['--headless', '--script', script, '--assets', DESKTOP_ASSETS],
               {stdio: 'pipe'});
}

function tempDir() { return fs.mkdtempSync(path.join(os.tmpdir(), 'mallday-web-')); }

// RGBA pixels of PNG files, decoded by the browser: {width, height, data (array)}.
async function decodePngs(page, buffers) {
  return page.evaluate(async (list) => {
    const out = [];
    for (const b64 of list) {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      out.push({width: bitmap.width, height: bitmap.height, data: Array.from(d)});
    }
    return out;
  }, buffers.map((b) => b.toString('base64')));
}

// The share of pixels whose colour differs by more than `tolerance` in some channel.
function differingShare(a, b, tolerance = 40) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let differ = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.abs(a.data[i] - b.data[i]) > tolerance ||
        Math.abs(a.data[i + 1] - b.data[i + 1]) > tolerance ||
        Math.abs(a.data[i + 2] - b.data[i + 2]) > tolerance) differ++;
  }
  return differ / (a.width * a.height);
}

// The pixel at a design point (origin bottom left) of a 1024 x 768 picture.
function at(picture, x, y) {
  const i = ((767 - y) * picture.width + x) * 4;
  return {r: picture.data[i], g: picture.data[i + 1], b: picture.data[i + 2]};
}

// The first visible node showing `image` in a dump's tree, and its on-screen centre.
function findImage(node, image) {
  if (!node || node.visible === false) return null;
  if (node.image === image) return node;
  for (const c of node.children || []) {
    const hit = findImage(c, image);
    if (hit) return hit;
  }
  return null;
}

// A real touch through the DevTools protocol at a design point of a 1024 x 768 page.
async function touch(page, x, y) {
  const cdp = await page.createCDPSession();
  const point = {x, y: 768 - y};
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
  await new Promise((r) => setTimeout(r, 100));
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

module.exports = {ROOT, SITE, DESKTOP, startServer, launch, openPage, waitForMainScreen,
                  runInBrowser, readPageFile, runOnDesktop, tempDir, decodePngs,
                  differingShare, at, findImage, touch};
