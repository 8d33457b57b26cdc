#!/usr/bin/env node
// Figures of the browser build in headless chromium (a benchmark, not a test): the wasm work
// a frame (tick and draw) on the busiest scenes against the 16.7 ms of a 60 Hz frame, the
// time from navigation to the main screen's first frame, the bytes transferred (gzipped)
// before the main screen and in all, and the wasm memory after every level's playthrough.
//
//   node bench/web_frames.js [--runs N]      (after tools/web.sh build)
'use strict';
const path = require('path');
const s = require(path.join(__dirname, '..', 'tests', 'web', 'support.js'));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const runsArg = process.argv.indexOf('--runs');
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 3;

async function firstVisit(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 768});
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  let bytes = 0, beforeMain = null;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(url + '?nosw');
  await page.waitForFunction('window.mallday && window.mallday.firstFrameMs', {timeout: 30000});
  beforeMain = bytes;
  const firstFrameMs = await page.evaluate(() => window.mallday.firstFrameMs);
  await page.waitForFunction('window.mallday.allPacks', {timeout: 60000});
  await sleep(300);
  await context.close();
  return {firstFrameMs, beforeMain, all: bytes};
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
  const browser = await s.launch();
  const visits = [];
  for (let i = 0; i < RUNS; ++i) visits.push(await firstVisit(browser, site.url));
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`navigation to the main screen's first frame: median ${median(visits.map((v) => v.firstFrameMs)).toFixed(0)} ms of ${RUNS}`);
  console.log(`transferred before the main screen: ${(visits[0].beforeMain / 1024).toFixed(0)} KB; in all: ${(visits[0].all / 1024).toFixed(0)} KB (gzipped by the server)`);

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
