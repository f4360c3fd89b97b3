// What every part of the browser test shares: the sizes it opens the page
// at, the tally of checks, and one transcript case typed at the page and
// compared with its recorded run.
import { readFileSync } from 'node:fs';
import { firstDifference } from '../cases.mjs';
import { violationFailures } from './policy.mjs';

export const STATE_TIMEOUT = 10000;
export const DESKTOP = { width: 1280, height: 800 };
export const PHONE = { width: 390, height: 844, phone: true };

// The program's prompt: a terminal shows the typed reply right after it.
export const PROMPT = 'Please enter frequency in MHZ. ->  ';

// Each check's result, under the engine's name.
export const tally = { passed: 0, failed: 0, engine: '' };
export function report(name, failures) {
  if (failures.length === 0) {
    tally.passed++;
    process.stdout.write(`ok   ${tally.engine}: ${name}\n`);
  } else {
    tally.failed++;
    process.stdout.write(`FAIL ${tally.engine}: ${name}\n${failures.map((f) => `     ${f}\n`).join('')}`);
  }
}

// A check that this engine's driver cannot make, and why.
export function notRun(what) {
  process.stdout.write(`not run ${tally.engine}: ${what}\n`);
}

// Why a case cannot be typed at the page, or null: a CR cannot be typed
// into a line (Enter and Ctrl-M end it, as a terminal's icrnl does), and the
// console is never a full disk.
export function untypeable(testCase) {
  if (testCase.reply.includes(0x0d)) {
    return 'its reply holds a CR';
  }
  if (testCase.stdout === null) {
    return `its stdout goes to ${testCase.stdout_target}`;
  }
  return null;
}

// Waits in the page until its state is one of `states` (or it failed).
export async function waitForState(driver, states) {
  const state = await driver.run(([wanted, timeout]) => new Promise((resolveState) => {
    const settled = () => {
      const now = document.body.dataset.state;
      return wanted.includes(now) || now === 'failed' ? now : null;
    };
    if (settled()) {
      resolveState(settled());
      return;
    }
    const observer = new MutationObserver(() => {
      if (settled()) {
        observer.disconnect();
        resolveState(settled());
      }
    });
    observer.observe(document.body, { attributes: true });
    setTimeout(() => {
      observer.disconnect();
      resolveState(document.body.dataset.state);
    }, timeout);
  }), [states, STATE_TIMEOUT]);
  if (!states.includes(state)) {
    const error = await driver.run(() => document.body.dataset.pageError || document.getElementById('status')?.textContent);
    throw new Error(`the page is "${state}", not ${states.join(' or ')}${error ? `: ${error}` : ''}`);
  }
  return state;
}

// One line as a terminal's keyboard types it: printable runs as they are,
// Escape, and Ctrl with a letter for the other control bytes (Ctrl-I a tab).
export async function typeLine(driver, line) {
  for (const run of line.match(/[\x00-\x1f\x7f]|[^\x00-\x1f\x7f]+/g) || []) {
    const code = run.charCodeAt(0);
    if (code === 0x1b) {
      await driver.press('Escape');
    } else if (code >= 1 && code <= 26) {
      await driver.press(String.fromCharCode(code + 0x60), { ctrl: true });
    } else {
      await driver.type(run);
    }
  }
}

// Types the reply line by line while the program reads; the end of the
// reply is the end of input (Ctrl-D), as from a file. Gives the echo.
export async function typeReply(driver, reply) {
  const lines = reply.toString('latin1').split('\n');
  let echo = '';
  for (let i = 0; i < lines.length; i++) {
    if (await waitForState(driver, ['reading', 'done']) === 'done') {
      return echo;
    }
    const last = i === lines.length - 1;
    if (last && lines[i] === '') {
      break;
    }
    // The echo as the page itself makes it.
    const echoLine = await driver.run((line) => echoText(line), lines[i]);
    await typeLine(driver, lines[i]);
    if (last) {
      await driver.press('d', { ctrl: true });
    } else {
      await driver.press('Enter');
    }
    echo += echoLine + (last ? '' : '\n');
  }
  // Ctrl-D until the program has had the end of input: on a terminal, a
  // Ctrl-D after text sends the text, the next one the end.
  for (let tries = 0; tries < 2; tries++) {
    if (await waitForState(driver, ['reading', 'done']) === 'done') {
      return echo;
    }
    await driver.press('d', { ctrl: true });
  }
  await waitForState(driver, ['done']);
  return echo;
}

// The manual's text as a reader sees it, for the status's words: the page
// must give each status the manual's own meaning.
const MANUAL = readFileSync(new URL('../../../man/quarterwave.1.in', import.meta.url), 'utf8')
  .replace(/\\-/g, '-').replace(/\s+/g, ' ');

export const shownRun = () => ({
  console: document.getElementById('console').textContent,
  stderr: document.getElementById('errors').textContent,
  status: document.body.dataset.status,
  statusLines: [...document.querySelectorAll('#status span')].map((node) => node.textContent),
  drawn: !document.getElementById('figure').hidden,
  labels: [...document.querySelectorAll('#drawing text')].map((node) => node.textContent).join('|'),
  leftInConsole: [...document.querySelectorAll('#console *')].map((node) => node.localName).join(' '),
  drawingImages: document.querySelectorAll('#console span[role="img"]').length,
  pageError: document.body.dataset.pageError || null,
});

// One case typed at the prompt and what the page shows compared with the
// recorded run.
export async function checkCase(driver, testCase) {
  const failures = [];
  await waitForState(driver, ['reading', 'done']);
  const typed = await typeReply(driver, testCase.reply);
  const shown = await driver.run(shownRun);
  const at = testCase.stdout.indexOf(PROMPT) + PROMPT.length;
  const expectedConsole = testCase.stdout.slice(0, at) + typed + testCase.stdout.slice(at);
  if (shown.console !== expectedConsole) {
    failures.push('console ' + firstDifference(expectedConsole, shown.console));
  }
  if (shown.stderr !== testCase.stderr) {
    failures.push('stderr ' + firstDifference(testCase.stderr, shown.stderr));
  }
  if (shown.status !== String(testCase.status)) {
    failures.push(`exit status ${shown.status}, expected ${testCase.status}`);
  }
  // The status in words: the manual's meaning beside it, and after a
  // failed run the page's own line naming Run again.
  const [statusLine, ...more] = shown.statusLines;
  const said = `exit status ${testCase.status}. `;
  if (!statusLine?.startsWith(said) || !MANUAL.includes(` ${statusLine.slice(said.length)} `)) {
    failures.push(`the status reads ${JSON.stringify(statusLine)}: not "${said}" and the manual's meaning`);
  }
  const nextLines = testCase.status === 0 ? 0 : 1;
  if (more.length !== nextLines || !more.every((line) => /\bRun again\b/.test(line))) {
    failures.push(`after the status: ${JSON.stringify(more)}, expected ${nextLines} line naming Run again`);
  }
  if (shown.pageError) {
    failures.push(`the page failed: ${shown.pageError}`);
  }
  // The drawing's labels are the report's own figures, and only a report
  // has one; its text drawing in the console is then one labelled image.
  const pole = / : <- vertical pole\. (\S+) ft\. high/.exec(testCase.stdout);
  const radials = /^Length of Radials in feet {2}-> {2}(\S+)$/m.exec(testCase.stdout);
  const report = pole && radials;
  if (report && (!shown.drawn || !shown.labels.includes(pole[1] + ' ft') ||
                 !shown.labels.includes('radials ' + radials[1] + ' ft'))) {
    failures.push(`drawing: labels "${shown.labels}", expected ${pole[1]} and ${radials[1]}`);
  }
  if (!report && shown.drawn) {
    failures.push('drawing shown for a run with no figures');
  }
  failures.push(...await violationFailures(driver));
  if (shown.leftInConsole !== (report ? 'span' : '') || shown.drawingImages !== (report ? 1 : 0)) {
    failures.push(`the console holds "${shown.leftInConsole}" after the run, expected ${report ? 'the text drawing as one image' : 'text alone'}`);
  }
  return failures;
}

export async function focusedId(driver) {
  return driver.run(() => document.activeElement?.id || document.activeElement?.localName || null);
}

// Run again from the keyboard: Tab from the result, then Enter.
export async function runAgain(driver) {
  if (await focusedId(driver) !== 'again') {
    await driver.press('Tab');
  }
  await driver.press('Enter');
}

