#!/usr/bin/env node
// The browser build in a real headless Chromium, against the headless backend.
//
//   node browser_test.js --page DIR --orvan4 NATIVE_ORVAN4 [--glyphs ATLAS] [--chromium PATH]
//
// It serves DIR (build-web/web) on 127.0.0.1 and
//  1. plays by hand, as a person would: real mouse clicks and keys on the page.
//     The title, the first narrated scene and the first box, read back from
//     their canvases, must equal the headless backend's frames of the same
//     input, pixel for pixel (both draw with the same code and the same glyphs).
//     The first gesture must start the sound and press nothing, the first press
//     must start the music, a box must keep the game out of reach, and the press
//     on START is timed to the first sound.
//  2. opens ?auto&trace and collects the trace until the story ends. From the
//     first press on, its scene captions, presses, picture loads, boxes, cues and
//     music commands must equal the headless trace of the same playthrough, in
//     order, each within kLocalToleranceMs (plus kLocalToleranceShare of the
//     distance, and kPerSleepMs a sleep on the way) of where it falls after its
//     press: the page runs on the real clock, the headless run on a virtual one. The effects' analyser must hear
//     every cue within kSoundAfterCueMs, many of them rising out of silence.
//  3. opens addresses that ask for what the page cannot do (a desktop option, a
//     bad seed): the page must say why in place of the game, and never hang on
//     "Loading…"; a parameter that is not the game's (a link's tracking tag) is
//     ignored and the game starts.
//  4. a piece of music held back by the server joins late where it would be; a
//     browser whose audio never starts plays on in silence and says so; a page
//     visited once plays its first scenes with the server gone (its offline copy).
// Last it prints the figures: bytes downloaded, time to the first frame, and
// the time from a click to its cue's first sound.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
// Without the browser or its driver the test cannot run: ctest reports it skipped.
const kSkip = 77;
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('skipped: puppeteer-core is not installed here (scripts/setup.sh --browser-tests installs it)');
  process.exit(kSkip);
}

// Real time runs a little behind virtual time (the page's sleeps end late by a
// fraction of a millisecond): the allowance grows with the distance from the press.
const kLocalToleranceMs = 250;
const kLocalToleranceShare = 0.1;
// And each sleep since the press may cost the page this much more than its length:
// an animation drawn with 1 ms sleeps between frames (the explosions) draws and
// shows each frame in a browser, where the headless clock does not move.
const kPerSleepMs = 1;
const kSoundAfterCueMs = 150;
const kSeed = 1;
// Touch is emulated only where the browser's driver can (Chromium's DevTools).
let kTouch = true;
// The headless steps of the title's wipe that the page's title is looked for in
// (one every 30 ms, beyond the second at which the page's is taken).
const kTitleSteps = 80;
// The events a player sees and hears, as the comparison takes them.
const kCompared = new Set(['button', 'caption', 'load', 'box', 'box_closed', 'cue', 'music']);
const kMusicOps = new Set([undefined, 'open', 'play', 'stop', 'close']);

// --browser chromium (the default) or firefox; --only silent plays only the case
// without a sound output, for a browser started without a sound server.
function parseArgs(argv) {
  const o = {chromium: process.env.CHROMIUM || '/usr/bin/chromium', firefox: process.env.FIREFOX || '/usr/bin/firefox-esr',
             browser: 'chromium', glyphs: '', only: ''};
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!['page', 'orvan4', 'glyphs', 'chromium', 'firefox', 'browser', 'only'].includes(key) || i + 1 >= argv.length)
      throw new Error(`unknown or incomplete argument ${argv[i]}`);
    o[key] = argv[i + 1];
  }
  if (!o.page || !o.orvan4 || !['chromium', 'firefox'].includes(o.browser))
    throw new Error('usage: browser_test.js --page DIR --orvan4 FILE [--glyphs FILE] [--browser chromium|firefox] [--only silent]');
  return o;
}

// ---- The page's server, counting what it sends --------------------------------

const kTypes = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.gz': 'application/gzip', '.opus': 'audio/ogg',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

function serve(pageDir) {
  const dir = path.resolve(pageDir);
  const served = {bytes: 0, log: [], held: new Map(), sockets: new Set()};
  const server = http.createServer((req, res) => {
    const name = path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^\/+/, '');
    const file = path.join(dir, name || 'index.html');
    if (!file.startsWith(dir + path.sep)) { res.writeHead(403); res.end(); return; }
    const hold = [...served.held.entries()].find(([ending]) => name.endsWith(ending));
    const answer = () => fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                          'Content-Length': body.length});
      res.end(body, () => {
        served.bytes += body.length;
        served.log.push({name, bytes: body.length, at: Date.now()});
      });
    });
    if (hold) hold[1].then(answer);
    else answer();
  });
  server.on('connection', (socket) => {
    served.sockets.add(socket);
    socket.on('close', () => served.sockets.delete(socket));
  });
  // Bytes of the responses finished before `at` (Date.now() time).
  served.bytesBefore = (at) => served.log.filter((r) => r.at <= at).reduce((sum, r) => sum + r.bytes, 0);
  // Holds back the answers to paths ending in `ending` until the returned function is called.
  served.hold = (ending) => {
    let release;
    served.held.set(ending, new Promise((resolve) => { release = resolve; }));
    return () => { served.held.delete(ending); release(); };
  };
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    served.url = `http://127.0.0.1:${server.address().port}/index.html`;
    // Ends the server and every connection: the network is gone.
    served.close = () => {
      server.close();
      for (const socket of served.sockets) socket.destroy();
    };
    resolve(served);
  }));
}

function headless(opts, args) {
  const all = ['--headless', '--seed', String(kSeed), ...(opts.glyphs ? ['--glyphs', opts.glyphs] : []), ...args];
  const run = childProcess.spawnSync(opts.orvan4, all, {encoding: 'utf8'});
  if (run.status !== 0) throw new Error(`${opts.orvan4} ${all.join(' ')} failed: ${run.stderr}`);
}

function parseTrace(lines) {
  return lines.map((line) => JSON.parse(line));
}

function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.toString('latin1', 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, `${file} is not a binary PPM`);
  const width = +header[1], height = +header[2];
  return {width, height, rgb: bytes.subarray(header[0].length, header[0].length + width * height * 3)};
}

// ---- The page -----------------------------------------------------------------

// The page being played, whose last words a failure shows.
let lastRun = null;

// `browser` may be a browser context; `prepare` runs on the page before it loads.
// The page shows the Japanese original unless the address asks for a language
// (without one it would follow the browser's).
async function openPage(browser, url, prepare) {
  if (!/[?&]lang=/.test(url)) url += (url.includes('?') ? '&' : '?') + 'lang=ja';
  const page = await browser.newPage();
  if (prepare) await prepare(page);
  await page.setViewport({width: 1000, height: 800, hasTouch: kTouch});
  const run = {page, trace: [], sounds: [], notes: [], errors: [], finished: false, firstPaintMs: null, firstPaintAt: null};
  const t0 = Date.now();
  page.on('console', (m) => {
    const text = m.text();
    if (text.startsWith('{')) {
      run.trace.push(text);
      if (run.firstPaintMs === null && text.includes('"ev":"paint"')) {
        run.firstPaintAt = Date.now();
        run.firstPaintMs = run.firstPaintAt - t0;
      }
    } else if (text.startsWith('orvan-sound ')) {
      run.sounds.push(JSON.parse(text.slice('orvan-sound '.length)));
    } else if (text === 'orvan-auto finished') {
      run.finished = true;
    } else {
      run.notes.push(text);
    }
  });
  page.on('pageerror', (e) => run.errors.push(e.message));
  lastRun = run;
  await page.goto(url);
  return run;
}

async function until(what, test, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (!(await test())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A canvas's pixels as RGB, as the backend drew them (before the page scales them).
async function canvasRgb(page, id) {
  const {width, height, data} = await page.evaluate((id) => {
    const c = document.getElementById(id);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return {width: c.width, height: c.height, data: Array.from(d)};
  }, id);
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, j = 0; i < data.length; i += 4) {
    rgb[j++] = data[i]; rgb[j++] = data[i + 1]; rgb[j++] = data[i + 2];
  }
  return {width, height, rgb};
}

function differingPixels(got, want, firstAt = {}) {
  if (got.width !== want.width || got.height !== want.height) return got.width * got.height;
  let differ = 0;
  for (let i = 0; i < want.rgb.length; i += 3)
    if (got.rgb[i] !== want.rgb[i] || got.rgb[i + 1] !== want.rgb[i + 1] || got.rgb[i + 2] !== want.rgb[i + 2]) {
      if (!differ) firstAt.pixel = i / 3;
      differ++;
    }
  return differ;
}

function assertSamePicture(what, got, want) {
  assert.equal(`${got.width}x${got.height}`, `${want.width}x${want.height}`, `${what}: size`);
  const first = {};
  const differ = differingPixels(got, want, first);
  assert.equal(differ, 0, `${what}: ${differ} pixels differ from the headless frame, the first at ` +
                          `(${first.pixel % want.width}, ${Math.floor(first.pixel / want.width)})`);
}

// The middle of a control on the page, through the page's scale.
async function controlPoint(page, box, name) {
  const at = await page.evaluate((box, name) => {
    const bounds = Module.orvanControlBounds(box, name);
    if (!bounds) return null;
    const [l, t, r, b] = JSON.parse(bounds);
    const c = document.getElementById(box ? 'box' : 'form');
    const rect = c.getBoundingClientRect();
    const s = rect.width / c.width;
    return {x: rect.left + (l + r) / 2 * s, y: rect.top + (t + b) / 2 * s};
  }, box, name);
  assert.ok(at, `no control ${name} on the ${box ? 'box' : 'form'}`);
  return at;
}

// Clicks a control with the real mouse.
async function clickControl(page, box, name) {
  const at = await controlPoint(page, box, name);
  await page.mouse.click(at.x, at.y);
}

// With ORVAN_WEB_SHOTS=DIR, the page as a person sees it is kept there as PNGs.
async function keepShot(page, name) {
  if (process.env.ORVAN_WEB_SHOTS) await page.screenshot({path: path.join(process.env.ORVAN_WEB_SHOTS, `${name}.png`)});
}

const boxShown = (page) => page.evaluate(() => !document.getElementById('modal').hidden);

// ---- 1. By hand -----------------------------------------------------------------

// `lang`: the language the page is asked for, and the headless run too.
async function playByHand(browser, server, opts, reference, work, figures, lang = 'ja') {
  const run = await openPage(browser, `${server.url}?trace&seed=${kSeed}&lang=${lang}`);
  const {page} = run;
  // The title settles (its wipe takes under a quarter of a second).
  await until('the title', () => run.trace.length > 0, 20000);
  figures.firstFrameMs = run.firstPaintMs;
  figures.bytes = server.bytesBefore(run.firstPaintAt);  // what the title needed
  await sleep(1000);
  assert.equal(await page.title(), lang === 'ja' ? 'オルヴァン4' : 'Orvan 4', 'the page title');
  assert.ok(await page.evaluate(() => !document.getElementById('start').hidden), 'the "click to start" overlay shows');
  const scale = await page.evaluate(() => document.getElementById('form').getBoundingClientRect().width / 301);
  assert.ok(Number.isInteger(scale) && scale >= 1, `the form is drawn at a whole scale, not ${scale}`);
  const title = await canvasRgb(page, 'form');
  await keepShot(page, 'title');

  // The first gesture starts the sound, and reaches nothing of the game.
  const before = run.trace.length;
  await page.mouse.click(500, 400);
  await until('Web Audio to run', () => page.evaluate(() => Module.orvanPage.audio.state === 'running'), 5000);
  assert.ok(await page.evaluate(() => document.getElementById('start').hidden), 'the overlay goes');
  await sleep(200);
  assert.ok(!run.trace.slice(before).some((l) => l.includes('"ev":"button"')), 'the overlay click pressed nothing');

  // START with the mouse: the first scene, its narration and its cue.
  const downAt = await page.evaluate(() => {
    window.lastDown = 0;
    window.addEventListener('mousedown', () => { window.lastDown = performance.now(); }, true);
    return Module.orvanPage.traceOrigin;
  });
  const cueFrom = run.sounds.length;
  await clickControl(page, 0, 'start_b');
  await until('the first scene', () => run.trace.some((l) => l.includes('"ev":"button"')), 5000);
  await sleep(400);
  const scene = await canvasRgb(page, 'form');
  await keepShot(page, 'scene');
  await until('the first cue to sound', () => run.sounds.length > cueFrom && run.sounds[cueFrom].loud, 5000);
  const clickedAt = await page.evaluate(() => window.lastDown);
  // The press started the first piece: its rendering decodes and plays.
  await until('the music to play', () => page.evaluate(() => Object.values(Module.orvanPage.pieces).some(
    (piece) => piece.element && !piece.element.paused && piece.element.currentTime > 0.2)), 5000);
  figures.clickToSoundMs = Math.round(downAt + run.sounds[cueFrom].t - clickedAt);
  // The press's sound: START's click.
  const firstSound = parseTrace(run.trace).find((e) => e.ev === 'click' || e.ev === 'cue');
  figures.cueToSoundMs = run.sounds[cueFrom].t - firstSound.t;

  // On with a tap on START, then the keyboard (Space presses the focused START),
  // until the first box.
  const presses = reference.pressesBeforeBox;
  for (let i = 1; i < presses; ++i) {
    const handled = run.trace.filter((l) => l.includes('"ev":"button"')).length;
    if (i === 1) {
      const at = await controlPoint(page, 0, 'start_b');
      if (kTouch) await page.touchscreen.tap(at.x, at.y);
      else await page.mouse.click(at.x, at.y);
    } else {
      await page.keyboard.press(' ');
    }
    await until(`press ${i + 1}`, () => run.trace.filter((l) => l.includes('"ev":"button"')).length > handled, 20000);
    await sleep(300);
    assert.equal(run.trace.filter((l) => l.includes('"ev":"button"')).length, handled + 1,
                 `press ${i + 1} (${i === 1 ? 'a tap' : 'Space'}) pressed START once`);
  }
  await until('the first box', () => boxShown(page), 20000);
  await sleep(200);
  const box = await canvasRgb(page, 'box');
  await keepShot(page, 'box');
  assert.equal(await page.evaluate(() => document.getElementById('box-caption').textContent),
               lang === 'ja' ? 'オルヴァン4' : 'Orvan 4', 'the box title');
  // While it is open the game is out of reach: a click on the form goes nowhere.
  const pressesNow = run.trace.filter((l) => l.includes('"ev":"button"')).length;
  await clickControl(page, 0, 'start_b');
  await sleep(200);
  assert.equal(run.trace.filter((l) => l.includes('"ev":"button"')).length, pressesNow, 'the box is modal');
  console.log(`click to first sound: ${figures.clickToSoundMs} ms, of which ${figures.cueToSoundMs} ms from the cue`);
  await clickControl(page, 1, 'OK');
  await until('the box to close', async () => !(await boxShown(page)), 5000);
  // The next press opens a run of boxes: its title bar's close button closes the
  // first, Enter the second.
  const closed = () => run.trace.filter((l) => l.includes('"ev":"box_closed"')).length;
  await page.keyboard.press(' ');
  await until('the second box', () => boxShown(page), 20000);
  const closedBefore = closed();
  await page.click('#box-close');
  await until('the close button to close the box', () => closed() === closedBefore + 1, 5000);
  await until('the third box', () => boxShown(page), 5000);
  await page.keyboard.press('Enter');
  await until('Enter to close the box', () => closed() === closedBefore + 2, 5000);

  // The scale follows the page: the largest whole one that fits.
  await page.setViewport({width: 700, height: 600, hasTouch: kTouch});
  await until('the form to be drawn twice its size', () => page.evaluate(() =>
    document.getElementById('form').getBoundingClientRect().width === 602), 5000);

  // The headless backend, given the same input.
  const script = path.join(work, 'by-hand.txt');
  const shot = (name) => path.join(work, `${name}.ppm`);
  // The title's wipe never rests: the page's title must be one of its steps.
  const titleSteps = Array.from({length: kTitleSteps}, (_, k) => `wait ${k ? 30 : 15}\nshot ${shot(`title-${k}`)}`);
  fs.writeFileSync(script, [
    ...titleSteps, 'press', 'wait 400', `shot ${shot('scene')}`,
    ...Array.from({length: presses - 1}, () => 'press\nwait 300'),
    `wait ${reference.boxAfterLastPressMs + 200}`, `shot ${shot('box')}`, 'ok', '',
  ].join('\n'));
  headless(opts, ['--script', script, '--trace', path.join(work, 'by-hand.trace'), '--lang', lang]);
  const steps = Array.from({length: kTitleSteps}, (_, k) => differingPixels(title, readPpm(shot(`title-${k}`))));
  const closest = steps.indexOf(Math.min(...steps));
  assert.equal(steps[closest], 0, `the title matches no step of the headless wipe; the closest, step ${closest}, ` +
                                  `differs in ${steps[closest]} pixels`);
  assertSamePicture('the first scene', scene, readPpm(shot('scene')));
  assertSamePicture('the first box', box, readPpm(shot('box')));
  assert.deepEqual(run.errors, [], 'errors on the page');
  await page.close();
}

// ---- 2. The whole story by itself ----------------------------------------------

// From the first press to the story's end (START disabled): after it the headless
// run closes its window, while the page, like the desktop, leaves it open.
// Each event also learns how many sleeps the program has made since the latest
// press (`sleeps`, not compared): a browser hands the page back at each.
function compared(trace) {
  const all = parseTrace(trace);
  const end = all.findIndex((e) => e.ev === 'enabled' && e.control === 'start_b' && e.value === false);
  let sleeps = 0;
  const events = [];
  for (const e of all.slice(0, end < 0 ? all.length : end + 1)) {
    if (e.ev === 'button') sleeps = 0;
    if (e.ev === 'sleep') sleeps++;
    if (kCompared.has(e.ev) && (e.ev !== 'music' || kMusicOps.has(e.op))) events.push(Object.assign(e, {sleeps}));
  }
  return events.slice(events.findIndex((e) => e.ev === 'button'));
}

const withoutTime = (e) => JSON.stringify(Object.assign({}, e, {t: undefined, sleeps: undefined}));

async function playByItself(browser, server, opts, reference, figures) {
  const run = await openPage(browser, `${server.url}?auto&trace&seed=${kSeed}`);
  const {page} = run;
  await until('the title', () => run.trace.length > 0, 20000);
  await page.mouse.click(500, 400);  // the gesture; the player starts after it
  const started = Date.now();
  await until('the story to end', () => run.finished, 10 * 60 * 1000);
  figures.storySeconds = (Date.now() - started) / 1000;
  assert.deepEqual(run.errors, [], 'errors on the page');

  const got = compared(run.trace), want = compared(reference.trace);
  const firstDifference = want.findIndex((e, i) => !got[i] || withoutTime(e) !== withoutTime(got[i]));
  assert.equal(firstDifference < 0 && got.length === want.length, true,
               firstDifference < 0 ? `the page has ${got.length - want.length} more events than the headless run`
                                   : `event ${firstDifference} differs: page ${JSON.stringify(got[firstDifference])}, ` +
                                     `headless ${JSON.stringify(want[firstDifference])}`);
  // Times: each event where it falls after the latest press, on either clock.
  let worst = 0, worstAt = 0, gotPress = 0, wantPress = 0;
  for (let i = 0; i < want.length; ++i) {
    if (want[i].ev === 'button') { gotPress = got[i].t; wantPress = want[i].t; }
    const off = Math.abs((got[i].t - gotPress) - (want[i].t - wantPress)) -
                kLocalToleranceShare * (want[i].t - wantPress) - kPerSleepMs * want[i].sleeps;
    if (off > worst) { worst = off; worstAt = i; }
  }
  figures.worstLocalMs = Math.round(worst);
  figures.worstEvent = `${JSON.stringify(want[worstAt])} (page t ${got[worstAt].t})`;
  figures.comparedEvents = want.length;
  assert.ok(worst <= kLocalToleranceMs, `an event is ${Math.round(worst)} ms (beyond ${kLocalToleranceShare * 100}% ` +
            `of its distance and ${kPerSleepMs} ms a sleep) away from its place after its press: ` +
            `page ${JSON.stringify(got[worstAt])}, headless ${JSON.stringify(want[worstAt])}`);

  // The audio graph: every cue sounds, within kSoundAfterCueMs of it or already
  // sounding (a channel still playing an earlier cue); most rise out of silence.
  const spans = [];
  for (const s of run.sounds) {
    if (s.loud) spans.push({from: s.t, to: Infinity});
    else if (spans.length) spans[spans.length - 1].to = s.t;
  }
  const cues = parseTrace(run.trace).filter((e) => e.ev === 'cue').map((e) => e.t);
  const silent = cues.filter((t) => !spans.some((s) => s.from <= t + kSoundAfterCueMs && s.to >= t));
  const rising = cues.filter((t) => spans.some((s) => s.from >= t && s.from <= t + kSoundAfterCueMs));
  figures.cuesHeard = `${cues.length - silent.length}/${cues.length}`;
  figures.cuesRising = rising.length;
  assert.ok(cues.length > 0, 'the story has cues');
  assert.deepEqual(silent, [], `cues at these trace times were not heard within ${kSoundAfterCueMs} ms`);
  assert.ok(rising.length >= cues.length / 4, `sound rose out of silence after only ${rising.length} cues`);
  await page.close();
}

// ---- The address ------------------------------------------------------------------

async function readAddresses(browser, server) {
  const base = server.url;
  const loadingText = (run) => run.page.evaluate(() => {
    const l = document.getElementById('loading');
    return l.hidden ? null : l.textContent;
  });
  for (const [query, said] of [
    ['?scale=2', 'orvan4: --scale is for the desktop program, not the page'],
    ['?seed=abc', 'orvan4: --seed must be a whole number from 0 to 4294967295, not "abc"'],
    ['?auto=yes', 'orvan4: --auto takes no value, not "yes"'],
  ]) {
    const run = await openPage(browser, base + query);
    await until(`the page to refuse ${query}`, async () => (await loadingText(run)) === said, 20000);
    assert.equal(await run.page.evaluate(() => typeof Module.orvanPage), 'undefined', `${query}: the game started`);
    await run.page.close();
  }
  const run = await openPage(browser, base + '?utm_source=mail&trace&seed=1');
  await until('the game to start past a foreign parameter', async () => run.trace.some((l) => l.includes('"ev":"paint"')), 20000);
  assert.equal(await loadingText(run), null);
  assert.ok(run.notes.some((n) => n.includes('the page ignores "--utm_source=mail"')), run.notes.join('\n'));
  await run.page.close();
}

// ---- The music arriving late, no sound, offline, and the start-up figures ----------

// The first piece is held back until well after the press that plays it: it must
// start when it comes, where it would have been, and the story goes on meanwhile.
async function lateMusic(browser, server) {
  // A fresh profile: no offline copy holds the piece already.
  const context = await browser.createBrowserContext();
  const release = server.hold('music/2.opus');
  const run = await openPage(context, `${server.url}?trace&seed=${kSeed}`);
  const {page} = run;
  await until('the title', () => run.trace.length > 0, 20000);
  await page.mouse.click(500, 400);
  await until('Web Audio to run', () => page.evaluate(() => Module.orvanPage.audio.state === 'running'), 5000);
  await clickControl(page, 0, 'start_b');
  await until('the first scene', () => run.trace.some((l) => l.includes('"ev":"music","op":"play"')), 5000);
  const playedAt = Date.now();
  await sleep(1500);
  await clickControl(page, 0, 'start_b');  // the story does not wait for the music
  await until('the second press', () => run.trace.filter((l) => l.includes('"ev":"button"')).length >= 2, 5000);
  const releasedAt = Date.now();
  release();
  await until('the late piece to start', () => run.trace.some((l) => l.includes('"op":"late"')), 10000);
  const late = parseTrace(run.trace).find((e) => e.ev === 'music' && e.op === 'late');
  assert.ok(late.ms >= releasedAt - playedAt - 300 && late.ms <= Date.now() - playedAt + 300,
            `the piece came ${releasedAt - playedAt} ms after its play, the page says ${late.ms} ms`);
  await sleep(500);
  const position = await page.evaluate(() => {
    const piece = Object.values(Module.orvanPage.pieces).find((p) => p.element && !p.element.paused);
    return piece ? {at: piece.element.currentTime, since: (performance.now() - piece.wantedSince) / 1000} : null;
  });
  assert.ok(position, 'the late piece plays');
  assert.ok(Math.abs(position.at - position.since) < 0.5,
            `the late piece is at ${position.at.toFixed(2)} s, where it would be ${position.since.toFixed(2)} s`);
  await context.close();
  return late.ms;
}

// A browser whose audio never starts (no sound output): one click, a second, and
// the story plays on in silence, saying so.
// `real`: the browser truly has no output; otherwise one is taken from the page.
async function noSound(browser, server, real) {
  const run = await openPage(browser, `${server.url}?auto&trace&seed=${kSeed}`, real ? null : (page) => page.evaluateOnNewDocument(() => {
    AudioContext.prototype.resume = function() { return new Promise(() => {}); };
  }));
  const {page} = run;
  await until('the title', () => run.trace.length > 0, 20000);
  await page.mouse.click(500, 400);
  if (real) {
    // The machine may give the browser an output some other way (ALSA): then
    // there is no silence to try here.
    await sleep(3000);
    if (await page.evaluate(() => !Module.orvanPage.silent && Module.orvanPage.audio.state === 'running')) {
      await page.close();
      return false;
    }
  }
  await until('the story to start without sound', () => run.trace.filter((l) => l.includes('"ev":"button"')).length >= 3, 10000);
  assert.equal(await page.evaluate(() => document.getElementById('status').hidden ? '' : document.getElementById('status').textContent),
               'no sound output');
  assert.ok(await page.evaluate(() => document.getElementById('start').hidden), 'the "click to start" overlay went');
  assert.ok(run.notes.some((n) => n.startsWith('orvan4: no sound output')), run.notes.join('\n'));
  await until('cues and a box, as with sound', () => run.trace.some((l) => l.includes('"ev":"box"')), 30000);
  if (real) await until('the story to end', () => run.finished, 10 * 60 * 1000);
  assert.deepEqual(run.errors, [], 'errors on the page');
  await page.close();
  return true;
}

// Once visited, the page plays with the network gone: its offline copy serves it.
async function offline(browser, opts) {
  const server = await serve(opts.page);
  const context = await browser.createBrowserContext();
  try {
    const first = await openPage(context, `${server.url}?trace&seed=${kSeed}`);
    await until('the title', () => first.trace.length > 0, 20000);
    await until('the offline copy', () => first.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      if (!registration || !registration.active || registration.active.state !== 'activated') return false;
      const names = await caches.keys();
      if (!names.length) return false;
      const cache = await caches.open(names[0]);
      return (await cache.keys()).length >= 14;  // the title's files and the six pieces
    }), 30000);
    await first.page.close();
    server.close();  // the network is gone
    const run = await openPage(context, `${server.url}?trace&seed=${kSeed}`);
    const {page} = run;
    await until('the title, offline', () => run.trace.length > 0, 20000);
    await page.mouse.click(500, 400);
    await until('Web Audio to run', () => page.evaluate(() => Module.orvanPage.audio.state === 'running'), 5000);
    for (let press = 1; press <= 3; ++press) {
      const cueFrom = run.sounds.length;
      await clickControl(page, 0, 'start_b');
      await until(`press ${press} offline`, () => run.trace.filter((l) => l.includes('"ev":"button"')).length >= press, 5000);
      if (press === 1) await until('the first cue, offline', () => run.sounds.slice(cueFrom).some((s) => s.loud), 5000);
      await sleep(400);
    }
    assert.deepEqual(run.errors, [], 'errors on the page');
  } finally {
    await context.close();
    server.close();
  }
}

// What a player on an ordinary connection waits for (printed, not judged: a shared
// machine's figures vary). Each in a fresh profile, nothing cached.
async function startupFigures(browser, opts) {
  const figures = [];
  for (const [label, megabits, latency] of [['10 Mbit/s, 40 ms', 10, 40], ['1.6 Mbit/s, 150 ms', 1.6, 150]]) {
    const server = await serve(opts.page);
    const context = await browser.createBrowserContext();
    try {
      const bytesPerSecond = megabits * 1e6 / 8;
      const run = await openPage(context, `${server.url}?trace&seed=${kSeed}`, async (page) => {
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {offline: false, latency, downloadThroughput: bytesPerSecond,
                                                           uploadThroughput: bytesPerSecond});
      });
      await until('the title', () => run.firstPaintMs !== null, 120000);
      const title = {ms: run.firstPaintMs, bytes: server.bytesBefore(run.firstPaintAt)};
      await until('the first piece', () => run.page.evaluate(() => Object.values(Module.orvanPage.renderings).some(
        (r) => r.url.endsWith('music/2.opus') && r.state === 'fetched')), 120000);
      const firstPieceMs = Date.now() - (run.firstPaintAt - run.firstPaintMs);
      figures.push(`${label}: the title after ${title.ms} ms and ${title.bytes} bytes, the first piece after ` +
                   `${firstPieceMs} ms`);
    } finally {
      await context.close();
      server.close();
    }
  }
  return figures;
}

// ---- The run ---------------------------------------------------------------------

// What a browser that unpacks the package downloads in all: the title's files and the music.
function totalBytes(pageDir) {
  const files = ['index.html', 'orvan4.js', 'orvan4.wasm.gz', 'orvan4.data.gz',
                 ...fs.readdirSync(path.join(pageDir, 'music')).map((f) => `music/${f}`)];
  return files.reduce((sum, f) => sum + fs.statSync(path.join(pageDir, f)).size, 0);
}

async function launch(opts) {
  if (opts.browser === 'firefox') {
    // WebDriver BiDi to Debian's Firefox ESR; puppeteer-core downloads no browser.
    return puppeteer.launch({browser: 'firefox', executablePath: opts.firefox, headless: true});
  }
  return puppeteer.launch({
    executablePath: opts.chromium,
    headless: true,
    // No network beyond the page, no sandbox (CI runs as root), no GPU.
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', '--disable-quic', '--mute-audio'],
  });
}

async function main() {
  const opts = parseArgs(process.argv);
  const executable = opts.browser === 'firefox' ? opts.firefox : opts.chromium;
  if (!fs.existsSync(executable)) {
    console.log(`skipped: no ${opts.browser} at ${executable} (scripts/setup.sh --browser-tests installs it)`);
    process.exit(kSkip);
  }
  kTouch = opts.browser === 'chromium';
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvan4-web-'));
  const referenceFile = path.join(work, 'auto.trace');
  headless(opts, ['--auto', '--trace', referenceFile]);
  const refTrace = fs.readFileSync(referenceFile, 'utf8').trim().split('\n');
  const ref = parseTrace(refTrace);
  const firstBox = ref.findIndex((e) => e.ev === 'box');
  const pressesBefore = ref.slice(0, firstBox).filter((e) => e.ev === 'button');
  const reference = {
    trace: refTrace,
    pressesBeforeBox: pressesBefore.length,
    boxAfterLastPressMs: ref[firstBox].t - pressesBefore[pressesBefore.length - 1].t,
  };

  const server = await serve(opts.page);
  const browser = await launch(opts);
  const figures = {};
  let skipped = false;
  try {
    if (opts.only === 'silent') {
      // This browser has no sound output at all: one click, and the whole story.
      if (await noSound(browser, server, true)) {
        console.log(`${opts.browser} without a sound output: the story plays to its end, silent, and says so`);
      } else {
        console.log(`skipped: ${opts.browser} has a sound output here even without a sound server`);
        skipped = true;
      }
    } else {
      await playByHand(browser, server, opts, reference, work, figures);
      console.log('by hand: the title, the first scene and the first box match the headless frames');
      await playByHand(browser, server, opts, reference, work, {}, 'en');
      console.log('by hand, in English: the title, the first scene and the first box match the headless frames');
      await readAddresses(browser, server);
      console.log('the address: refusals are shown on the page, foreign parameters are ignored');
      figures.lateMs = await lateMusic(browser, server);
      console.log(`a piece held back joined ${figures.lateMs} ms late, where it would have been`);
      if (opts.browser === 'chromium') {  // the output is taken away through DevTools
        await noSound(browser, server, false);
        console.log('without a sound output the story plays on, silent, and says so');
      }
      await offline(browser, opts);
      console.log('offline: the page plays from its copy');
      if (opts.browser === 'chromium') figures.startup = await startupFigures(browser, opts);  // DevTools' network emulation
      await playByItself(browser, server, opts, reference, figures);
      console.log(`by itself: ${figures.comparedEvents} events match the headless trace, the worst ` +
                  `${figures.worstLocalMs} ms from its place beyond the allowance (${figures.worstEvent}); ${figures.cuesHeard} cues heard, ` +
                  `${figures.cuesRising} of them out of silence`);
    }
  } finally {
    await browser.close();
    server.close();
  }
  if (skipped) process.exit(kSkip);
  if (opts.only) return;
  console.log(`figures (${opts.browser}): ${figures.bytes} bytes downloaded; first frame ${figures.firstFrameMs} ms after the ` +
              `page was asked for; click to first sound ${figures.clickToSoundMs} ms; the story ran ` +
              `${figures.storySeconds} s`);
  for (const line of figures.startup || []) console.log(`start-up: ${line}`);
  console.log(`in all: ${totalBytes(opts.page)} bytes`);
  fs.rmSync(work, {recursive: true, force: true});
}

main().catch((e) => {
  if (lastRun) {
    console.error('The page\'s last trace lines and other messages:');
    for (const line of [...lastRun.trace.slice(-12), ...lastRun.notes.slice(-8), ...lastRun.errors]) console.error(`  ${line}`);
  }
  console.error(`FAILED: ${e.stack}`);
  process.exit(1);
});
