// The browser edition in a real browser: Debian's Chromium, headless, driven by playwright-core.
// The site must be built first (scripts/web.sh); scripts/web-test.sh builds it, installs the
// pinned driver and runs this file (node --test). Each test goes on from where the one before
// it left the browser, as a player would: the title, the sign-in and the menu's keys, a whole
// game, its replay played back on the desktop, the records after the browser starts again, a
// second tab, the sound, a calibration with a gamepad, the players' files exported and imported,
// and replays of the desktop edition watched in the page.
//
//   PRISM_SITE=DIR        the site (default: build-web/site of this tree)
//   PRISM_CHROMIUM=PATH   the browser (default: /usr/bin/chromium)
//   PRISM_DESKTOP=PATH    the desktop build's PRZR, beside its data files (default: build/play/PRZR)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const SITE = process.env.PRISM_SITE || path.join(root, 'build-web/site');
const CHROMIUM = process.env.PRISM_CHROMIUM || '/usr/bin/chromium';
const DESKTOP = process.env.PRISM_DESKTOP || path.join(root, 'build/play/PRZR');
// This machine's network is closed: nothing in the browser may reach out.
const BROWSER_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
// A fixed date and time of day, so the records' dates are known.
const CLOCK = '1986-05-17 09:30:00';

// ---- A static server for the site (and the README's pictures, to compare with) ----------------

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.data': 'application/octet-stream' };
let server;
let origin;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'prism.wasm')), `no site in ${SITE}: build it with scripts/web.sh`);
  server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const [folder, rest] = url.pathname.startsWith('/pictures/')
      ? [path.join(root, 'docs/images'), url.pathname.slice('/pictures/'.length)]
      : [SITE, url.pathname.slice(1) || 'index.html'];
    const file = path.join(folder, path.normalize(rest));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  for (const browser of browsers) await browser.close().catch(() => {});
  server.close();
});

// ---- Browsers, pages and screens ---------------------------------------------------------------

const browsers = new Set();

// A browser on a profile folder of its own (a fresh one unless given), as a player's browser
// keeps its storage between starts.
async function launch(profile = fs.mkdtempSync(path.join(os.tmpdir(), 'prism-chromium-'))) {
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: BROWSER_ARGS,
    acceptDownloads: true,
    viewport: { width: 1024, height: 800 },
  });
  browsers.add(browser);
  browser.profile = profile;
  return browser;
}

async function close(browser) {
  browsers.delete(browser);
  await browser.close();
}

async function open(browser, query = '') {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(`${origin}/?clock=${encodeURIComponent(CLOCK)}${query}`);
  return page;
}

const screenText = (page) => page.evaluate(() => window.prismRacer.screenText());

async function waitForText(page, text, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const screen = await screenText(page);
    if (screen.includes(text)) return screen;
    if (Date.now() > end) assert.fail(`"${text}" did not show within ${ms} ms; the screen:\n${screen}`);
    await page.waitForTimeout(50);
  }
}

const rowOf = async (page, n) => (await screenText(page)).split('\n')[n - 1];

// Waits for row `n` to match `pattern`: what a key changes shows a moment later.
async function waitForRow(page, n, pattern, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const row = await rowOf(page, n);
    if (pattern.test(row)) return row;
    if (Date.now() > end) assert.fail(`row ${n} did not come to match ${pattern} within ${ms} ms: "${row}"`);
    await page.waitForTimeout(50);
  }
}

async function waitForState(page, state, ms = 20000) {
  try {
    await page.waitForFunction((s) => window.prismRacer && window.prismRacer.state === s, state, { timeout: ms });
  } catch (error) {
    const now = await page.evaluate(() => window.prismRacer && window.prismRacer.state);
    assert.fail(`the page did not reach "${state}" within ${ms} ms; it is "${now}", the screen:\n${await screenText(page)}`);
  }
}

// Presses `key` until the page reaches `state`: the game over throws away keys typed before it
// reads its choice, so a key pressed the moment its menu shows may be lost, and a player presses
// again.
async function pressUntilState(page, key, state, ms = 20000) {
  const end = Date.now() + ms;
  while ((await page.evaluate(() => window.prismRacer.state)) !== state) {
    if (Date.now() > end) await waitForState(page, state, 1);  // fails, with the screen
    await page.keyboard.press(key);
    await page.waitForTimeout(300);
  }
}

// Signs in as `name` from the title screen or the sign-in, and waits for the full menu.
async function signIn(page, name) {
  await waitForText(page, "Input Player's name", 20000);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await waitForText(page, 'Start the game');
  await page.waitForTimeout(300);
}

// ---- The tests -----------------------------------------------------------------------------------

let player;  // the browser the player plays in
let page;

test('the title screen shows on the canvas as the desktop edition shows it', async () => {
  player = await launch();
  page = await open(player);
  await waitForText(page, 'Good luck, rider!', 20000);
  await page.waitForTimeout(500);
  // The README's picture of the title is the desktop edition's screen, each pixel doubled.
  const differing = await page.evaluate(async () => {
    const canvas = document.getElementById('canvas');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const picture = new Image();
    picture.src = '/pictures/title.png';
    await picture.decode();
    const scratch = new OffscreenCanvas(picture.width, picture.height);
    const context = scratch.getContext('2d');
    context.drawImage(picture, 0, 0);
    const expected = context.getImageData(0, 0, picture.width, picture.height).data;
    if (canvas.width !== picture.width / 2 || canvas.height !== picture.height / 2) return `size ${canvas.width}x${canvas.height}`;
    let count = 0;
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        const a = (y * canvas.width + x) * 4;
        const b = (2 * y * picture.width + 2 * x) * 4;
        if (shown[a] !== expected[b] || shown[a + 1] !== expected[b + 1] || shown[a + 2] !== expected[b + 2]) count++;
      }
    }
    return count;
  });
  assert.equal(differing, 0, 'pixels that differ from docs/images/title.png');
  // 4:3 on the page, whole multiples of the pixels where they fit: 320x200 as 960x720.
  const box = await page.locator('#canvas').boundingBox();
  assert.equal(box.width / box.height, 4 / 3);
  assert.equal(box.width % 320, 0);
});

test('a name is typed and the function keys reach the programs, F5 without reloading the page', async () => {
  let navigations = 0;
  page.on('framenavigated', () => navigations++);
  await page.evaluate(() => { window.stillThisPage = true; });
  await signIn(page, 'anna');
  assert.equal((await rowOf(page, 7)).trimEnd(), " Input Player's name... ANNA");
  await page.keyboard.press('F1');  // sound off
  await page.keyboard.press('F3');  // challenge level 2
  await waitForRow(page, 9, /Sound turned on\.+ No/);
  await waitForRow(page, 12, /Challenge Level\.+ 2/);
  await page.keyboard.press('F1');  // sound on again
  await page.keyboard.press('F3');
  await page.keyboard.press('F3');  // back to 1
  await waitForRow(page, 9, /Sound turned on\.+ Yes/);
  await waitForRow(page, 12, /Challenge Level\.+ 1/);
  await page.keyboard.press('F5');
  await waitForText(page, 'presents', 20000);
  assert.equal(navigations, 0, 'the page was navigated');
  assert.equal(await page.evaluate(() => window.stillThisPage), true, 'the page was reloaded');
});

test('a game is played by keys to the game over, and the quit shows the closing screen', async () => {
  await page.keyboard.press('F10');  // past the intro
  await waitForText(page, 'You are now a Red Rider', 60000);
  // Every life ridden straight into the top wall.
  const end = Date.now() + 120000;
  let screen = '';
  while (!screen.includes('Game Over')) {
    assert.ok(Date.now() < end, `no game over; the screen:\n${screen}`);
    if (screen.includes('Hit Key')) {
      await page.keyboard.press('Enter');
      await page.waitForTimeout(100);
      await page.keyboard.press('ArrowUp');
    }
    await page.waitForTimeout(150);
    screen = await screenText(page);
  }
  screen = await waitForText(page, 'Restart game');
  assert.match(screen, /Top Ten Red Riders for difficulty 1/);
  assert.match(screen, / 1 ANNA +0 +05-17-1986 \*/);
  await pressUntilState(page, '3', 'ended');
  assert.equal(await page.locator('#notice-text').textContent(), 'The PC is switched off.');
  const run = await page.evaluate(() => window.prismRacer.lastRun);
  assert.equal(run.status, 0);
  assert.ok(run.stats.gameTicks > 20, `${run.stats.gameTicks} game ticks`);
  // Challenge level 1 ticks about every 63 ms, in the page as on the desktop.
  assert.ok(Math.abs(run.stats.tickPeriodMs.mean - 63) < 5, `tick period ${run.stats.tickPeriodMs.mean} ms`);
  // Start again: the PC is switched on anew, the title first (the quit deleted the hand-off).
  await page.keyboard.press('Enter');
  await waitForText(page, 'Concept by:', 20000);
  assert.deepEqual(page.errors, []);
});

const storedFiles = (page) => page.evaluate(async () =>
  [...(await window.prismRacer.storedFiles())].map(([name, bytes]) => [name, [...bytes]]).sort(([a], [b]) => (a < b ? -1 : 1)));

test('the game just played, downloaded as its replay, plays back on the desktop to the same files', async () => {
  assert.ok(fs.existsSync(DESKTOP), `no desktop build at ${DESKTOP}: build it (scripts/test.sh does) or set PRISM_DESKTOP`);
  const saving = page.waitForEvent('download');
  await page.locator('#download-replay').click();
  const download = await saving;
  assert.match(download.suggestedFilename(), /^prism-racer-\d{8}-\d{6}\.replay$/);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'prism-replay-'));
  const replay = path.join(work, 'run.replay');
  fs.copyFileSync(await download.path(), replay);
  assert.match(fs.readFileSync(replay, 'utf8'), /^end \d+ exit 0$/m);
  // Exit status 0: the run ended as recorded, with the players' files and the screen it left.
  const left = path.join(work, 'left');
  const played = spawnSync(DESKTOP, ['--headless', '--replay', replay, '--replay-out', left],
    { cwd: path.dirname(DESKTOP), encoding: 'utf8', timeout: 120000 });
  assert.equal(played.status, 0, played.stderr);
  const desktop = fs.readdirSync(left).sort().map((name) => [name, [...fs.readFileSync(path.join(left, name))]]);
  assert.deepEqual(desktop, await storedFiles(page));
  fs.rmSync(work, { recursive: true });
});

test('the records are still there after the browser starts again', async () => {
  const profile = player.profile;
  await close(player);
  player = await launch(profile);
  page = await open(player);
  await signIn(page, 'anna');
  // Her record: the date of her best score, from the game over before the restart.
  assert.match(await rowOf(page, 20), /Date: 05-17-1986/);
  const table = await page.evaluate(async () => {
    const files = await window.prismRacer.storedFiles();
    return new TextDecoder().decode(files.get('RED1.SCR'));
  });
  assert.match(table, /^"ANNA      ",0,"05-17-1986"\r\n\x1a$/);
});

test('a second tab of the page is refused until the first one is closed', async () => {
  const second = await open(player);
  await waitForState(second, 'waiting');
  assert.match(await second.locator('#notice-text').textContent(), /open in another tab/);
  assert.equal(await second.evaluate(() => window.prismRacer.firstFrameAt), 0, 'the second tab showed the machine');
  await page.close();
  await waitForState(second, 'running');
  page = second;
  await waitForText(page, "Input Player's name", 20000);
});

test('the speaker reaches the audio graph: the sign-in\'s refusal tone is 1000 Hz', async () => {
  // A key press lets the page start its sound.
  await page.keyboard.press('Shift');
  await page.waitForFunction(() => window.prismRacer.audioContext.state === 'running', null, { timeout: 10000 });
  // Escape is no character for a name: each one is refused with a tone of 1000 Hz for a tick.
  const listening = page.evaluate(() => new Promise((resolve) => {
    const analyser = window.prismRacer.analyser;
    const bins = new Float32Array(analyser.frequencyBinCount);
    let best = { level: -Infinity, frequency: 0 };
    const end = performance.now() + 3000;
    const look = () => {
      analyser.getFloatFrequencyData(bins);
      for (let i = 1; i < bins.length; i++) {
        if (bins[i] > best.level) best = { level: bins[i], frequency: (i * analyser.context.sampleRate) / analyser.fftSize };
      }
      if (performance.now() < end) setTimeout(look, 20); else resolve(best);
    };
    look();
  }));
  for (let i = 0; i < 12; i++) await page.keyboard.press('Escape');
  const loudest = await listening;
  assert.ok(loudest.level > -40, `the loudest bin was ${loudest.level} dB`);
  assert.ok(Math.abs(loudest.frequency - 1000) < 12, `the loudest frequency was ${loudest.frequency} Hz`);
});

// One gamepad in the standard layout, held by the test: both of its sticks are the game port's.
function installGamepad() {
  const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
    axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
  window.testPad = pad;
  navigator.getGamepads = () => [pad, null, null, null];
}

test('a gamepad calibrates as the game port\'s joystick', async () => {
  await page.close();
  page = await player.newPage();
  await page.addInitScript(installGamepad);
  await page.goto(`${origin}/?clock=${encodeURIComponent(CLOCK)}`);
  const stick = (x, y) => page.evaluate(([px, py]) => {
    // The port's reading p is the middle of its 257 steps of the -32768..32767 range.
    const axis = (p) => ((p + 0.5) * 257 - 32768) / 32767;
    window.testPad.axes[0] = axis(px);
    window.testPad.axes[1] = axis(py);
  }, [x, y]);
  // A press long enough for a clock tick to see it. The calibration takes a button still held
  // at its next prompt at once, as the PC did: the stick goes back to the centre, where the
  // next direction is asked for again rather than taken.
  const click = async (button) => {
    await page.evaluate((b) => { window.testPad.buttons[b].pressed = true; }, button);
    await page.waitForTimeout(80);
    await page.evaluate((b) => { window.testPad.buttons[b].pressed = false; }, button);
    await stick(100, 105);
  };
  await stick(100, 105);
  await signIn(page, 'anna');
  await page.keyboard.press('F2');  // her record has the joystick off
  await waitForText(page, 'Calibrate Joystick');
  await waitForRow(page, 10, /Use a joystick\.+ Yes/);
  await page.keyboard.press('F7');
  await waitForText(page, 'Press the button you wish', 5000);
  await page.waitForTimeout(300);
  await click(1);  // B: button 2 of joystick A, the barrier button
  await waitForText(page, '-CENTER-', 5000);
  await page.waitForTimeout(300);
  await click(1);
  for (const [direction, x, y, button] of [['-EAST-', 200, 110, 0], ['-WEST-', 10, 100, 1], ['-NORTH-', 95, 5, 0], ['-SOUTH-', 100, 250, 1]]) {
    await waitForText(page, direction, 5000);
    await stick(x, y);
    await page.waitForTimeout(300);
    await click(button);
  }
  await waitForText(page, 'Start the game', 5000);
  const settings = await page.evaluate(async () => new TextDecoder().decode((await window.prismRacer.storedFiles()).get('STICK.DAT')));
  assert.equal(settings, '0,1,4,0,0,">",167,0,"<",40,1,"<",38,1,">",202\r\n\x1a');
});

// A .zip whose entries are deflated, as zip tools write them.
function zipOf(files) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const bytes = Buffer.from(content, 'binary');
    const packed = zlib.deflateRawSync(bytes);
    const nameBytes = Buffer.from(name);
    const crc = zlib.crc32 ? zlib.crc32(bytes) : crc32(bytes);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034B50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(bytes.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014B50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(bytes.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + packed.length;
  }
  const size = centrals.reduce((n, b) => n + b.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054B50, 0);
  end.writeUInt16LE(centrals.length / 2, 8);
  end.writeUInt16LE(centrals.length / 2, 10);
  end.writeUInt32LE(size, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, ...centrals, end]);
}

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xFFFFFFFF) >>> 0;
}

async function importFile(page, name, bytes) {
  page.once('dialog', (dialog) => dialog.accept());
  await page.locator('#import-file').setInputFiles({ name, mimeType: 'application/zip', buffer: bytes });
}

test('a damaged USER.DAT is refused by name and nothing is imported', async () => {
  const before = await page.evaluate(async () => [...(await window.prismRacer.storedFiles())].map(([n, b]) => [n, [...b]]));
  // A header whose player count no record number could hold.
  const user = '\xfe\xff' + '\0'.repeat(30);
  await importFile(page, 'records.zip', zipOf({ 'RED2.SCR': '"BOB       ",500,"01-02-1990"\r\n\x1a', 'USER.DAT': user }));
  await page.waitForFunction(() => /Nothing was imported/.test(document.getElementById('message').textContent), null, { timeout: 20000 });
  assert.equal(await page.locator('#message').textContent(), 'records.zip: USER.DAT is damaged (Bad record number). Nothing was imported.');
  const afterwards = await page.evaluate(async () => [...(await window.prismRacer.storedFiles())].map(([n, b]) => [n, [...b]]));
  assert.deepEqual(afterwards, before);
  await waitForText(page, "Input Player's name", 20000);
});

test('the records move to another browser by export and import', async () => {
  const saving = page.waitForEvent('download');
  await page.locator('#export').click();
  const download = await saving;
  assert.equal(download.suggestedFilename(), 'prism-racer-records.zip');
  const exported = fs.readFileSync(await download.path());

  const other = await launch();
  const fresh = await open(other);
  await waitForText(fresh, "Input Player's name", 20000);
  await importFile(fresh, 'prism-racer-records.zip', exported);
  await fresh.waitForFunction(() => /files imported/.test(document.getElementById('message').textContent), null, { timeout: 20000 });
  await signIn(fresh, 'anna');
  assert.match(await rowOf(fresh, 20), /Date: 05-17-1986/);
  assert.deepEqual(fresh.errors, []);
  await close(other);
});

test('a replay of the desktop edition is watched to its recorded end, a damaged one is refused by its line, and neither touches the records', async () => {
  const recorded = fs.readFileSync(path.join(root, 'tests/fixtures/replays/closed_in_play/run.replay'), 'utf8');
  const cases = [
    { name: 'closed_in_play.replay', text: recorded, notice: 'The replay is over.', message: '' },
    { name: 'damaged.replay', text: recorded.replace(/^clock .*$/m, 'clock yesterday'), notice: 'The replay cannot be watched.',
      message: /^replay damaged\.replay line 4: / },
  ];
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const records = await storedFiles(page);
  for (const c of cases) {
    await page.evaluate(() => { document.getElementById('message').textContent = ''; });
    await page.locator('#replay-file').setInputFiles({ name: c.name, mimeType: 'text/plain', buffer: Buffer.from(c.text) });
    await page.waitForFunction((name) => window.prismRacer.watched?.name === name, c.name, { timeout: 60000 });
    await waitForState(page, 'ended');
    assert.equal(await page.locator('#notice-text').textContent(), c.notice, c.name);
    if (c.message) {
      assert.match(await page.locator('#message').textContent(), c.message);
    } else {
      assert.equal(await page.locator('#message').textContent(), '', c.name);
      // Played to the recorded end, where the window was closed.
      const endSeconds = Number(/^end (\d+) off$/m.exec(recorded)[1]) / 1e6;
      const run = await page.evaluate(() => window.prismRacer.lastRun);
      assert.equal(run.status, 0);
      assert.equal(await page.evaluate(() => window.prismRacer.watched.status), 0);
      assert.ok(run.stats.emulatedSeconds >= endSeconds - 0.01, `${run.stats.emulatedSeconds} s of ${endSeconds} s`);
    }
    assert.deepEqual(await storedFiles(page), records, c.name);
  }
  await page.keyboard.press('Enter');
  await waitForText(page, "Input Player's name", 20000);
  assert.deepEqual(errors, []);
});
