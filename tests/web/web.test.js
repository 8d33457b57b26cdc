// The browser build in Debian's chromium: boot, pixels against the desktop's headless
// screenshots, real touches, every level's playthrough through the page's runner, the
// spa's erase, the audio gate, the store across a reload, offline start, high density.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {test, before, after} = require('node:test');
const s = require('./support.js');

let browser, site;
before(async () => {
  site = await s.startServer();
  browser = await s.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

test('the page boots to the main screen with no console errors', async () => {
  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  await new Promise((r) => setTimeout(r, 1500));
  const dump = await page.evaluate(() => window.mallday.dump());
  assert.equal(dump.scene, 'KOV_Main_Screen');
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('the main screen and the spa mid-stroke match the desktop headless screenshots', async (t) => {
  const dir = s.tempDir();
  const mainShot = path.join(dir, 'main.png');
  const picked = path.join(dir, 'picked.png'), halfway = path.join(dir, 'halfway.png');
  // The spa: the soap picked up, then stroked across the forehead; it erases the
  // photograph of the face 50 units above the finger, and the foam mask shows through.
  const script = (a, b, c) => `wait 2\nscreenshot ${a}\nset isSelectedLevel 6\n` +
      'goto KOV_Spa_View\nwait 1.3\ndown 525 76\nframes 1\n' + `screenshot ${b}\n` +
      'move 700 130\nframes 1\nmove 700 400\nframes 1\nmove 640 400\nframes 1\n' +
      'move 600 400\nframes 1\nmove 560 400\nframes 1\nmove 520 400\nframes 1\n' +
      `screenshot ${c}\n`;
  s.runOnDesktop(script(mainShot, picked, halfway), dir);
  const r = await s.runInBrowser(browser, site.url, script('/main.png', '/picked.png', '/halfway.png'));
  assert.equal(r.status, 0, r.err.join('\n'));
  const files = [mainShot, picked, halfway].map((f) => fs.readFileSync(f));
  for (const f of ['/main.png', '/picked.png', '/halfway.png'])
    files.push(await s.readPageFile(r.page, f));
  const [dMain, dPicked, dHalf, wMain, wPicked, wHalf] = await s.decodePngs(r.page, files);
  for (const [name, d, w] of [['main', dMain, wMain], ['picked', dPicked, wPicked],
                              ['halfway', dHalf, wHalf]]) {
    const share = s.differingShare(d, w);
    t.diagnostic(`${name}: ${(share * 100).toFixed(3)} % of the pixels differ by more than 40`);
    assert.ok(share < 0.02, `${name}: ${(share * 100).toFixed(2)} % of the pixels differ`);
  }
  const foam = (p) => p.b >= 230 && p.b >= p.r;
  const skin = (p) => p.r >= p.b + 25;
  for (const x of [596, 606, 616]) {
    assert.ok(skin(s.at(wPicked, x, 455)), `face before the stroke at ${x}`);
    assert.ok(foam(s.at(wHalf, x, 455)), `mask through the erased stroke at ${x}`);
  }
  for (const [x, y] of [[420, 445], [560, 350], [470, 320]])
    assert.ok(skin(s.at(wHalf, x, y)), `face where the stroke has not been at ${x},${y}`);
  await r.page.browserContext().close();
  fs.rmSync(dir, {recursive: true, force: true});
});

test('a real touch on play opens the street and a second one opens a shop', async () => {
  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  const dumpUntil = async (want, seconds) => {
    const end = Date.now() + seconds * 1000;
    let d;
    while (Date.now() < end) {
      d = await page.evaluate(() => window.mallday.dump());
      if (want(d)) return d;
      await new Promise((r) => setTimeout(r, 100));
    }
    return d;
  };
  const centre = (n) => [n.box[0] + n.box[2] / 2, n.box[1] + n.box[3] / 2];
  let d = await dumpUntil((x) => x.input && s.findImage(x.root, 'KOV_MS_play.png'), 10);
  await s.touch(page, ...centre(s.findImage(d.root, 'KOV_MS_play.png')));
  d = await dumpUntil((x) => x.scene === 'Level_screen_L' && x.input && !x.transition, 15);
  assert.equal(d.scene, 'Level_screen_L');
  await new Promise((r) => setTimeout(r, 1500));  // the street's first second takes no taps
  d = await page.evaluate(() => window.mallday.dump());
  await s.touch(page, ...centre(s.findImage(d.root, 'Market-veg-fruit.png')));
  d = await dumpUntil((x) => x.scene === 'Vegetable_View', 15);
  assert.equal(d.scene, 'Vegetable_View');
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

for (const file of fs.readdirSync(path.join(s.ROOT, 'tests', 'scripts'))
                      .filter((f) => f.endsWith('_playthrough.txt')).sort()) {
  test(`the playthrough ${file} passes in the browser`, async () => {
    const text = fs.readFileSync(path.join(s.ROOT, 'tests', 'scripts', file), 'utf8');
    const r = await s.runInBrowser(browser, site.url, text);
    assert.equal(r.status, 0, r.err.slice(-5).join('\n'));
    assert.deepEqual(r.page.problems, []);
    await r.page.browserContext().close();
  });
}

test('the audio context waits for a gesture and runs after a touchend', async () => {
  const page = await s.openPage(browser, site.url + '?nosw');
  const cdp = await page.createCDPSession();
  // page.evaluate counts as a gesture: ask through the protocol without one, from the start.
  const ask = async (expression) => (await cdp.send('Runtime.evaluate', {
    expression, userGesture: false, returnByValue: true
  })).result.value;
  const until = async (expression, want) => {
    const end = Date.now() + 20000;
    while (Date.now() < end && (await ask(expression)) !== want)
      await new Promise((r) => setTimeout(r, 50));
    return ask(expression);
  };
  await until('!!(window.mallday && window.mallday.firstFrameMs)', true);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await ask('window.mallday.audioState()'), 'suspended');  // the music waits
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: 900, y: 700}]});
  assert.equal(await ask('window.mallday.audioState()'), 'suspended');  // no gesture yet
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  assert.equal(await until('window.mallday.audioState()', 'running'), 'running');
  await cdp.detach();
  await page.browserContext().close();
});

test('the store survives a reload', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  // Counts the game's writes of its store.
  await page.evaluateOnNewDocument(() => {
    window.storeWrites = 0;
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'mallday.store') window.storeWrites++;
      return set.call(this, k, v);
    };
  });
  await page.setViewport({width: 1024, height: 768});
  await page.goto(site.url + '?nosw');
  await s.waitForMainScreen(page);
  assert.equal(await page.evaluate(() => window.storeWrites), 1);  // the first launch
  assert.match(await page.evaluate(() => localStorage.getItem('mallday.store')), /FIRST_TIME=true/);
  await page.reload();
  await s.waitForMainScreen(page);
  // The reloaded game read FIRST_TIME back, so it had nothing to write.
  assert.equal(await page.evaluate(() => window.storeWrites), 0);
  assert.equal((await page.evaluate(() => window.mallday.dump())).store.FIRST_TIME, true);
  await context.close();
});

test('after one visit the game starts with the server stopped', async () => {
  const own = await s.startServer();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(own.url);
  await s.waitForMainScreen(page);
  // The worker has cached the whole site once it is active.
  await page.waitForFunction(() => navigator.serviceWorker.controller ||
                             navigator.serviceWorker.ready.then(() => true), {timeout: 30000});
  await page.evaluate(() => navigator.serviceWorker.ready);
  await own.close();
  await page.reload();
  await s.waitForMainScreen(page);
  const d = await page.evaluate(() => window.mallday.dump());
  assert.equal(d.scene, 'KOV_Main_Screen');
  await page.waitForFunction('window.mallday.allPacks', {timeout: 30000});
  await context.close();
});

test('the canvas backing store follows the device pixel ratio', async () => {
  for (const scale of [1, 2]) {
    const page = await s.openPage(browser, site.url + '?nosw', {width: 900, height: 600, scale});
    await s.waitForMainScreen(page);
    const size = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return [c.width, c.height, window.mallday.dump().frame];
    });
    assert.deepEqual(size.slice(0, 2), [900 * scale, 600 * scale]);
    await page.browserContext().close();
  }
});
