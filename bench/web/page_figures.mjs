// The browser edition's figures, measured in Debian's Chromium (headless) as the browser tests
// drive it: the time from the page's load to its first frame, the page's CPU while the sign-in
// waits for a key and while a game is played, the machine's memory (the wasm heap), and the game's
// tick period as the page keeps it. Uses the browser tests' driver (npm ci in tests/web first).
//
//   scripts/web.sh && (cd tests/web && npm ci) && node bench/web/page_figures.mjs [RUNS]
//
// CPU is the page's main thread (Chromium's TaskDuration): the machine, the page and the drawing;
// the audio worklet runs on a thread of its own.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { chromium } = createRequire(path.join(root, 'tests/web/package.json'))('playwright-core');
const SITE = process.env.PRISM_SITE || path.join(root, 'build-web/site');
const RUNS = Number(process.argv[2] || 3);
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

const server = http.createServer((request, response) => {
  const file = path.join(SITE, path.normalize(new URL(request.url, 'http://x').pathname.slice(1) || 'index.html'));
  if (!file.startsWith(SITE) || !fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const text = (page) => page.evaluate(() => window.prismRacer.screenText());
async function waitForText(page, wanted, ms = 60000) {
  const end = Date.now() + ms;
  while (!(await text(page)).includes(wanted)) {
    if (Date.now() > end) throw new Error(`"${wanted}" did not show`);
    await page.waitForTimeout(50);
  }
}

// The share of one core the page's main thread used over `ms` while `during` runs.
async function cpuShare(page, cdp, ms, during = async () => page.waitForTimeout(ms)) {
  const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await taskSeconds();
  const start = Date.now();
  await during();
  return (await taskSeconds() - before) / ((Date.now() - start) / 1000);
}

async function oneRun() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'prism-figures-'));
  const browser = await chromium.launchPersistentContext(profile, { executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
  try {
    const page = await browser.newPage();
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(`${origin}/?clock=1986-05-17+09:30:00`);
    await page.waitForFunction(() => window.prismRacer && window.prismRacer.firstFrameAt > 0);
    const firstFrameMs = await page.evaluate(() => window.prismRacer.firstFrameAt);
    await waitForText(page, "Input Player's name");
    await page.waitForTimeout(1000);
    const waiting = await cpuShare(page, cdp, 10000);
    await page.keyboard.type('anna');
    await page.keyboard.press('Enter');
    await waitForText(page, 'Start the game');
    await page.waitForTimeout(300);  // the menu takes keys once it is drawn whole
    await page.keyboard.press('F5');
    await waitForText(page, 'presents');
    await page.keyboard.press('F10');
    await waitForText(page, 'You are now a Red Rider');
    // A game: every life started and ridden straight into the top wall, to the game over.
    const playing = await cpuShare(page, cdp, 0, async () => {
      for (let screen = ''; !screen.includes('Game Over'); screen = await text(page)) {
        if (screen.includes('Hit Key')) {
          await page.keyboard.press('Enter');
          await page.waitForTimeout(100);
          await page.keyboard.press('ArrowUp');
        }
        await page.waitForTimeout(150);
      }
    });
    await waitForText(page, 'Restart game');
    const heapBytes = await page.evaluate(() => window.prismRacer.heapBytes);
    while ((await page.evaluate(() => window.prismRacer.state)) !== 'ended') {
      await page.keyboard.press('3');
      await page.waitForTimeout(300);
    }
    const stats = await page.evaluate(() => window.prismRacer.lastRun.stats);
    return { firstFrameMs, waiting, playing, heapBytes, tick: stats.tickPeriodMs, ticks: stats.gameTicks };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const runs = [];
for (let i = 0; i < RUNS; i++) {
  const r = await oneRun();
  runs.push(r);
  console.log(`run ${i + 1}: first frame ${r.firstFrameMs.toFixed(0)} ms after the navigation began; CPU waiting at the sign-in ` +
    `${(100 * r.waiting).toFixed(2)}%, playing ${(100 * r.playing).toFixed(2)}%; wasm heap ${(r.heapBytes / 1048576).toFixed(1)} MB; ` +
    `tick period ${r.tick.mean.toFixed(2)} ms (stdev ${r.tick.stdev.toFixed(2)}, ${r.tick.min.toFixed(1)}-${r.tick.max.toFixed(1)}) over ${r.ticks} ticks`);
}
console.log(`median of ${RUNS}: first frame ${median(runs.map((r) => r.firstFrameMs)).toFixed(0)} ms; CPU waiting ` +
  `${(100 * median(runs.map((r) => r.waiting))).toFixed(2)}%, playing ${(100 * median(runs.map((r) => r.playing))).toFixed(2)}%; ` +
  `tick period ${median(runs.map((r) => r.tick.mean)).toFixed(2)} ms (load average ${os.loadavg()[0].toFixed(1)})`);
server.close();
