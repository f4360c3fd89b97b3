// The web page's sizes and times, measured, not tested:
//
//   xvfb-run -a node bench/web.mjs [WASI-BUILD-FOLDER | WEB-ZIP] [PAIRS] [ENGINES] [FROM]
//
// Sizes: the program's module after wasm-opt -Oz (goal: 40 KB or less), the
// page's module (with asyncify) and the page itself, plain and gzipped; given
// a release's quarterwave-<version>-web.zip instead of a build, the page is
// the zip's, unzipped as a person would, and only its own size is shown.
// Times, in each engine (chromium, firefox-esr and WebKitGTK by default, or
// a comma-separated list), opened from disk and served from 127.0.0.1 (FROM:
// disk,served by default): navigation start to the first frame with content
// (the browser's own first-contentful-paint), for the page and for its
// floor, the same page without its scripts (its first one and the
// program's, which the page holds as text): the same text, field and
// policy, and no program. The two load in pairs, in turn first and second, each
// after about:blank and a pause, so that neither carries the other's
// leftover work and the machine's load falls on both; the ratio is the
// median of the pairs' ratios (goal: at most 1.3). Then Enter to the frame
// after the report (goal: 20 ms), on each load of the page. Neither page
// holds a script of the bench's: the browser's timing and the driver's
// calls after the load measure them. PAIRS is 21 by default, after one pair
// unmeasured. Pin it to cores with taskset -c: the browsers inherit them.
// Needs `npm ci` in web/, the browsers, and a display for WebKit.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launch } from '../web/test/engines.mjs';
import { servePage } from '../web/test/serve.mjs';

const sourceDir = resolve(new URL('..', import.meta.url).pathname);
const build = resolve(process.argv[2] || join(sourceDir, 'build-web'));
const pairs = Number(process.argv[3] || 21);
const engines = (process.argv[4] || 'chromium,firefox,webkit').split(',');
const sources = (process.argv[5] || 'disk,served').split(',');
const PAUSE = 300;
const REPLY = '14.2';
const fromZip = build.endsWith('.zip');
// A scratch folder: the page, from the build or the zip, and beside it its
// floor.
const folder = mkdtempSync(join(tmpdir(), 'quarterwave-bench-'));
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
let pageDir = join(build, 'web', 'page');
if (fromZip) {
  const unzipped = join(folder, 'zip');
  execFileSync('unzip', ['-q', build, '-d', unzipped]);
  const [top] = readdirSync(unzipped);
  pageDir = join(unzipped, top);
}
const pagePath = join(pageDir, 'index.html');

const kb = (bytes) => `${bytes} bytes (${(bytes / 1024).toFixed(1)} KiB)`;
const size = (file) => statSync(file).size;
if (fromZip) {
  process.stdout.write(`page from ${build}\n`);
} else {
  process.stdout.write(`module, wasm-opt -Oz:           ${kb(size(join(build, 'web', 'quarterwave.wasm')))}\n`);
  process.stdout.write(`page's module, asyncify -Oz:    ${kb(size(join(build, 'web', 'quarterwave-page.wasm')))}\n`);
}
process.stdout.write(`page, index.html:               ${kb(size(pagePath))}, ` +
                     `gzip -9 ${kb(gzipSync(readFileSync(pagePath), { level: 9 }).length)}\n`);
const cores = /^Cpus_allowed_list:\s*(.*)$/m.exec(readFileSync('/proc/self/status', 'utf8'))[1];
const loadAverage = () => loadavg().map((value) => value.toFixed(2)).join(' ');
process.stdout.write(`cores: ${cores} of ${cpus().length}; load average at the start ${loadAverage()}\n`);

const pageFolder = join(folder, 'page');
cpSync(pageDir, pageFolder, { recursive: true });
const page = readFileSync(pagePath, 'latin1');
const floor = page.replace(/<script\b[^>]*>[\s\S]*?<\/script>\n?/g, '');
if (floor === page || /<script/.test(floor)) {
  throw new Error(`${pagePath}: its script could not be taken out for the floor`);
}
writeFileSync(join(pageFolder, 'floor.html'), floor, 'latin1');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Polls in the page until `test` holds; gives its value.
async function until(driver, test, what) {
  for (let tries = 0; tries < 500; tries++) {
    const value = await driver.run(test);
    if (value !== null && value !== undefined) {
      return value;
    }
    await pause(10);
  }
  throw new Error(`${driver.name}: ${what} did not come`);
}

const firstPaint = () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null;
const reading = () => (document.body.dataset.state === 'reading' ? true : null);
// Enter as the browser stamped it, and the frame after the program has
// ended (the report and its drawing in the page).
const watchReport = () => {
  window.benchReport = {};
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') window.benchReport.enter = event.timeStamp;
  }, true);
  new MutationObserver(() => {
    if (document.body.dataset.state === 'done' && window.benchReport.done === undefined) {
      window.benchReport.done = -1;
      requestAnimationFrame(() => { window.benchReport.done = performance.now(); });
    }
  }).observe(document.body, { attributes: true });
};
const reportTime = () => (window.benchReport.done > 0 ? window.benchReport.done - window.benchReport.enter : null);

// One load after about:blank and a pause: its first frame's time; the
// page's then its Enter to the report.
async function load(driver, url, isPage) {
  await driver.goto('about:blank');
  await pause(PAUSE);
  await driver.goto(url);
  const painted = await until(driver, firstPaint, 'the first frame');
  if (!isPage) {
    return { painted };
  }
  await until(driver, reading, 'the prompt');
  await driver.run(watchReport);
  await driver.type(REPLY);
  // Enter as a person presses it, once the typed line is on the screen:
  // the frames of keys typed a moment ago would hold up the report's.
  await pause(PAUSE);
  await driver.press('Enter');
  return { painted, report: await until(driver, reportTime, 'the report') };
}

async function measure(driver, base) {
  const urls = { page: new URL('index.html', base).href, floor: new URL('floor.html', base).href };
  const times = { page: [], floor: [], ratio: [], report: [] };
  for (let pair = -1; pair < pairs; pair++) {
    const order = pair % 2 === 0 ? ['page', 'floor'] : ['floor', 'page'];
    const got = {};
    for (const kind of order) {
      got[kind] = await load(driver, urls[kind], kind === 'page');
    }
    if (pair >= 0) {
      times.page.push(got.page.painted);
      times.floor.push(got.floor.painted);
      times.ratio.push(got.page.painted / got.floor.painted);
      times.report.push(got.page.report);
    }
  }
  return times;
}

for (const name of engines) {
  const driver = await launch(name);
  try {
    await driver.open('about:blank', { width: 1280, height: 800 });
    for (const from of sources) {
      let served = null;
      if (from === 'served') {
        served = await servePage(pageFolder);
      } else if (from !== 'disk') {
        throw new Error(`from ${from}? disk or served`);
      }
      try {
        const times = await measure(driver, served ? served.url : pathToFileURL(pageFolder + '/').href);
        const ratio = median(times.ratio);
        process.stdout.write(`${driver.name} (${driver.version}), ${from}, medians of ${pairs} pairs:\n` +
          `  to the first frame: page ${median(times.page).toFixed(1)} ms, floor ${median(times.floor).toFixed(1)} ms; ` +
          `paired ratio ${ratio.toFixed(2)} (${Math.min(...times.ratio).toFixed(2)} to ` +
          `${Math.max(...times.ratio).toFixed(2)}; goal <= 1.3)\n` +
          `  Enter to the report's frame: ${median(times.report).toFixed(1)} ms ` +
          `(at most ${Math.max(...times.report).toFixed(1)}; goal <= 20)\n`);
      } finally {
        await served?.close();
      }
    }
  } finally {
    await driver.close();
  }
}
process.stdout.write(`load average at the end ${loadAverage()}\n`);
