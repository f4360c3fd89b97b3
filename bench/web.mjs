// The web page's sizes and times, measured, not tested:
//
//   xvfb-run -a node bench/web.mjs [WASI-BUILD-FOLDER] [RUNS] [ENGINES]
//
// Sizes: the program's module after wasm-opt -Oz (goal: 40 KB or less), the
// page's module (with asyncify) and the page itself, plain and gzipped.
// Times, in each engine (chromium, firefox-esr and WebKitGTK by default,
// or a comma-separated list), opened from disk: from navigation start to
// the prompt shown (the first frame drawn after the prompt's text is in
// the page), beside the same for a floor page holding the same intro and
// prompt as static text and no module (goal: at most 1.5 times the floor);
// and from Enter to the report shown. Both pages carry the same watching
// script, first in their head. Medians of RUNS loads (default 15). Needs
// `npm ci` in web/, the browsers, and a display for WebKit.
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { caseWithRole, loadCases } from '../web/test/cases.mjs';
import { launch } from '../web/test/engines.mjs';

const sourceDir = resolve(new URL('..', import.meta.url).pathname);
const build = resolve(process.argv[2] || join(sourceDir, 'build-web'));
const runs = Number(process.argv[3] || 15);
const engines = (process.argv[4] || 'chromium,firefox,webkit').split(',');
const PROMPT = 'Please enter frequency in MHZ. ->  ';
const pagePath = join(build, 'web', 'page', 'index.html');

const kb = (bytes) => `${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`;
const size = (file) => statSync(file).size;
process.stdout.write(`module, wasm-opt -Oz:           ${kb(size(join(build, 'web', 'quarterwave.wasm')))}\n`);
process.stdout.write(`page's module, asyncify -Oz:    ${kb(size(join(build, 'web', 'quarterwave-page.wasm')))}\n`);
process.stdout.write(`page, index.html:               ${kb(size(pagePath))}, ` +
                     `gzip -9 ${kb(gzipSync(readFileSync(pagePath), { level: 9 }).length)}\n`);

// Notes when the prompt's text is in a pre of the page and the frame after
// it is drawn, and the same for the report after Enter.
const watch = `<script>(() => {
  window.timings = {};
  const seen = (name) => {
    if (window.timings[name] === undefined) {
      window.timings[name] = -1;
      window.timings[name + 'Text'] = performance.now();
      requestAnimationFrame(() => { window.timings[name] = performance.now(); });
    }
  };
  new MutationObserver(() => {
    // The text of the pre elements alone: the page's script, with the
    // module inside, is not read at every change.
    const text = [...document.querySelectorAll('pre')].map((node) => node.textContent).join('');
    if (text.includes(${JSON.stringify(PROMPT)})) seen('prompt');
    if (text.includes('Great for DX')) seen('report');
  }).observe(document, { childList: true, subtree: true, characterData: true });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') window.timings.enter = performance.now();
  }, true);
})();</script>`;

// The floor: the recorded intro and prompt as the page's only text; and the
// page itself, both with the watch first in their head.
const recorded = caseWithRole(loadCases(join(sourceDir, 'tests', 'transcripts', 'cases.jsonl')), 'typical').stdout;
const intro = recorded.slice(0, recorded.indexOf(PROMPT) + PROMPT.length);
const escaped = intro.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const folder = mkdtempSync(join(tmpdir(), 'quarterwave-bench-'));
const floorPath = join(folder, 'floor.html');
writeFileSync(floorPath, `<!DOCTYPE html><html lang="en"><head>${watch}<meta charset="utf-8">` +
  '<meta name="viewport" content="width=device-width, initial-scale=1"><title>floor</title></head>' +
  `<body><pre style="tab-size: 8">${escaped}</pre></body></html>`, 'latin1');
const watchedPath = join(folder, 'index.html');
writeFileSync(watchedPath, readFileSync(pagePath, 'latin1').replace('<head>', () => `<head>${watch}`), 'latin1');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const until = (driver, test) => driver.run((source) => new Promise((done) => {
  const check = () => (new Function(`return ${source}`)() ? done(true) : setTimeout(check, 5));
  check();
}), test);

for (const name of engines) {
  const driver = await launch(name);
  try {
    const promptTimes = { floor: [], page: [] };
    const textTimes = { floor: [], page: [] };
    const reportTimes = [];
    await driver.open('about:blank', { width: 1280, height: 800 });
    for (let run = 0; run < runs; run++) {
      for (const [kind, path] of [['floor', floorPath], ['page', watchedPath]]) {
        await driver.goto(pathToFileURL(path).href);
        await until(driver, 'window.timings && window.timings.prompt > 0');
        const timings = await driver.run(() => window.timings);
        promptTimes[kind].push(timings.prompt);
        textTimes[kind].push(timings.promptText);
        if (kind === 'page') {
          await until(driver, 'document.body.dataset.state === "reading"');
          await driver.type('14.2');
          await driver.press('Enter');
          await until(driver, 'window.timings.report > 0');
          reportTimes.push(await driver.run(() => window.timings.report - window.timings.enter));
        }
      }
    }
    const floor = median(promptTimes.floor);
    const shown = median(promptTimes.page);
    process.stdout.write(`${driver.name} (${driver.version}), medians of ${runs} loads from disk:\n` +
      `  navigation start to prompt shown: page ${shown.toFixed(1)} ms, floor ${floor.toFixed(1)} ms, ` +
      `ratio ${(shown / floor).toFixed(2)} (goal <= 1.5)\n` +
      `  the prompt's text in the page:    page ${median(textTimes.page).toFixed(1)} ms, ` +
      `floor ${median(textTimes.floor).toFixed(1)} ms\n` +
      `  Enter to report shown:            ${median(reportTimes).toFixed(1)} ms\n`);
  } finally {
    await driver.close();
  }
}
