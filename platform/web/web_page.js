// The page's half of the web backend: the canvases and the box element, the
// first gesture, Web Audio for the wave devices, and the music elements. The C++
// half (web_backend.cpp and its neighbours) calls the functions below; the page
// itself (index.html) only lays the elements out.
mergeInto(LibraryManager.library, {
  $OrvanPage: {
    scale: 1,
    audio: null,     // the AudioContext
    effects: null,   // where every wave device's sound meets: gain -> analyser -> speakers
    analyser: null,
    musicOut: null,  // the music's own road to the speakers
    devices: {},
    nextDevice: 1,
    pieces: {},
    nextPiece: 1,
    // Blocks start at least this far ahead of the audio clock, so that the first
    // block of an idle device is never scheduled in the past (its head would be cut).
    leadSeconds: 0.012,

    // Yields the page for a moment without the clamp browsers put on nested
    // timeouts (4 ms): a message to ourselves is the quickest way round.
    hops: [],
    channel: null,
    hop: function(then) {
      if (!OrvanPage.channel) {
        OrvanPage.channel = new MessageChannel();
        OrvanPage.channel.port1.onmessage = function() { OrvanPage.hops.shift()(); };
      }
      OrvanPage.hops.push(then);
      OrvanPage.channel.port2.postMessage(0);
    },

    // ---- the music's renderings: url -> {url, state, blobUrl, waiting} ----
    renderings: {},
    fetchQueue: [],
    fetching: null,
    pageShown: false,
    rendering: function(url) {
      var r = OrvanPage.renderings[url];
      if (!r) {
        r = OrvanPage.renderings[url] = {url: url, state: 'queued', blobUrl: null, waiting: []};
        OrvanPage.fetchQueue.push(r);
      }
      return r;
    },
    canPlayMusic: function() {
      if (OrvanPage.musicPlayable === undefined) {
        OrvanPage.musicPlayable = !!new Audio().canPlayType('audio/ogg; codecs=opus');
        if (!OrvanPage.musicPlayable) console.log('orvan4: this browser cannot play Ogg Opus: the story plays without its music');
      }
      return OrvanPage.musicPlayable;
    },
    // Moves a rendering that is wanted now to the head of the queue.
    fetchFirst: function(r) {
      if (r.state !== 'queued') return;
      OrvanPage.fetchQueue = OrvanPage.fetchQueue.filter(function(q) { return q !== r; });
      OrvanPage.fetchQueue.unshift(r);
      OrvanPage.pageShown = true;  // the game wants music: the title is up
      OrvanPage.fetchNext();
    },
    fetchNextWhenShown: function() {
      if (OrvanPage.pageShown) OrvanPage.fetchNext();
    },
    fetchNext: function() {
      if (OrvanPage.fetching || !OrvanPage.canPlayMusic()) return;
      var r = OrvanPage.fetchQueue.shift();
      if (!r) return;
      OrvanPage.fetching = r;
      r.state = 'fetching';
      fetch(r.url).then(function(response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.blob();
      }).then(function(blob) {
        r.blobUrl = URL.createObjectURL(new Blob([blob], {type: 'audio/ogg; codecs=opus'}));
        r.state = 'fetched';
      }, function(e) {
        r.state = 'failed';
        console.log('orvan4: the music ' + r.url + ' could not be fetched (' + e.message + '): it is not heard');
      }).then(function() {
        OrvanPage.fetching = null;
        var waiting = r.waiting;
        r.waiting = [];
        waiting.forEach(function(then) { then(); });
        OrvanPage.fetchNext();
      });
    },
    whenFetched: function(r, then) {
      if (r.state === 'fetched' || r.state === 'failed') then();
      else r.waiting.push(then);
    },
    // A piece's rendering has come (or failed): it gets its element, and if it
    // was asked to play meanwhile it starts where it would be now.
    arrived: function(id) {
      var piece = OrvanPage.pieces[id];
      if (!piece || piece.rendering.state !== 'fetched') return;
      var element = new Audio();
      element.preload = 'auto';
      element.src = piece.rendering.blobUrl;
      piece.element = element;
      if (OrvanPage.audio) {
        piece.source = OrvanPage.audio.createMediaElementSource(element);
        piece.source.connect(OrvanPage.musicOut);
      }
      element.load();
      if (piece.wantedSince === null) return;
      var lateMs = performance.now() - piece.wantedSince;
      OrvanPage.startPiece(piece, lateMs / 1000);
      if (OrvanPage.traceOrigin !== undefined)
        console.log(JSON.stringify({t: Math.round(performance.now() - OrvanPage.traceOrigin), ev: 'music',
                                    op: 'late', file: piece.rendering.url, ms: Math.round(lateMs)}));
    },
    startPiece: function(piece, atSeconds) {
      if (OrvanPage.silent) return;  // no sound output: the music is skipped
      piece.element.currentTime = atSeconds;
      var started = piece.element.play();
      if (started && started.catch) started.catch(function() {});  // no gesture yet: silent
    },

    element: function(which) {
      return document.getElementById(which === 0 ? 'form' : 'box');
    },

    // The largest whole scale at which the form fits the page: the pixels stay square.
    fit: function() {
      var form = document.getElementById('form');
      var s = Math.max(1, Math.floor(Math.min(window.innerWidth / form.width, window.innerHeight / form.height)));
      OrvanPage.scale = s;
      [form, document.getElementById('box')].forEach(function(c) {
        c.style.width = (c.width * s) + 'px';
        c.style.height = (c.height * s) + 'px';
      });
      document.documentElement.style.setProperty('--scale', s);
    },

    startAudio: function() {
      if (OrvanPage.audio) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;  // a page without Web Audio plays silently
      var ctx = new Context({latencyHint: 'interactive'});
      OrvanPage.audio = ctx;
      OrvanPage.effects = ctx.createGain();
      OrvanPage.analyser = ctx.createAnalyser();
      OrvanPage.analyser.fftSize = 512;
      OrvanPage.effects.connect(OrvanPage.analyser);
      OrvanPage.analyser.connect(ctx.destination);
      OrvanPage.musicOut = ctx.createGain();
      OrvanPage.musicOut.connect(ctx.destination);
    },

    // Without a sound output the devices keep real time (as the desktop's
    // --no-sound does): blocks are not heard, but they play out and come back.
    silent: false,
    clock: function() {
      if (OrvanPage.silent) return performance.now() / 1000;
      return OrvanPage.audio ? OrvanPage.audio.currentTime : 0;
    },
    // No sound can be had (no Web Audio, or its output did not start within a
    // second of the gesture): the game goes on without it, and the page says so.
    // Should the output start after all, the sound comes back.
    goSilent: function(why) {
      if (OrvanPage.silent) return;
      console.log('orvan4: no sound output (' + why + '): the story plays on in silence');
      OrvanPage.reclock(true);
      var status = document.getElementById('status');
      if (status) { status.textContent = OrvanPage.noSoundWords || 'no sound output'; status.hidden = false; }
      for (var p in OrvanPage.pieces) if (OrvanPage.pieces[p].element) OrvanPage.pieces[p].element.pause();
      if (OrvanPage.audio) OrvanPage.audio.addEventListener('statechange', OrvanPage.soundReturns);
    },
    soundReturns: function() {
      if (!OrvanPage.silent || OrvanPage.audio.state !== 'running') return;
      console.log('orvan4: the sound output has started');
      OrvanPage.reclock(false);
      var status = document.getElementById('status');
      if (status) status.hidden = true;
      for (var p in OrvanPage.pieces) {
        var piece = OrvanPage.pieces[p];
        if (piece.element && piece.wantedSince !== null)
          OrvanPage.startPiece(piece, (performance.now() - piece.wantedSince) / 1000);
      }
    },
    // Moves every device to the other clock (the audio's, or real time without
    // sound), each from the byte it has reached.
    reclock: function(silent) {
      var devices = Object.keys(OrvanPage.devices).map(function(id) { return OrvanPage.devices[id]; });
      var reached = devices.map(function(dev) {
        return dev.paused || !dev.queue.length ? null : OrvanPage.played(dev) - dev.base;
      });
      OrvanPage.silent = silent;
      devices.forEach(function(dev, i) {
        OrvanPage.stopAll(dev);
        if (reached[i] !== null) dev.queue[0].from = reached[i];
        if (!dev.paused) dev.queue.forEach(function(b) { OrvanPage.schedule(dev, b); });
      });
    },
    // Sound is to be had, or will never be: the game may begin.
    soundSettled: function() {
      return OrvanPage.silent || (!!OrvanPage.audio && OrvanPage.audio.state === 'running');
    },

    // A device's blocks whose last sample has played leave its queue.
    pump: function(dev) {
      var now = OrvanPage.clock();
      while (!dev.paused && dev.queue.length && dev.queue[0].end <= now && dev.queue[0].scheduled) {
        var b = dev.queue.shift();
        dev.base += b.length;
        dev.finished++;
      }
    },

    schedule: function(dev, b) {
      var when = Math.max(dev.next, OrvanPage.clock() + OrvanPage.leadSeconds);
      var skip = b.from / dev.rate;
      if (!OrvanPage.silent) {
        var src = OrvanPage.audio.createBufferSource();
        src.buffer = b.buffer;
        src.connect(dev.out);
        src.start(when, skip);
        b.src = src;
      }
      b.scheduled = true;
      b.start = when - skip;  // when its first byte would have played
      b.end = when + (b.length - b.from) / dev.rate;
      dev.next = b.end;
    },

    stopAll: function(dev) {
      dev.queue.forEach(function(b) {
        if (b.src) { try { b.src.stop(); } catch (e) {} b.src.disconnect(); b.src = null; }
        b.scheduled = false;
      });
      dev.next = 0;
    },

    played: function(dev) {
      OrvanPage.pump(dev);
      if (!dev.queue.length) return dev.base;
      var head = dev.queue[0];
      if (dev.paused || !head.scheduled) return dev.base + head.from;
      var at = Math.floor((OrvanPage.clock() - head.start) * dev.rate);
      return dev.base + Math.min(head.length, Math.max(head.from, at));
    },
  },

  // Gives the page back to the browser for `ms` milliseconds, as exactly as it
  // can: a timeout for the bulk, then quick hops to the end. The game's short
  // sleeps (1 ms between frames of an explosion) must not become 4 or 5.
  orvan_page_sleep__deps: ['$OrvanPage'],
  orvan_page_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var until = performance.now() + ms;
      var look = function() {
        var left = until - performance.now();
        if (left <= 0) wakeUp();
        else if (left > 6) setTimeout(look, left - 5);
        else OrvanPage.hop(look);
      };
      OrvanPage.hop(look);
    });
  },

  // The program cannot start (its address asks for what it cannot do): the
  // page says why instead of waiting for ever.
  orvan_page_fail: function(text) {
    var loading = document.getElementById('loading');
    if (!loading) return;
    loading.hidden = false;
    loading.textContent = UTF8ToString(text);
    loading.dataset.failed = '1';
  },

  orvan_page_words__deps: ['$OrvanPage'],
  orvan_page_words: function(clickToStart, noSoundOutput) {
    var overlay = document.getElementById('start');
    if (overlay) overlay.textContent = UTF8ToString(clickToStart);
    OrvanPage.noSoundWords = UTF8ToString(noSoundOutput);
  },

  orvan_page_init__deps: ['$OrvanPage'],
  orvan_page_init: function(title) {
    document.title = UTF8ToString(title);
    OrvanPage.startAudio();
    // Audio may only start after the page has had a gesture; until then the
    // overlay says so, and every block written waits on the stopped clock.
    var overlay = document.getElementById('start');
    var kinds = ['pointerdown', 'pointerup', 'keydown', 'touchend', 'click'];
    var started = function() {
      if (overlay) overlay.hidden = true;
      kinds.forEach(function(type) { window.removeEventListener(type, gesture, true); });
    };
    // Browsers let only some events start audio (a touch counts when it ends), so
    // every kind is offered until the clock runs.
    // A browser that cannot open an output leaves the context suspended for good
    // (Firefox without a sound server): a second after the gesture, the game
    // starts without sound rather than wait.
    var giveUp = null;
    var gesture = function() {
      if (OrvanPage.soundSettled()) return started();
      if (!giveUp) giveUp = setTimeout(function() {
        if (OrvanPage.soundSettled()) return;
        OrvanPage.goSilent('the browser\'s audio stayed ' + OrvanPage.audio.state);
        started();
      }, 1000);
      OrvanPage.audio.resume().then(function() {
        if (OrvanPage.audio.state === 'running') started();
      }, function() {});
    };
    if (!OrvanPage.audio) OrvanPage.goSilent('this browser has no Web Audio');
    if (overlay) overlay.hidden = OrvanPage.soundSettled();
    if (!overlay || overlay.hidden) {
      started();
    } else {
      kinds.forEach(function(type) { window.addEventListener(type, gesture, true); });
      // The overlay takes the click that starts the sound: the game never sees it.
      overlay.addEventListener('click', gesture);
    }
    window.addEventListener('resize', OrvanPage.fit);
    OrvanPage.fit();
    // For the page's tests.
    Module.orvanPage = OrvanPage;
    Module.orvanControlBounds = function(box, name) {
      var top = stackSave();
      var size = lengthBytesUTF8(name) + 1;
      var at = stackAlloc(size);
      stringToUTF8(name, at, size);
      var bounds = UTF8ToString(Module['_orvan_control_bounds'](box, at));
      stackRestore(top);
      return bounds;
    };
  },

  // Whether sound can be heard now: Web Audio runs (it waits for a gesture) or
  // the browser has none, so there is nothing to wait for.
  orvan_page_audio_ready__deps: ['$OrvanPage'],
  orvan_page_audio_ready: function() {
    return OrvanPage.soundSettled();
  },

  // The page, in pixels of the form at its current scale.
  orvan_page_width__deps: ['$OrvanPage'],
  orvan_page_width: function() { return Math.floor(window.innerWidth / OrvanPage.scale); },
  orvan_page_height__deps: ['$OrvanPage'],
  orvan_page_height: function() { return Math.floor(window.innerHeight / OrvanPage.scale); },

  // Shows a window's client area on its canvas (0: the form, 1: the box).
  orvan_page_show_window__deps: ['$OrvanPage'],
  orvan_page_show_window: function(which, width, height, caption) {
    var c = OrvanPage.element(which);
    c.width = width;
    c.height = height;
    if (which === 1) {
      document.getElementById('box-caption').textContent = UTF8ToString(caption);
      document.getElementById('modal').hidden = false;
    }
    OrvanPage.fit();
  },

  orvan_page_hide_box: function() {
    document.getElementById('modal').hidden = true;
  },

  // Copies RGBA pixels into a rectangle of a window's canvas.
  orvan_page_draw__deps: ['$OrvanPage'],
  orvan_page_draw: function(which, pixels, x, y, w, h) {
    if (!OrvanPage.pageShown) {
      // The title is up: the music and the page's offline copy may now take the
      // network, after this frame.
      OrvanPage.pageShown = true;
      setTimeout(OrvanPage.fetchNext, 0);
      if (Module.onTitleShown) setTimeout(Module.onTitleShown, 0);
    }
    var c = OrvanPage.element(which);
    // The heap is not shared (one thread), so the pixels are taken from it without a copy.
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
    c.getContext('2d').putImageData(image, x, y);
  },

  // Where a point of the page lies on a window's canvas, in its client pixels
  // (x in the low 16 bits, y in the high, both offset by 0x8000).
  orvan_page_point__deps: ['$OrvanPage'],
  orvan_page_point: function(which, clientX, clientY) {
    var c = OrvanPage.element(which);
    var r = c.getBoundingClientRect();
    var x = Math.floor((clientX - r.left) * c.width / Math.max(r.width, 1));
    var y = Math.floor((clientY - r.top) * c.height / Math.max(r.height, 1));
    x = Math.max(-0x8000, Math.min(0x7FFF, x)) + 0x8000;
    y = Math.max(-0x8000, Math.min(0x7FFF, y)) + 0x8000;
    return (y << 16 | x) >>> 0;
  },

  // ---- Wave devices ---------------------------------------------------------

  orvan_audio_open__deps: ['$OrvanPage'],
  orvan_audio_open: function(rate) {
    var id = OrvanPage.nextDevice++;
    var out = null;
    if (OrvanPage.audio) {
      out = OrvanPage.audio.createGain();
      out.connect(OrvanPage.effects);
    }
    OrvanPage.devices[id] = {rate: rate, out: out, queue: [], base: 0, finished: 0, next: 0, paused: false};
    return id;
  },

  orvan_audio_close__deps: ['$OrvanPage'],
  orvan_audio_close: function(id) {
    var dev = OrvanPage.devices[id];
    if (!dev) return;
    OrvanPage.stopAll(dev);
    if (dev.out) dev.out.disconnect();
    delete OrvanPage.devices[id];
  },

  // Unsigned 8-bit mono samples, converted to levels as the desktop's output does.
  orvan_audio_write__deps: ['$OrvanPage'],
  orvan_audio_write: function(id, data, length) {
    var dev = OrvanPage.devices[id];
    if (!dev) return;
    var buffer = null;  // kept even while silent: the sound may come back
    if (OrvanPage.audio) {
      buffer = OrvanPage.audio.createBuffer(1, Math.max(length, 1), dev.rate);
      var level = buffer.getChannelData(0);
      for (var i = 0; i < length; i++) level[i] = (HEAPU8[data + i] - 128) / 128;
    }
    var b = {buffer: buffer, length: length, from: 0, src: null, scheduled: false, start: 0, end: 0};
    dev.queue.push(b);
    if (!dev.paused) OrvanPage.schedule(dev, b);
  },

  orvan_audio_position__deps: ['$OrvanPage'],
  orvan_audio_position: function(id) {
    var dev = OrvanPage.devices[id];
    return dev ? OrvanPage.played(dev) >>> 0 : 0;
  },

  // How many blocks have played out since the last call, oldest first.
  orvan_audio_take_finished__deps: ['$OrvanPage'],
  orvan_audio_take_finished: function(id) {
    var dev = OrvanPage.devices[id];
    if (!dev) return 0;
    OrvanPage.pump(dev);
    var n = dev.finished;
    dev.finished = 0;
    return n;
  },

  // Milliseconds until the head block has played out; -1 when nothing is held
  // or the clock stands (paused, or before the first gesture).
  orvan_audio_head_left_ms__deps: ['$OrvanPage'],
  orvan_audio_head_left_ms: function(id) {
    var dev = OrvanPage.devices[id];
    if (!dev || dev.paused || !dev.queue.length) return -1;
    if (!OrvanPage.soundSettled()) return -1;
    return Math.max(0, Math.ceil((dev.queue[0].end - OrvanPage.clock()) * 1000));
  },

  orvan_audio_pause__deps: ['$OrvanPage'],
  orvan_audio_pause: function(id) {
    var dev = OrvanPage.devices[id];
    if (!dev || dev.paused) return;
    var played = OrvanPage.played(dev) - dev.base;
    OrvanPage.stopAll(dev);
    if (dev.queue.length) dev.queue[0].from = played;
    dev.paused = true;
  },

  orvan_audio_restart__deps: ['$OrvanPage'],
  orvan_audio_restart: function(id) {
    var dev = OrvanPage.devices[id];
    if (!dev || !dev.paused) return;
    dev.paused = false;
    dev.queue.forEach(function(b) { OrvanPage.schedule(dev, b); });
  },

  // Drops every block and starts the byte count again; the C++ side returns them.
  orvan_audio_reset__deps: ['$OrvanPage'],
  orvan_audio_reset: function(id) {
    var dev = OrvanPage.devices[id];
    if (!dev) return;
    OrvanPage.stopAll(dev);
    dev.queue = [];
    dev.base = 0;
    dev.finished = 0;
    dev.paused = false;
  },

  // ---- Music ------------------------------------------------------------------
  //
  // The rendered pieces are fetched in the background, one at a time, in the
  // order the story plays them, from when the page has shown its first frame (so
  // they never hold up the title). A piece opened before it has come is fetched
  // next; played before it has come, it starts when it comes, at the point it
  // would have reached. The game's loop never waits for any of it.

  orvan_music_prefetch__deps: ['$OrvanPage'],
  orvan_music_prefetch: function(urls) {
    UTF8ToString(urls).split('\n').forEach(function(url) {
      if (url) OrvanPage.rendering(url);
    });
    OrvanPage.fetchNextWhenShown();
  },

  // A piece, ready to start at once or as soon as its rendering comes; 0 when
  // this browser cannot play the renderings at all.
  orvan_music_open__deps: ['$OrvanPage'],
  orvan_music_open: function(url) {
    if (!OrvanPage.canPlayMusic()) return 0;
    var rendering = OrvanPage.rendering(UTF8ToString(url));
    OrvanPage.fetchFirst(rendering);
    var id = OrvanPage.nextPiece++;
    OrvanPage.pieces[id] = {rendering: rendering, element: null, source: null, wantedSince: null};
    OrvanPage.whenFetched(rendering, function() { OrvanPage.arrived(id); });
    return id;
  },

  orvan_music_play__deps: ['$OrvanPage'],
  orvan_music_play: function(id) {
    var piece = OrvanPage.pieces[id];
    if (!piece) return;
    piece.wantedSince = performance.now();
    if (piece.element) OrvanPage.startPiece(piece, 0);
  },

  orvan_music_stop__deps: ['$OrvanPage'],
  orvan_music_stop: function(id) {
    var piece = OrvanPage.pieces[id];
    if (!piece) return;
    piece.wantedSince = null;
    if (piece.element) piece.element.pause();
  },

  orvan_music_close__deps: ['$OrvanPage'],
  orvan_music_close: function(id) {
    var piece = OrvanPage.pieces[id];
    if (!piece) return;
    if (piece.element) {
      piece.element.pause();
      if (piece.source) piece.source.disconnect();
      piece.element.removeAttribute('src');
      piece.element.load();
    }
    delete OrvanPage.pieces[id];
  },

  // ---- Test hooks ---------------------------------------------------------------

  // A line on the browser's console, as it stands.
  orvan_page_log: function(line) { console.log(UTF8ToString(line)); },

  // Listens to the effects and reports, as "orvan-sound" lines on the console,
  // when sound rises out of silence and when it falls back, in trace time. Only
  // with the trace on.
  orvan_page_watch_sound__deps: ['$OrvanPage'],
  orvan_page_watch_sound: function(originMs) {
    OrvanPage.traceOrigin = originMs;
    if (!OrvanPage.analyser) return;
    var data = new Float32Array(OrvanPage.analyser.fftSize);
    var quietSince = 0, loud = false;
    var say = function(now, peak) {
      console.log('orvan-sound ' + JSON.stringify({t: Math.round(now - originMs), loud: loud, peak: +peak.toFixed(3)}));
    };
    var look = function() {
      OrvanPage.analyser.getFloatTimeDomainData(data);
      var peak = 0;
      for (var i = 0; i < data.length; i++) peak = Math.max(peak, Math.abs(data[i]));
      var now = performance.now();
      if (peak > 0.02) {
        quietSince = now;
        if (!loud) { loud = true; say(now, peak); }
      } else if (loud && now - quietSince > 30) {
        loud = false;
        say(now, peak);
      }
    };
    setInterval(look, 4);
  },
});
