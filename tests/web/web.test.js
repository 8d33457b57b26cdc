// The browser build in Debian's chromium: boot, pixels against the desktop's headless
// screenshots, real touches, every level's playthrough through the page's runner, the
// spa's erase, the audio gate, the store across a reload, offline start, high density (and
// its 2x images in a small texture budget).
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

// The live page keeps the images its first frame does not draw (the girl, the title, the
// buttons) and uploads them when they first show: once all are in, its picture is the
// desktop's at the same moment.
test('the images the first frame leaves for later show once the main screen is in', async (t) => {
  const dir = s.tempDir();
  const shot = path.join(dir, 'main.png');
  s.runOnDesktop(`wait 1.5\nscreenshot ${shot}\n`, dir);
  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  // Between 1.2 s and 2 s nothing moves: everything has come in and nobody blinks yet.
  const url = await page.evaluate(async () => {
    while (window.mallday.dump().t < 1.4) await new Promise((r) => requestAnimationFrame(r));
    return document.getElementById('canvas').toDataURL('image/png');
  });
  const live = Buffer.from(url.split(',')[1], 'base64');
  const [desktop, browserShot] = await s.decodePngs(page, [fs.readFileSync(shot), live]);
  const share = s.differingShare(desktop, browserShot);
  t.diagnostic(`${(share * 100).toFixed(3)} % of the pixels differ by more than 40`);
  assert.ok(share < 0.02, `${(share * 100).toFixed(2)} % of the pixels differ`);
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
  fs.rmSync(dir, {recursive: true, force: true});
});

// Polls the live game's dump until `want` holds (or the time is up); the last dump.
async function dumpUntil(page, want, seconds) {
  const end = Date.now() + seconds * 1000;
  let d;
  while (Date.now() < end) {
    d = await page.evaluate(() => window.mallday.dump());
    if (want(d)) return d;
    await new Promise((r) => setTimeout(r, 100));
  }
  return d;
}
// Waits until the game has run `seconds` worth of frames (its clock runs at least that far,
// however slowly the machine draws).
async function gameSeconds(page, seconds) {
  const t0 = (await page.evaluate(() => window.mallday.dump())).t;
  await dumpUntil(page, (x) => x.t >= t0 + seconds, 30 + seconds * 10);
}
const centre = (n) => [n.box[0] + n.box[2] / 2, n.box[1] + n.box[3] / 2];
const settled = (scene) => (d) => d.scene === scene && d.input && !d.transition;

async function touchImage(page, image) {
  const d = await dumpUntil(page, (x) => x.input && s.findImage(x.root, image), 10);
  const node = s.findImage(d.root, image);
  assert.ok(node, `${image} on screen`);
  await s.touch(page, ...centre(node));
}

test('a real touch on play opens the street and a second one opens a shop', async () => {
  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  await page.evaluate(() => {
    window.mice = 0;
    for (const type of ['mousedown', 'mouseup', 'click'])
      window.addEventListener(type, () => window.mice++, true);
  });
  await touchImage(page, 'KOV_MS_play.png');
  assert.equal((await dumpUntil(page, settled('Level_screen_L'), 15)).scene, 'Level_screen_L');
  assert.equal(await page.evaluate(() => window.mice), 0, 'no emulated mouse after a touch');
  await gameSeconds(page, 1.2);  // the street's first second takes no taps
  await touchImage(page, 'Market-veg-fruit.png');
  assert.equal((await dumpUntil(page, (x) => x.scene === 'Vegetable_View', 15)).scene,
               'Vegetable_View');
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('the street waits for level packs still downloading, then opens a shop', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 768});
  // The level packs are held back until the test lets them go.
  const held = [];
  let release = false;
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (/\/packs\/(?!shell)/.test(r.url()) && !release) held.push(r);
    else r.continue();
  });
  await page.goto(site.url + '?nosw');
  await s.waitForMainScreen(page);
  await touchImage(page, 'KOV_MS_play.png');
  await gameSeconds(page, 3);  // past the street's first second
  await touchImage(page, 'Market-veg-fruit.png');
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal((await page.evaluate(() => window.mallday.dump())).scene, 'Level_screen_L',
               'the shop does not open while its pack is not there');
  release = true;
  held.forEach((r) => r.continue());
  await dumpUntil(page, settled('Level_screen_L'), 15);
  await gameSeconds(page, 1.2);
  await touchImage(page, 'Market-veg-fruit.png');
  const d = await dumpUntil(page, (x) => x.scene === 'Vegetable_View', 15);
  assert.equal(d.scene, 'Vegetable_View');
  assert.equal(d.log.filter((l) => /Missing image/.test(l)).length, 0);
  await context.close();
});

test('the back gesture, Escape and Backspace are the back key, and the page stays', async () => {
  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  const url = page.url();
  const toStreet = async () => {
    await touchImage(page, 'KOV_MS_play.png');
    await dumpUntil(page, settled('Level_screen_L'), 15);
    await gameSeconds(page, 1.2);  // the street's first second takes no keys
  };
  await toStreet();
  await page.evaluate(() => history.back());
  assert.equal((await dumpUntil(page, settled('KOV_Main_Screen'), 15)).scene, 'KOV_Main_Screen');
  assert.equal(page.url(), url);
  await toStreet();
  await page.keyboard.press('Escape');
  assert.equal((await dumpUntil(page, settled('KOV_Main_Screen'), 15)).scene, 'KOV_Main_Screen');
  // Back on the main screen ends the game; the page stays and offers to start again.
  await gameSeconds(page, 1.2);
  await page.keyboard.press('Backspace');
  await page.waitForFunction('window.mallday.ended', {timeout: 10000});
  assert.equal(page.url(), url);
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('a hidden page stops the game and a shown one goes on', async () => {
  const page = await s.openPage(browser, site.url + '?nosw');
  await s.waitForMainScreen(page);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {value: h, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible',
                                                        configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const t0 = (await page.evaluate(() => window.mallday.dump())).t;
  await new Promise((r) => setTimeout(r, 700));
  assert.equal((await page.evaluate(() => window.mallday.dump())).t, t0);
  await setHidden(false);
  const d = await dumpUntil(page, (x) => x.t > t0 + 0.3, 5);
  assert.ok(d.t > t0 + 0.3, `the game goes on (t ${d.t} after ${t0})`);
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

test('on a dense screen in a small texture budget the 2x images show their 1x pixels', async () => {
  const page = await s.openPage(browser, site.url + '?nosw', {width: 1024, height: 768, scale: 2});
  await s.waitForMainScreen(page);
  await page.waitForFunction('window.mallday.allPacks', {timeout: 60000});
  assert.equal(await page.evaluate(() => Module.ccall('mallday_image_set', 'number', [], [])), 2);
  await page.evaluate(() => window.mallday.textureBudget(48));
  assert.equal(await page.evaluate(() => window.mallday.command('goto Level_screen_L')), '');
  await gameSeconds(page, 2);
  const stats = await page.evaluate(() => window.mallday.textureStats());
  assert.ok(stats.lowered > 0 && stats.twoX > 0, JSON.stringify(stats));
  assert.ok(stats.bytes <= 48 << 20, JSON.stringify(stats));
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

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

// A first visit to a server of the test's own, up to the worker that has cached the site.
async function visitOnce(t, dir) {
  const own = await s.startServer(dir);
  t.after(() => own.close());
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 768});
  await page.goto(own.url);
  await s.waitForMainScreen(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  return {own, context, page};
}

test('after one visit the game starts with the server stopped', async (t) => {
  const {own, context, page} = await visitOnce(t);
  await own.close();
  await page.reload();
  await s.waitForMainScreen(page);
  const d = await page.evaluate(() => window.mallday.dump());
  assert.equal(d.scene, 'KOV_Main_Screen');
  await page.waitForFunction('window.mallday.allPacks', {timeout: 30000});
  await context.close();
});

test('an updated build replaces the cached one', async (t) => {
  // A copy of the site that can be rebuilt under the test's feet.
  const dir = s.tempDir();
  fs.cpSync(s.SITE, dir, {recursive: true});
  const {own, context, page} = await visitOnce(t, dir);
  // The next build: another page and, as every build, a worker with another cache name.
  const index = path.join(dir, 'index.html'), sw = path.join(dir, 'sw.js');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="build" content="next"><title>'));
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const CACHE = '[^']*'/, "const CACHE = 'mallday-next'"));
  const next = () => page.evaluate(() => !!document.querySelector('meta[name=build]'));
  // What the browser does on the next visit: it finds the new worker, which installs the
  // new build whole and takes over; the page after that is the new one.
  await page.evaluate(() => new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', resolve);
    navigator.serviceWorker.getRegistration().then((r) => r.update());
  }));
  await page.reload();
  await s.waitForMainScreen(page);
  assert.ok(await next(), 'the next build is shown');
  const keys = await page.evaluate(() => caches.keys());
  assert.deepEqual(keys, ['mallday-next']);
  await context.close();
  await own.close();
  fs.rmSync(dir, {recursive: true, force: true});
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
