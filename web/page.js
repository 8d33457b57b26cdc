// The page around the game: downloads the program and the shell pack with a progress bar,
// starts the game, fetches the level packs once the main screen is up, unlocks sound on the
// first gesture, turns the browser's back gesture into the back key and registers the
// service worker. With ?runner it starts no game: window.mallday.runScript(text, args) runs
// a runner script headless on the virtual clock and returns its dump lines.
(function () {
  'use strict';
  var params = new URLSearchParams(location.search);
  var runnerMode = params.has('runner');
  var fill = document.getElementById('fill');
  var what = document.getElementById('what');
  var loading = document.getElementById('loading');
  var canvas = document.getElementById('canvas');
  var out = [], err = [];

  var Module = window.Module = {
    canvas: canvas,
    noInitialRun: true,
    // The street and the loading screen wait for level packs still coming.
    holdScenes: ['Level_screen_L', 'Loading_AD'],
    print: function (line) { out.push(line); if (!runnerMode) console.log(line); },
    printErr: function (line) { err.push(line); if (!runnerMode) console.log(line); },
    preRun: [],
    locateFile: function (f) { return f; }
  };
  var mallday = window.mallday = {ready: false, firstFrameMs: null, packsIn: [],
                                  bytesBeforeMain: 0, bytesAll: 0};

  // Fetches `url` counting its bytes into progress(done); resolves to an ArrayBuffer.
  function fetchBytes(url, progress) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      var reader = r.body.getReader(), chunks = [], got = 0;
      function pump() {
        return reader.read().then(function (step) {
          if (step.done) {
            var all = new Uint8Array(got), at = 0;
            chunks.forEach(function (c) { all.set(c, at); at += c.length; });
            return all.buffer;
          }
          chunks.push(step.value);
          got += step.value.length;
          progress(step.value.length);
          return pump();
        });
      }
      return pump();
    });
  }

  function installPack(pack, bytes) {
    var data = new Uint8Array(bytes);
    pack.files.forEach(function (f) {
      var path = '/assets/' + f[0];
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      FS.writeFile(path, data.subarray(f[1], f[1] + f[2]));
    });
    mallday.packsIn.push(pack.name);
  }

  function unlockOnGesture() {
    var unlock = function () { Module.malldayAudio.unlock(); };
    ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
      window.addEventListener(type, unlock, true);
    });
  }

  // The browser's (and Android's) back: a history entry of our own catches it.
  function trapBack() {
    history.pushState({mallday: true}, '');
    window.addEventListener('popstate', function () {
      history.pushState({mallday: true}, '');
      Module.ccall('mallday_back', null, [], []);
    });
  }

  function start(site) {
    var shell = site.packs[0];
    var levels = site.packs.slice(1).filter(function (p) { return !/-2x$/.test(p.name); });
    var dense = site.packs.filter(function (p) { return /-2x$/.test(p.name); });
    var total = site.firstBytes, done = 0;
    var progress = function (n) {
      done += n;
      fill.style.width = Math.min(100, 100 * done / total) + '%';
      what.textContent = Math.round(done / 1024) + ' / ' + Math.round(total / 1024) + ' KB';
    };
    mallday.bytesBeforeMain = total;
    mallday.bytesAll = total + levels.reduce(function (s, p) { return s + p.bytes; }, 0);
    var wasm = fetchBytes('mallday.wasm', progress);
    var pack = fetchBytes(shell.url, progress);
    Promise.all([wasm, pack]).then(function (got) {
      Module.wasmBinary = got[0];
      Module.preRun.push(function () { installPack(shell, got[1]); });
      Module.onRuntimeInitialized = function () {
        mallday.ready = true;
        if (runnerMode) {
          loading.style.display = 'none';
          levelPacks(levels);
          return;
        }
        Module.onFirstFrame = function () {
          mallday.firstFrameMs = performance.now();
          loading.style.display = 'none';
          // The 2x images after the levels, where the game draws with them.
          var set2 = Module.ccall('mallday_image_set', 'number', [], []) === 2;
          levelPacks(set2 ? levels.concat(dense) : levels);
        };
        Module.onGameEnded = function () {
          mallday.ended = true;
          fill.parentNode.style.display = 'none';
          what.textContent = 'Touch to play again';
          loading.style.display = 'flex';
          loading.addEventListener('click', function () { location.reload(); });
        };
        unlockOnGesture();
        trapBack();
        Module.callMain([]);
      };
      var s = document.createElement('script');
      s.src = 'mallday.js';
      document.body.appendChild(s);
    }).catch(function (e) { what.textContent = 'Cannot load the game: ' + e.message; });
  }

  // Level packs one after another, behind the main screen. A pack that does not come is
  // no longer waited for (its level shows placeholders); the next visit tries again.
  function levelPacks(levels) {
    // The loading screen waits only for the 1x packs: the 2x ones merely sharpen.
    var pending = levels.filter(function (p) { return !/-2x$/.test(p.name); }).length;
    var tell = function () {
      if (!runnerMode) Module.ccall('mallday_packs_pending', null, ['number'], [pending]);
    };
    tell();
    levels.reduce(function (chain, p) {
      return chain.then(function () { return fetchBytes(p.url, function () {}); })
        .then(function (bytes) { installPack(p, bytes); })
        .catch(function (e) { console.warn('level pack ' + p.name + ': ' + e.message); })
        .then(function () {
          if (!/-2x$/.test(p.name)) pending--;
          tell();
        });
    }, Promise.resolve()).then(function () { mallday.allPacks = true; });
  }

  // The runner: a script in the same language as --headless, on the virtual clock.
  mallday.runScript = function (text, args) {
    FS.writeFile('/run.txt', text);
    out = [];
    err = [];
    var status = Module.callMain(['--headless', '--script', '/run.txt'].concat(args || []));
    return {status: status, out: out.slice(), err: err.slice()};
  };
  mallday.readFile = function (path) { return FS.readFile(path); };
  mallday.audioState = function () { return Module.malldayAudio.state(); };
  mallday.frameWork = function () {
    var f = Module.ccall('mallday_frame_work', 'string', [], []).split(' ').map(Number);
    return {frames: f[0], median: f[1], p95: f[2], max: f[3]};
  };
  mallday.command = function (line) {
    return Module.ccall('mallday_command', 'string', ['string'], [line]);
  };
  mallday.dump = function () { return JSON.parse(Module.ccall('mallday_dump', 'string', [], [])); };
  mallday.textureBudget = function (mb) {
    Module.ccall('mallday_texture_budget', null, ['number'], [mb]);
  };
  mallday.textureStats = function () {
    return JSON.parse(Module.ccall('mallday_texture_stats', 'string', [], []));
  };

  if ('serviceWorker' in navigator && !params.has('nosw'))
    navigator.serviceWorker.register('sw.js').catch(function () {});
  fetch('site.json').then(function (r) { return r.json(); }).then(start)
    .catch(function (e) { what.textContent = 'Cannot load the game: ' + e.message; });
})();
