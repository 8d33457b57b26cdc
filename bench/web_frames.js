#!/usr/bin/env node
// Figures of the browser build in headless chromium (a benchmark, not a test): the wasm work
// a frame (tick and draw) on the busiest scenes against the 16.7 ms of a 60 Hz frame, the
// time from navigation to the main screen's first frame, the bytes transferred (gzipped)
// before the main screen and in all, and the wasm memory after every level's playthrough.
//
// The launch: from the program's start to its first frame, that frame's own wasm work, and
// the texture bytes uploaded before it, in it and in the 3 s after. With --against SITE the
// first visits alternate between this build's site and SITE (another build's
// build-web/site), and each gets its own figures; --launch stops after them.
//
//   node bench/web_frames.js [--runs N] [--against SITE] [--launch]   (after tools/web.sh build)
'use strict';
const path = require('path');
const s = require(path.join(__dirname, '..', 'tests', 'web', 'support.js'));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const arg = (name) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : null; };
const RUNS = Number(arg('--runs') || 3);
const AGAINST = arg('--against');

// In the page before it starts: each animation frame's callback timed, and the bytes each
// texture upload hands to WebGL.
const watchFrames = `(() => {
  const raf = window.requestAnimationFrame.bind(window);
  const w = window.__watch = {frames: [], uploads: []};
  window.requestAnimationFrame = (cb) => raf((ts) => {
    const t0 = performance.now();
    cb(ts);
    w.frames.push([t0, performance.now()]);
  });
  const P = WebGLRenderingContext.prototype, image = P.texImage2D, part = P.texSubImage2D;
  P.texImage2D = function (...a) {
    if (a.length === 9 && a[8]) w.uploads.push([performance.now(), a[3] * a[4] * 4]);
    return image.apply(this, a);
  };
  P.texSubImage2D = function (...a) {
    if (a.length === 9) w.uploads.push([performance.now(), a[4] * a[5] * 4]);
    return part.apply(this, a);
  };
})();`;

async function firstVisit(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 768});
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  let bytes = 0, beforeMain = null, startToFrame = NaN;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  page.on('console', (m) => {
    const r = /first frame presented (\d+) ms after start/.exec(m.text());
    if (r) startToFrame = Number(r[1]);
  });
  await page.evaluateOnNewDocument(watchFrames);
  await page.goto(url + '?nosw');
  await page.waitForFunction('window.mallday && window.mallday.firstFrameMs', {timeout: 30000});
  beforeMain = bytes;
  await sleep(3000);
  const launch = await page.evaluate(() => {
    const w = window.__watch, end = window.mallday.firstFrameMs;
    const [from, to] = w.frames.find(([, b]) => b >= end);
    const mb = (a, b) => w.uploads.filter(([t]) => t >= a && t < b)
                          .reduce((sum, [, n]) => sum + n, 0) / 1048576;
    return {work: to - from, before: mb(0, from), inIt: mb(from, to), after: mb(to, to + 3000)};
  });
  const firstFrameMs = await page.evaluate(() => window.mallday.firstFrameMs);
  await page.waitForFunction('window.mallday.allPacks', {timeout: 60000});
  await sleep(300);
  await context.close();
  return {firstFrameMs, beforeMain, all: bytes, ...launch, toFrameEnd: startToFrame + launch.work};
}

// Wasm work a frame while `during` plays, after `settle` ms in the scene.
async function sceneWork(page, setup, during, settle) {
  for (const line of setup) {
    const err = await page.evaluate((l) => window.mallday.command(l), line);
    if (err) throw new Error(`${line}: ${err}`);
  }
  await sleep(settle);
  await page.evaluate(() => window.mallday.frameWork());
  await during();
  return page.evaluate(() => window.mallday.frameWork());
}

async function strokes(page, points, rounds) {
  const cdp = await page.createCDPSession();
  const css = ([x, y]) => ({x, y: 768 - y});
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [css(points[0])]});
  for (let r = 0; r < rounds; ++r)
    for (const p of points) {
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [css(p)]});
      await sleep(16);
    }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

async function main() {
  const site = await s.startServer();
  const other = AGAINST ? await s.startServer(AGAINST) : null;
  const browser = await s.launch();
  const sites = other ? [['this build', site], [AGAINST, other]] : [['this build', site]];
  const visits = new Map(sites.map(([name]) => [name, []]));
  for (const [, at] of sites) await firstVisit(browser, at.url);  // the browser's own first start
  for (let i = 0; i < RUNS; ++i)
    for (const [name, at] of i % 2 ? sites.slice().reverse() : sites)
      visits.get(name).push(await firstVisit(browser, at.url));
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const spread = (xs) => `${median(xs).toFixed(1)} (${Math.min(...xs).toFixed(1)}-${Math.max(...xs).toFixed(1)})`;
  for (const [name, v] of visits) {
    const col = (f) => spread(v.map(f));
    console.log(`${name}: medians (min-max) of ${RUNS} first visits`);
    console.log(`  navigation to the main screen's first frame: ${col((x) => x.firstFrameMs)} ms`);
    console.log(`  the program's start to the end of its first frame: ${col((x) => x.toFrameEnd)} ms; that frame's wasm work ${col((x) => x.work)} ms`);
    console.log(`  texture uploads: ${col((x) => x.before)} MB before the first frame, ${col((x) => x.inIt)} MB in it, ${col((x) => x.after)} MB in the 3 s after`);
    console.log(`  transferred before the main screen: ${(v[0].beforeMain / 1024).toFixed(0)} KB; in all: ${(v[0].all / 1024).toFixed(0)} KB (gzipped by the server)`);
  }
  if (other) await other.close();
  if (process.argv.includes('--launch')) {
    await browser.close();
    await site.close();
    return;
  }

  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  await page.waitForFunction('window.mallday.allPacks', {timeout: 60000});
  const idle = () => sleep(3000);
  const scenes = [
    ['main screen', [], idle, 2000],
    ['vegetable shop', ['set isSelectedLevel 3', 'goto Vegetable_View'], idle, 4500],
    ['mall cleaning', ['set isSelectedLevel 1', 'goto Mall_Cleaning_View'], idle, 2500],
    ['spa mid-stroke', ['set isSelectedLevel 6', 'set DV_isSelectedItem 2', 'goto KOV_Spa_View'],
     () => strokes(page, [[525, 76], [700, 130], [700, 400], [600, 400], [500, 400], [420, 430],
                          [500, 470], [600, 450], [520, 300], [450, 250]], 20), 1500],
  ];
  for (const [name, setup, during, settle] of scenes) {
    const w = await sceneWork(page, setup, during, settle);
    console.log(`${name}: wasm work a frame median ${w.median.toFixed(2)} ms, p95 ${w.p95.toFixed(2)} ms, max ${w.max.toFixed(2)} ms over ${w.frames} frames (budget 16.7 ms)`);
  }
  await page.browserContext().close();

  // Memory after every level's playthrough, one after another in one page.
  const fs = require('fs');
  const dir = path.join(s.ROOT, 'tests', 'scripts');
  const runner = await s.openPage(browser, site.url + '?runner&nosw');
  await runner.waitForFunction('window.mallday && window.mallday.allPacks', {timeout: 60000});
  for (const f of fs.readdirSync(dir).filter((n) => n.endsWith('_playthrough.txt')).sort()) {
    const text = fs.readFileSync(path.join(dir, f), 'utf8');
    const m = text.match(/^#args:(.*)$/m);
    await runner.evaluate((t, a) => window.mallday.runScript(t, a), text, m ? m[1].trim().split(/\s+/) : []);
  }
  const heap = await runner.evaluate(() => Module.HEAPU8.length);
  console.log(`wasm memory after every level's playthrough: ${(heap / 1048576).toFixed(0)} MB`);
  await browser.close();
  await site.close();
}

main().catch((e) => { console.error(e); process.exit(1); });
