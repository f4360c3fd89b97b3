// The transcript cases at the page: every case that can be typed, one after
// another on one page (Run again by the keyboard: Tab, then Enter), its
// console text (the reply echoed after the prompt, as a terminal shows
// it), standard error, exit status and drawing compared with the recorded
// run; the first output the build recorded, confirmed or replaced by the
// program's own; keys typed while the program starts; the drawing's
// lengths in metres; a pasted megabyte; a changed program refused.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { firstDifference } from '../cases.mjs';
import { checkCase, DESKTOP, notRun, PROMPT, report, runAgain, shownRun, typeLine, untypeable,
         waitForState } from './common.mjs';
import { violationFailures } from './policy.mjs';

// Every case that can be typed, on the page open now; after(testCase)
// gives the failures of what is checked after that case's run, before Run
// again.
export async function checkEveryCase(driver, cases, after) {
  for (const testCase of cases) {
    if (untypeable(testCase)) {
      notRun(`${testCase.name}, ${untypeable(testCase)}`);
      continue;
    }
    const failures = await checkCase(driver, testCase);
    failures.push(...await after(testCase));
    report(testCase.name, failures);
    await runAgain(driver);
  }
}

// A pasted megabyte: spaces, then the typical reply's number.
const PASTE_BYTES = 1 << 20;
const PASTE_WITHIN_MS = 1500;

// The page's own conversion of a float length in feet to metres: exact on
// its binary value, a half to the even centimetre (6.25 ft is 1.905 m; in
// doubles 6.25 * 0.3048 rounds to 1.91 and 18.75 * 0.3048 to 5.71), no
// metres for a value that is no number. The floats, written as the text of
// their exact values' shortest doubles, are the program's radials and height
// at 14.2 MHz, the float nearest 1e30, the smallest subnormal, the signed
// zeros.
const METRES = [
  ['8.239437103271484', '2.51'], ['16.47887420654297', '5.02'], ['130', '39.62'], ['-32.5', '-9.91'],
  ['6.25', '1.90'], ['18.75', '5.72'], ['0', '0.00'], ['-0', '-0.00'], ['1.401298464324817e-45', '0.00'],
  ['1.0000000150474662e+30', '304800004586467703818414763016.19'], ['Infinity', null], ['NaN', null],
];
// The drawing at the page, each reply typed: the height and the radials in
// metres of the lengths the program computed, where the report's rounded
// feet would give 2.50, 4.94 and 10.18 m for the radials.
const DRAWN_METRES = [['14.2', '5.02', '2.51'], ['7.2', '9.91', '4.95'], ['3.5', '20.38', '10.19']];

export async function checkMetres(driver) {
  const got = await driver.run((feet) => feet.map((figure) => metres(Number(figure))), METRES.map(([feet]) => feet));
  const failures = METRES.flatMap(([feet, expected], i) => (got[i] === expected ? [] :
    [`${feet} ft gave ${got[i]} m, expected ${expected}`]));
  for (const [reply, height, radials] of DRAWN_METRES) {
    await waitForState(driver, ['reading']);
    await typeLine(driver, reply);
    await driver.press('Enter');
    await waitForState(driver, ['done']);
    const labels = await driver.run(() => [...document.querySelectorAll('#drawing text')].map((node) => node.textContent));
    if (!labels.includes(`${height} m`) || !labels.includes(`${radials} m`)) {
      failures.push(`${reply} MHz drawn with "${labels.join('|')}", expected ${height} m and ${radials} m`);
    }
    await runAgain(driver);
  }
  return failures;
}

// A megabyte pasted into the reply field (spaces, then the typical reply):
// the report in the page, drawn, within PASTE_WITHIN_MS of the Enter; the
// echo folded to a note of the reply's length, so that the console does not
// hold the megabyte; the report itself the typical run's. WebKit's field
// holds 524,288 characters at most: there the paste is that long.
export async function checkLongPaste(driver, typical) {
  const failures = [];
  await waitForState(driver, ['reading']);
  const number = typical.reply.toString('latin1').trim();
  const pasted = await driver.run(([bytes, text]) => {
    const field = document.querySelector('#console input');
    field.value = ' '.repeat(bytes - text.length) + text;
    if (field.value.length < bytes) {
      field.value = ' '.repeat(field.value.length - text.length) + text;
    }
    window.pasteTimes = {};
    document.addEventListener('keydown', () => { window.pasteTimes.enter = performance.now(); },
                              { capture: true, once: true });
    new MutationObserver((changes, observer) => {
      if (document.body.dataset.state === 'done') {
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => { window.pasteTimes.shown = performance.now(); }));
      }
    }).observe(document.body, { attributes: true });
    return field.value.length;
  }, [PASTE_BYTES, number]);
  await driver.press('Enter');
  await waitForState(driver, ['done']);
  let times = {};
  for (let tries = 0; tries < 100 && times.shown === undefined; tries++) {
    times = await driver.run(() => window.pasteTimes);
    await new Promise((done) => setTimeout(done, 20));
  }
  const took = times.shown - times.enter;
  if (!(took <= PASTE_WITHIN_MS)) {
    failures.push(`the report took ${took} ms from Enter, more than ${PASTE_WITHIN_MS}`);
  }
  const shown = await driver.run(shownRun);
  const at = typical.stdout.indexOf(PROMPT) + PROMPT.length;
  const report = typical.stdout.slice(at);
  // The echo's end, its line end, then what the program wrote.
  const expectedEnd = number + '\n' + report;
  if (!shown.console.endsWith(expectedEnd)) {
    failures.push('the console after the paste ' +
                  firstDifference(expectedEnd, shown.console.slice(-expectedEnd.length)));
  }
  if (shown.console.length > 10000 || !shown.console.includes(String(pasted))) {
    failures.push(`the console holds ${shown.console.length} characters after the paste, ` +
                  `its length ${shown.console.includes(String(pasted)) ? '' : 'not '}said`);
  }
  if (shown.status !== '0' || !shown.drawn) {
    failures.push(`exit status ${shown.status}, drawn: ${shown.drawn}`);
  }
  failures.push(...await violationFailures(driver));
  return { failures, took, pasted };
}

// The page opens with the program's first output as the build recorded it;
// the program's own bytes confirm it, or replace it where they differ: the
// built page's text is confirmed, and a copy whose text was changed, cut
// short or lengthened shows the program's bytes, then runs as the page does.
const FIRST_OUTPUT = /(<pre id="console"[^>]*>)([^<]*)(<input)/;
const changedFirstOutputs = [
  ['a word changed', (text) => text.replace('QUARTER', 'HALF')],
  ['cut short', (text) => text.slice(0, -8)],
  ['lengthened', (text) => text + 'and more: '],
];

export async function checkFirstOutput(driver, pageDir, typical) {
  const intro = typical.stdout.slice(0, typical.stdout.indexOf(PROMPT) + PROMPT.length);
  const shownFirst = () => ({
    firstOutput: document.body.dataset.firstOutput,
    console: document.getElementById('console').textContent,
    last: document.getElementById('console').lastChild.localName,
  });
  const built = await driver.run(shownFirst);
  report('the first output in the built page: the program\'s own', built.firstOutput === 'confirmed' ? [] :
    [`the page's first output was ${built.firstOutput}, not confirmed`]);

  const html = readFileSync(join(pageDir, 'index.html'), 'latin1');
  const folder = mkdtempSync(join(tmpdir(), 'quarterwave-first-output-'));
  try {
    for (const [name, change] of changedFirstOutputs) {
      const path = join(folder, `${name.replace(/\W/g, '-')}.html`);
      writeFileSync(path, html.replace(FIRST_OUTPUT, (all, pre, text, input) => pre + change(text) + input), 'latin1');
      await driver.open(pathToFileURL(path).href, DESKTOP);
      await waitForState(driver, ['reading']);
      const shown = await driver.run(shownFirst);
      const failures = [];
      if (shown.firstOutput !== 'replaced' || shown.console !== intro || shown.last !== 'input') {
        failures.push(`first output ${shown.firstOutput}, console ${firstDifference(intro, shown.console)}, ` +
                      `then ${shown.last}`);
      }
      failures.push(...await checkCase(driver, typical));
      report(`the first output ${name} in the page: the program's bytes shown instead`, failures);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The page runs its program's text only with the bytes its build hashed: a
// copy whose program differs by one character is refused, and says so,
// with the first output and the field still there.
export async function checkProgramIntegrity(driver, pageDir) {
  const html = readFileSync(join(pageDir, 'index.html'), 'latin1');
  const program = /(<script type="text\/plain" id="program">[\s\S]*?)"use strict";/;
  const folder = mkdtempSync(join(tmpdir(), 'quarterwave-integrity-'));
  try {
    const path = join(folder, 'index.html');
    writeFileSync(path, html.replace(program, (all, start) => `${start}'use strict';`), 'latin1');
    await driver.open(pathToFileURL(path).href, DESKTOP);
    const failures = [];
    try {
      await waitForState(driver, ['failed']);
    } catch (error) {
      failures.push(String(error.message));
    }
    const shown = await driver.run(() => ({
      error: document.body.dataset.pageError,
      prompt: document.getElementById('console').textContent.includes('Please enter frequency'),
      field: document.querySelector('#console input') !== null,
    }));
    if (!/program could not be loaded/.test(shown.error) || !shown.prompt || !shown.field) {
      failures.push(`a changed program: page error ${shown.error}, prompt shown ${shown.prompt}, field ${shown.field}`);
    }
    return failures;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// Keys typed while the program starts are kept for its first read: the
// page's start (after its first paint, or a frame, or a moment) is held while
// the keys are typed, then let go.
const HOLD_START = `(() => {
  const held = [];
  const hold = (object, name) => {
    const original = object[name];
    object[name] = function (...args) { held.push(() => original.apply(this, args)); };
    return () => { object[name] = original; };
  };
  const restore = [hold(window, 'setTimeout'), hold(window, 'requestAnimationFrame'),
                   hold(PerformanceObserver.prototype, 'observe')];
  window.releaseStart = () => {
    restore.forEach((undo) => undo());
    held.splice(0).forEach((call) => call());
  };
})();`;
const typedEarly = [
  ['the whole line and Enter', '14.2\n', ''],
  ['a part of the line, the rest after', '14', '.2\n'],
];

export async function checkEarlyKeys(driver, fileUrl, typical) {
  if (!driver.runsBefore) {
    notRun('keys typed before the program reads (its driver runs no script before the page\'s own, ' +
           'which holding its start needs)');
    return;
  }
  const at = typical.stdout.indexOf(PROMPT) + PROMPT.length;
  for (const [name, before, after] of typedEarly) {
    await driver.open(fileUrl, { ...DESKTOP, before: HOLD_START });
    const failures = [];
    await driver.run(() => document.querySelector('#console input').focus());
    for (const line of before.split(/(\n)/).filter(Boolean)) {
      await (line === '\n' ? driver.press('Enter') : driver.type(line));
    }
    const state = await driver.run(() => document.body.dataset.state);
    if (state !== 'starting') {
      failures.push(`the page was "${state}" while the keys were typed, not starting`);
    }
    await driver.run(() => window.releaseStart());
    try {
      if (after !== '') {
        await waitForState(driver, ['reading']);
        await typeLine(driver, after.slice(0, -1));
        await driver.press('Enter');
      }
      await waitForState(driver, ['done']);
    } catch (error) {
      failures.push(String(error.message));
    }
    const shown = await driver.run(shownRun);
    const echo = await driver.run((line) => echoText(line), typical.reply.toString('latin1').trimEnd());
    const expected = typical.stdout.slice(0, at) + echo + '\n' + typical.stdout.slice(at);
    if (shown.console !== expected || shown.status !== String(typical.status)) {
      failures.push(`exit status ${shown.status}, console ${firstDifference(expected, shown.console)}`);
    }
    report(`typed before the program reads: ${name}`, failures);
  }
}

