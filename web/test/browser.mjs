// The page in headless chromium: every transcript case's reply typed at the
// prompt, and the console text (the reply echoed after the prompt, as a
// terminal shows it), the standard-error text and the exit status compared
// with the recorded bytes; the drawing's figures; the layout 390 px wide;
// and, for a hosted page, a second visit with the network off.
//
//   node web/test/browser.mjs --url URL [--screenshot FILE] [--cases DIR]
//
// URL is the hosted page (http://127.0.0.1:PORT/) or the built file
// (file:///.../index.html); the offline visit needs a hosted page. Chromium
// is $CHROMIUM, else `chromium` on PATH. Exit status 0 when everything
// matched.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const sourceDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const options = { cases: join(sourceDir, 'tests', 'transcripts') };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  options[argv[i].replace(/^--/, '')] = argv[i + 1];
}
if (!options.url) {
  process.stderr.write('browser: usage: browser.mjs --url URL [--screenshot FILE] [--cases DIR]\n');
  process.exit(2);
}

// Cases a page cannot show, with the reason; each must still exist, so the
// list cannot outlive its case.
const NOT_RUN = {
  'write-failure': 'its stdout is a full disk (/dev/full); the page\'s console is never full',
  'crlf-reply': 'a CR cannot be typed into a line: Enter and Ctrl-M end it, as a terminal\'s icrnl does',
};

// The one place that knows how the cases are stored: [{name, reply (bytes),
// stdout, stderr, status}], stdout and stderr as text of one character a byte.
function loadCases(dir) {
  const text = (file) => readFileSync(file).toString('latin1');
  return readdirSync(dir)
    .filter((file) => file.endsWith('.in'))
    .sort()
    .map((file) => {
      const base = join(dir, file.slice(0, -3));
      return {
        name: file.slice(0, -3),
        reply: readFileSync(base + '.in'),
        stdout: existsSync(base + '.out') ? text(base + '.out') : null,
        stderr: text(base + '.err'),
        status: Number(text(base + '.status').trim()),
      };
    });
}

function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('chromium was not found on PATH (or in $CHROMIUM): install Debian\'s chromium');
  }
}

// The program's prompt: a terminal shows the typed reply right after it.
const PROMPT = 'Please enter frequency in MHZ. ->  ';

// The reply as a terminal echoes it: control bytes but the tab in caret form.
function echoed(line) {
  return line.replace(/[\x00-\x08\x0a-\x1f\x7f]/g, (c) => '^' + String.fromCharCode(c.charCodeAt(0) ^ 0x40));
}

// The program's text with what was typed echoed after the prompt.
function consoleText(stdout, typed) {
  const at = stdout.indexOf(PROMPT);
  if (at < 0) {
    throw new Error('the recorded stdout has no prompt');
  }
  const end = at + PROMPT.length;
  return stdout.slice(0, end) + typed + stdout.slice(end);
}

async function waitForState(page, states) {
  await page.waitForFunction((wanted) => wanted.includes(document.body.dataset.state), states,
                             { timeout: 10000 });
  return page.evaluate(() => document.body.dataset.state);
}

// Types one character as a terminal's keyboard gives it.
async function typeCharacter(page, character) {
  const code = character.charCodeAt(0);
  if (code === 0x1b) {
    await page.keyboard.press('Escape');
  } else if (code === 0x09) {
    await page.keyboard.press('Tab');
  } else if (code >= 1 && code <= 26) {
    await page.keyboard.press('Control+Key' + String.fromCharCode(code + 0x40));
  } else {
    await page.keyboard.type(character);
  }
}

// Types the reply line by line while the program reads; the end of the
// reply is the end of input (Ctrl-D), as from a file. Gives the echo.
async function typeReply(page, reply) {
  const text = reply.toString('latin1');
  const lines = text.split('\n');
  let echo = '';
  for (let i = 0; i < lines.length; i++) {
    if (await waitForState(page, ['reading', 'done']) === 'done') {
      return echo;
    }
    const last = i === lines.length - 1;
    if (last && lines[i] === '') {
      break;
    }
    for (const character of lines[i]) {
      await typeCharacter(page, character);
    }
    await page.keyboard.press(last ? 'Control+KeyD' : 'Enter');
    echo += echoed(lines[i]) + (last ? '' : '\n');
  }
  // Ctrl-D until the program has had the end of input: on a terminal, a
  // Ctrl-D after text sends the text, the next one the end.
  for (let tries = 0; tries < 2; tries++) {
    if (await waitForState(page, ['reading', 'done']) === 'done') {
      return echo;
    }
    await page.keyboard.press('Control+KeyD');
  }
  await waitForState(page, ['done']);
  return echo;
}

function firstDifference(expected, actual) {
  let i = 0;
  while (i < expected.length && expected[i] === actual[i]) {
    i++;
  }
  const line = expected.slice(0, i).split('\n').length;
  const show = (s) => JSON.stringify(s.slice(Math.max(0, i - 20), i + 20));
  return `differs at line ${line}: expected ${show(expected)}, actual ${show(actual)}`;
}

async function checkCase(page, testCase) {
  const failures = [];
  await waitForState(page, ['reading', 'done']);
  const typed = await typeReply(page, testCase.reply);
  const shown = await page.evaluate(() => ({
    console: document.getElementById('console').textContent,
    stderr: document.getElementById('errors').textContent,
    status: document.body.dataset.status,
    drawn: !document.getElementById('figure').hidden,
    labels: [...document.querySelectorAll('#drawing text')].map((node) => node.textContent).join('|'),
    markup: document.getElementById('console').children.length,
  }));
  const expectedConsole = consoleText(testCase.stdout, typed);
  if (shown.console !== expectedConsole) {
    failures.push('console ' + firstDifference(expectedConsole, shown.console));
  }
  if (shown.stderr !== testCase.stderr) {
    failures.push('stderr ' + firstDifference(testCase.stderr, shown.stderr));
  }
  if (shown.status !== String(testCase.status)) {
    failures.push(`exit status ${shown.status}, expected ${testCase.status}`);
  }
  if (shown.markup !== 0) {
    failures.push(`the console holds ${shown.markup} element(s) after the run, not text alone`);
  }
  // The drawing's labels are the report's own figures, and only a report has one.
  const pole = / : <- vertical pole\. (\S+) ft\. high/.exec(testCase.stdout);
  const radials = /^Length of Radials in feet {2}-> {2}(\S+)$/m.exec(testCase.stdout);
  if (pole && radials) {
    if (!shown.drawn || !shown.labels.includes(pole[1] + ' ft') ||
        !shown.labels.includes('radials ' + radials[1] + ' ft')) {
      failures.push(`drawing: labels "${shown.labels}", expected ${pole[1]} and ${radials[1]}`);
    }
  } else if (shown.drawn) {
    failures.push('drawing shown for a run with no figures');
  }
  return failures;
}

const chromiumPath = findChromium();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  // playwright-core adds --no-sandbox itself when the sandbox is off.
  chromiumSandbox: typeof process.getuid === 'function' && process.getuid() !== 0,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--no-first-run', '--disable-quic'],
});
let failed = 0;
let passed = 0;
const report = (name, failures) => {
  if (failures.length === 0) {
    passed++;
    process.stdout.write(`ok   ${name}\n`);
  } else {
    failed++;
    process.stdout.write(`FAIL ${name}\n${failures.map((f) => '     ' + f + '\n').join('')}`);
  }
};
try {
  const cases = loadCases(options.cases);
  for (const name of Object.keys(NOT_RUN)) {
    if (!cases.some((c) => c.name === name)) {
      report(`not-run list: ${name}`, ['no such case']);
    }
  }
  const context = await browser.newContext({ viewport: { width: 1024, height: 900 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => report('page script', [String(error)]));
  await page.goto(options.url);
  let notRun = 0;
  for (const testCase of cases) {
    if (NOT_RUN[testCase.name]) {
      notRun++;
      process.stdout.write(`not run ${testCase.name}: ${NOT_RUN[testCase.name]}\n`);
      continue;
    }
    report(testCase.name, await checkCase(page, testCase));
    await page.click('#again');
  }
  const typical = cases.find((c) => c.name === 'typical-14.2');

  // A phone: 390 px wide, touch. The keyboard opens where the focus is: the
  // reply's line at the prompt.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                           hasTouch: true, deviceScaleFactor: 3 });
  const phonePage = await phone.newPage();
  await phonePage.goto(options.url);
  await waitForState(phonePage, ['reading']);
  const focused = await phonePage.evaluate(() => document.activeElement?.getAttribute('aria-label'));
  const phoneFailures = focused === 'reply' ? [] : [`the focus is on ${focused}, not the reply`];
  phoneFailures.push(...await checkCase(phonePage, typical));
  // A mobile browser zooms out to fit a page that is too wide, which widens
  // the window as the page sees it: both are held to the phone's 390 px.
  const widths = await phonePage.evaluate(() => ({
    page: document.documentElement.scrollWidth, window: window.innerWidth }));
  if (widths.page > 390 || widths.window > 390) {
    phoneFailures.push(`the page is ${widths.page} px wide, the window ${widths.window} px, on a 390 px phone`);
  }
  report('phone 390 px', phoneFailures);
  if (options.screenshot) {
    await phonePage.screenshot({ path: options.screenshot, fullPage: true });
    process.stdout.write(`screenshot of a finished run: ${options.screenshot}\n`);
  }

  // Hosted: once to install the service worker, then with the network off.
  if (options.url.startsWith('http')) {
    const offline = await browser.newContext();
    const offlinePage = await offline.newPage();
    await offlinePage.goto(options.url);
    try {
      const installed = await offlinePage.evaluate(() => Promise.race([
        navigator.serviceWorker.ready.then(() => true),
        new Promise((resolve) => setTimeout(() => resolve(false), 10000))]));
      if (!installed) {
        throw new Error('no service worker was installed within 10 s');
      }
      await offline.setOffline(true);
      await offlinePage.reload();
      const controlled = await offlinePage.evaluate(() => navigator.serviceWorker.controller !== null);
      const failures = controlled ? [] : ['the second visit was not served by the service worker'];
      failures.push(...await checkCase(offlinePage, typical));
      report('offline second visit', failures);
    } catch (error) {
      report('offline second visit', [String(error).split('\n')[0]]);
    }
  } else {
    process.stdout.write('not run offline second visit: a page opened from disk has no service worker\n');
  }
  process.stdout.write(`browser: ${passed} passed, ${failed} failed, ${notRun} case(s) not run, ` +
                       `in ${chromiumPath} (${browser.version()}) at ${options.url}\n`);
} finally {
  await browser.close();
}
process.exit(failed === 0 ? 0 : 1);
