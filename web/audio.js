// Web Audio for the game (loaded before the program, as Module.malldayAudio). Files come
// from the program's file system and are decoded once by the browser. Browsers start an
// AudioContext suspended until a gesture: the page calls unlock() on the first touchend,
// pointerup, mousedown or keydown; one-shot effects asked for before that are skipped and
// the music starts then.
Module.malldayAudio = (function () {
  var Ctx = window.AudioContext || window.webkitAudioContext;
  var ctx = null, musicBus = null, effectsBus = null;
  var buffers = {};      // path -> Promise of an AudioBuffer (null: unreadable)
  var music = null;      // {path, loop, source, startedAt, offset, paused, ended, token}
  var effects = {};      // id -> {path, loop, rate, pan, gain, source, node, startedAt, offset, paused}
  var volumes = {music: 1, effects: 1};
  var effectsPaused = false;
  var unlocked = false;

  function context() {
    if (ctx || !Ctx) return ctx;
    ctx = new Ctx();
    musicBus = ctx.createGain();
    effectsBus = ctx.createGain();
    musicBus.gain.value = volumes.music;
    effectsBus.gain.value = volumes.effects;
    musicBus.connect(ctx.destination);
    effectsBus.connect(ctx.destination);
    return ctx;
  }
  function running() { return ctx && ctx.state === 'running'; }

  function buffer(path) {
    if (!(path in buffers)) {
      buffers[path] = new Promise(function (resolve) {
        var bytes;
        try { bytes = FS.readFile(path); } catch (e) { resolve(null); return; }
        var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        context().decodeAudioData(copy, resolve, function () { resolve(null); });
      });
    }
    return buffers[path];
  }

  // Starts `item` (music or an effect) from its offset through `bus`.
  function start(item, buf, bus) {
    var src = ctx.createBufferSource();
    src.buffer = buf;
    src.loop = item.loop;
    src.playbackRate.value = item.rate || 1;
    var out = bus;
    if (item.gain !== undefined || item.pan) {
      var g = ctx.createGain();
      g.gain.value = item.gain === undefined ? 1 : item.gain;
      g.connect(bus);
      out = g;
      if (item.pan && ctx.createStereoPanner) {
        var p = ctx.createStereoPanner();
        p.pan.value = item.pan;
        p.connect(g);
        out = p;
      }
    }
    src.connect(out);
    item.duration = buf.duration;
    item.startedAt = ctx.currentTime;
    src.start(0, (item.offset || 0) % buf.duration);
    item.source = src;
    src.onended = function () {
      if (item.source !== src) return;
      item.source = null;
      if (!item.paused) item.done && item.done();
    };
  }
  function halt(item, keepOffset) {
    if (!item.source) return;
    var src = item.source;
    item.source = null;
    if (keepOffset) {
      var played = (ctx.currentTime - item.startedAt) * (item.rate || 1);
      item.offset = (item.offset || 0) + played;
      if (!item.loop && item.offset >= item.duration) item.offset = item.duration;
    }
    try { src.stop(); } catch (e) {}
    src.disconnect();
  }

  function startMusic() {
    var m = music;
    if (!m || m.paused || m.source || m.ended || !running()) return;
    buffer(m.path).then(function (buf) {
      if (music !== m || m.paused || m.source || !running()) return;
      if (!buf) { m.ended = true; return; }
      start(m, buf, musicBus);
    });
  }

  return {
    // The first gesture: sound may start.
    unlock: function () {
      if (!context()) return;
      unlocked = true;
      if (ctx.state !== 'running') ctx.resume().then(startMusic);
      else startMusic();
    },
    // Page hidden or shown again.
    suspend: function () { if (ctx && ctx.state === 'running') ctx.suspend(); },
    resume: function () {
      if (ctx && ctx.state === 'suspended' && unlocked) ctx.resume().then(startMusic);
    },
    state: function () { return ctx ? ctx.state : 'none'; },
    playMusic: function (path, loop) {
      if (music) halt(music, false);
      music = {path: path, loop: loop, offset: 0, paused: false, ended: false};
      music.done = function () { this.ended = true; };
      context();
      startMusic();
    },
    musicOp: function (op) {
      if (!music) return;
      if (op === 0) { music.paused = true; halt(music, true); }
      else if (op === 1) { music.paused = false; startMusic(); }
      else { halt(music, false); music = null; }
    },
    musicEnded: function () { return !!(music && music.ended); },
    setVolume: function (isMusic, v) {
      volumes[isMusic ? 'music' : 'effects'] = v;
      var bus = isMusic ? musicBus : effectsBus;
      if (bus) bus.gain.value = v;
    },
    playEffect: function (id, path, loop, rate, pan, gain) {
      if (!context()) return;
      if (!loop && !running()) return;  // a one-shot before the unlock would play late
      var e = {path: path, loop: loop, rate: rate, pan: pan, gain: gain, offset: 0,
               paused: effectsPaused};
      e.done = function () { delete effects[id]; };
      effects[id] = e;
      buffer(path).then(function (buf) {
        if (effects[id] !== e || e.paused) return;
        if (!buf) { delete effects[id]; return; }
        if (!running() && !loop) { delete effects[id]; return; }
        start(e, buf, effectsBus);
      });
    },
    effectOp: function (id, op) {
      var ids = id ? [id] : Object.keys(effects);
      if (!id) effectsPaused = op === 0 ? true : op === 1 ? false : effectsPaused;
      ids.forEach(function (k) {
        var e = effects[k];
        if (!e) return;
        if (op === 2) { halt(e, false); delete effects[k]; }
        else if (op === 0) { e.paused = true; halt(e, true); }
        else if (e.paused) {
          e.paused = false;
          buffer(e.path).then(function (buf) {
            if (effects[k] === e && buf && !e.paused && !e.source) start(e, buf, effectsBus);
          });
        }
      });
    },
    preload: function (path) { if (context()) buffer(path); },
    // For tests: how many effects sound now.
    live: function () { return Object.keys(effects).length; }
  };
})();
