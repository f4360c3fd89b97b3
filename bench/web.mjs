// The web page's sizes and times, measured, not tested:
//
//   node bench/web.mjs [WASI-BUILD-FOLDER] [RUNS]
//
// Sizes: the program's module after wasm-opt -Oz (goal: 40 KB or less), the
// page's module (with asyncify) and the page itself, plain and gzipped.
// Times, in one headless chromium: from navigation start to the prompt
// shown (the first frame drawn after the prompt's text is in the page),
// beside the same for a floor page holding the same intro and prompt as
// static text and no module (goal: at most 1.5 times the floor); and from
// Enter to the report shown. Medians of RUNS loads (default 15), opened
// from disk. Needs `npm ci` in web/ and Debian's chromium.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

const sourceDir = resolve(new URL('..', import.meta.url).pathname);
const { chromium } = createRequire(join(sourceDir, 'web', 'package.json'))('playwright-core');
const build = resolve(process.argv[2] || join(sourceDir, 'build-web'));
const runs = Number(process.argv[3] || 15);
const PROMPT = 'Please enter frequency in MHZ. ->  ';
const pagePath = join(build, 'web', 'page', 'index.html');

const kb = (bytes) => `${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`;
const size = (file) => statSync(file).size;
process.stdout.write(`module, wasm-opt -Oz:           ${kb(size(join(build, 'web', 'quarterwave.wasm')))}\n`);
process.stdout.write(`page's module, asyncify -Oz:    ${kb(size(join(build, 'web', 'quarterwave-page.wasm')))}\n`);
process.stdout.write(`page, index.html:               ${kb(size(pagePath))}, ` +
                     `gzip -9 ${kb(gzipSync(readFileSync(pagePath), { level: 9 }).length)}\n`);

// The floor: the recorded intro and prompt as the page's only text.
const recorded = readFileSync(join(sourceDir, 'tests', 'transcripts', 'typical-14.2.out'), 'latin1');
const intro = recorded.slice(0, recorded.indexOf(PROMPT) + PROMPT.length);
const escaped = intro.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const floorPath = join(mkdtempSync(join(tmpdir(), 'quarterwave-floor-')), 'floor.html');
writeFileSync(floorPath, '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1"><title>floor</title></head>' +
  `<body><pre style="tab-size: 8">${escaped}</pre></body></html>`, 'latin1');

// Before any of the page's own scripts: notes when the prompt's text is in
// the page and the frame after it is drawn, and the same for the report
// after Enter.
const watch = (prompt) => {
  window.timings = {};
  const seen = (name) => {
    if (window.timings[name] === undefined) {
      window.timings[name] = -1;
      window.timings[name + 'Text'] = performance.now();
      requestAnimationFrame(() => { window.timings[name] = performance.now(); });
    }
  };
  new MutationObserver(() => {
    const text = document.body ? document.body.textContent : '';
    if (text.includes(prompt)) {
      seen('prompt');
    }
    if (text.includes('Great for DX')) {
      seen('report');
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      window.timings.enter = performance.now();
    }
  }, true);
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
  chromiumSandbox: process.getuid() !== 0,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--no-first-run', '--disable-quic'],
});
try {
  const context = await browser.newContext();
  await context.addInitScript(watch, PROMPT);
  const page = await context.newPage();
  const promptTimes = { floor: [], page: [] };
  const textTimes = { floor: [], page: [] };
  const reportTimes = [];
  for (let run = 0; run < runs; run++) {
    for (const [name, path] of [['floor', floorPath], ['page', pagePath]]) {
      await page.goto('file://' + path);
      await page.waitForFunction(() => window.timings.prompt > 0);
      promptTimes[name].push(await page.evaluate(() => window.timings.prompt));
      textTimes[name].push(await page.evaluate(() => window.timings.promptText));
      if (name === 'page') {
        await page.waitForFunction(() => document.body.dataset.state === 'reading');
        await page.keyboard.type('14.2');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => window.timings.report > 0);
        reportTimes.push(await page.evaluate(() => window.timings.report - window.timings.enter));
      }
    }
  }
  const floor = median(promptTimes.floor);
  const shown = median(promptTimes.page);
  process.stdout.write(`navigation start to prompt shown: page ${shown.toFixed(1)} ms, ` +
                       `floor ${floor.toFixed(1)} ms, ratio ${(shown / floor).toFixed(2)} (goal <= 1.5)\n`);
  process.stdout.write(`  (the prompt's text in the page: page ${median(textTimes.page).toFixed(1)} ms, ` +
                       `floor ${median(textTimes.floor).toFixed(1)} ms)\n`);
  process.stdout.write(`Enter to report shown:            ${median(reportTimes).toFixed(1)} ms\n`);
  process.stdout.write(`medians of ${runs} loads each, ${browser.version()}, opened from disk\n`);
} finally {
  await browser.close();
}
