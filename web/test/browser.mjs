// The built page in each browser engine, one launch an engine:
//
// - opened from disk, 1280 x 800: every transcript case that can be typed,
//   one after another on one page (Run again by the keyboard: Tab, then
//   Enter), its console text (the reply echoed after the prompt, as a
//   terminal shows it), standard error, exit status and drawing compared
//   with the recorded run; axe-core and the engine's accessibility tree at
//   the prompt, after a report and after a failed run; Tab and Shift-Tab;
//   extra Enters after a run change nothing; the error line right below the
//   output, all in view; the drawing's lengths in metres; a pasted megabyte
//   reported within 1.5 s; printed, the report and the drawing alone;
// - 390 px wide: the text's and the field's sizes, no sideways scroll, the
//   controls' height, tab stops, the same text size as on the desktop (so
//   zoom enlarges it), lines wrapped at spaces with their continuations
//   set in, the result scrolled into view after a report and after a failed
//   run, End input withdrawn;
// - hosted on 127.0.0.1: a refused service worker caught (a host that sends
//   no headers); then with the headers of web/headers: the worker installed
//   beside another page's cache; a second visit with the server stopped;
//   with --changed-page, the changed build served at the next visit, the
//   old cache gone and the other page's kept.
//
// Everywhere, a securitypolicyviolation the page hears, or a report of one
// that the server gets, fails the check it happens in.
//
//   node web/test/browser.mjs --page DIR --cases tests/transcripts/cases.jsonl
//        [--engines chromium,firefox,webkit] [--changed-page DIR] [--screenshots DIR]
//
// DIR is the built page's folder. WebKit needs a display: run under
// xvfb-run -a.
// Exit status 0 when everything matched.
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { caseWithRole, firstDifference, loadCases, parseOptions } from './cases.mjs';
import { launch } from './engines.mjs';
import { servePage } from './serve.mjs';

const options = parseOptions(process.argv.slice(2),
  'browser: usage: browser.mjs --page DIR --cases TRANSCRIPTS.json [--engines chromium,firefox,webkit] ' +
  '[--changed-page DIR] [--screenshots DIR]\n', ['page', 'cases']);
const pageDir = resolve(options.page);
const engines = (options.engines || 'chromium,firefox,webkit').split(',');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const STATE_TIMEOUT = 10000;
const DESKTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844, phone: true };
// A pasted megabyte: spaces, then the typical reply's number.
const PASTE_BYTES = 1 << 20;
const PASTE_WITHIN_MS = 1500;

// The program's prompt: a terminal shows the typed reply right after it.
const PROMPT = 'Please enter frequency in MHZ. ->  ';

let failed = 0;
let passed = 0;
let engineName = '';
function report(name, failures) {
  if (failures.length === 0) {
    passed++;
    process.stdout.write(`ok   ${engineName}: ${name}\n`);
  } else {
    failed++;
    process.stdout.write(`FAIL ${engineName}: ${name}\n${failures.map((f) => `     ${f}\n`).join('')}`);
  }
}

// Why a case cannot be typed at the page, or null: a CR cannot be typed
// into a line (Enter and Ctrl-M end it, as a terminal's icrnl does), and the
// console is never a full disk.
function untypeable(testCase) {
  if (testCase.reply.includes(0x0d)) {
    return 'its reply holds a CR';
  }
  if (testCase.stdout === null) {
    return `its stdout goes to ${testCase.stdout_target}`;
  }
  return null;
}

// The reply as a terminal echoes it: control bytes but the tab in caret form.
function echoed(line) {
  return line.replace(/[\x00-\x08\x0a-\x1f\x7f]/g, (c) => '^' + String.fromCharCode(c.charCodeAt(0) ^ 0x40));
}

// Waits in the page until its state is one of `states` (or it failed).
async function waitForState(driver, states) {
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
    const error = await driver.run(() => document.body.dataset.pageError || document.getElementById('status').textContent);
    throw new Error(`the page is "${state}", not ${states.join(' or ')}${error ? `: ${error}` : ''}`);
  }
  return state;
}

// One line as a terminal's keyboard types it: printable runs as they are,
// Escape, and Ctrl with a letter for the other control bytes (Ctrl-I a tab).
async function typeLine(driver, line) {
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
async function typeReply(driver, reply) {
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
    await typeLine(driver, lines[i]);
    if (last) {
      await driver.press('d', { ctrl: true });
    } else {
      await driver.press('Enter');
    }
    echo += echoed(lines[i]) + (last ? '' : '\n');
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

const shownRun = () => ({
  console: document.getElementById('console').textContent,
  stderr: document.getElementById('errors').textContent,
  status: document.body.dataset.status,
  drawn: !document.getElementById('figure').hidden,
  labels: [...document.querySelectorAll('#drawing text')].map((node) => node.textContent).join('|'),
  leftInConsole: [...document.querySelectorAll('#console *')].map((node) => node.localName).join(' '),
  drawingImages: document.querySelectorAll('#console span[role="img"]').length,
  pageError: document.body.dataset.pageError || null,
});

// One case typed at the prompt and what the page shows compared with the
// recorded run.
async function checkCase(driver, testCase) {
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

// The policy violations the page heard since the last look.
async function violationFailures(driver) {
  const seen = await driver.violations();
  if (seen === null) {
    return ['no listener for policy violations in the page'];
  }
  return seen.map((violation) => `policy violation: ${violation}`);
}

async function axeViolations(driver) {
  const injected = await driver.run(() => typeof window.axe === 'object');
  if (!injected) {
    // As the driver's own script: the page's policy lets no text be run.
    await driver.runScript(axeSource);
  }
  // Every rule, best practices included.
  const violations = await driver.run(() => window.axe.run(document, { resultTypes: ['violations'] })
    .then((results) => results.violations.map((v) => `${v.id} (${v.impact}): ` +
      v.nodes.map((node) => node.target.join(' ')).join(', '))));
  return violations.map((v) => `axe: ${v}`);
}

async function focusedId(driver) {
  return driver.run(() => document.activeElement?.id || document.activeElement?.localName || null);
}

// At the prompt: axe, the field named by the prompt's text in the
// accessibility tree, and Tab and Shift-Tab moving the focus away and back.
async function checkPrompt(driver) {
  await waitForState(driver, ['reading']);
  const failures = await axeViolations(driver);
  const promptName = PROMPT.trim();
  const field = await driver.accessibleAs('#console input', 'textbox', promptName);
  if (field) {
    failures.push(`the reply field: ${field}`);
  }
  await driver.run(() => document.querySelector('#console input').focus());
  await driver.press('Tab');
  const afterTab = await focusedId(driver);
  await driver.press('Tab', { shift: true });
  const afterShiftTab = await driver.run(() => document.activeElement?.matches('#console input'));
  if (afterTab !== 'end' || !afterShiftTab) {
    failures.push(`Tab moved the focus to ${afterTab}, Shift-Tab back to the field: ${afterShiftTab}`);
  }
  return failures;
}

// After a report: axe, the text drawing as one image named by the caption,
// the exit status where it is announced.
async function checkReportAccessibility(driver) {
  const failures = await axeViolations(driver);
  const captionText = await driver.run(() => document.getElementById('caption').textContent);
  const image = await driver.accessibleAs('#console span[role="img"]', 'img', captionText);
  if (image) {
    failures.push(`the text drawing: ${image}`);
  }
  const status = await driver.accessibleAs('#status', 'status');
  if (status) {
    failures.push(`the exit status: ${status}`);
  }
  return failures;
}

// After a failed run: axe, and the error line right below what was written
// before it, with the start of the output still in view.
async function checkFailedRun(driver) {
  const failures = await axeViolations(driver);
  const layout = await driver.run(() => {
    const output = document.getElementById('console').getBoundingClientRect();
    const errors = document.getElementById('errors').getBoundingClientRect();
    return { gap: errors.top - output.bottom, outputTop: output.top, errorsBottom: errors.bottom,
             height: innerHeight, focused: document.activeElement?.id };
  });
  if (Math.abs(layout.gap) > 1) {
    failures.push(`the error line is ${layout.gap} px below the output, not right after it`);
  }
  if (layout.outputTop < 0 || layout.errorsBottom > layout.height) {
    failures.push(`the output starts at ${layout.outputTop} px and the error line ends at ` +
                  `${layout.errorsBottom} px of a ${layout.height} px window`);
  }
  if (layout.focused !== 'status') {
    failures.push(`the focus is on ${layout.focused}, not the exit status`);
  }
  return failures;
}

// After a run, more Enters (a second press, then one held, its repeats
// seen as such) leave the report and the drawing as they are; Tab then
// reaches Run again.
async function checkExtraEnters(driver) {
  const failures = [];
  const before = await driver.run(shownRun);
  await driver.run(() => {
    window.enterRepeats = 0;
    document.addEventListener('keydown', (event) => { window.enterRepeats += event.repeat ? 1 : 0; }, true);
  });
  await driver.press('Enter');
  if (driver.hold) {
    await driver.hold('Enter', 3);
  }
  const after = await driver.run(shownRun);
  const [state, repeats] = await driver.run(() => [document.body.dataset.state, window.enterRepeats]);
  if (JSON.stringify(after) !== JSON.stringify(before) || state !== 'done') {
    failures.push(`more Enters after the run left the page "${state}"` +
                  (after.console === before.console ? '' : `, its console ${firstDifference(before.console, after.console)}`));
  }
  if (driver.hold && repeats === 0) {
    failures.push('the held Enter gave no keydown marked as a repeat');
  }
  await driver.press('Tab');
  const focused = await focusedId(driver);
  if (focused !== 'again') {
    failures.push(`Tab after the run went to ${focused}, not Run again`);
  }
  return failures;
}

// Run again from the keyboard: Tab from the result, then Enter.
async function runAgain(driver) {
  if (await focusedId(driver) !== 'again') {
    await driver.press('Tab');
  }
  await driver.press('Enter');
}

// The page's own conversion of a shown length in feet to metres: exact on
// its digits, a half to the even centimetre (6.25 ft is 1.905 m; in floats
// 6.25 * 0.3048 rounds to 1.91 and 18.75 * 0.3048 to 5.71), no metres for
// a figure that is no number.
const METRES = [
  ['8.2', '2.50'], ['16.48', '5.02'], ['130.00', '39.62'], ['0.8', '0.24'], ['-32.50', '-9.91'],
  ['6.25', '1.90'], ['18.75', '5.72'], ['0.0', '0.00'], ['-0.0', '-0.00'], ['0.01', '0.00'],
  ['1000000000000000000000000000000.0', '304800000000000000000000000000.00'], ['+INF', null],
];
async function checkMetres(driver) {
  const got = await driver.run((feet) => feet.map((figure) => metres(figure)), METRES.map(([feet]) => feet));
  return METRES.flatMap(([feet, expected], i) => (got[i] === expected ? [] :
    [`${feet} ft gave ${got[i]} m, expected ${expected}`]));
}

// A megabyte pasted into the reply field (spaces, then the typical reply):
// the report in the page, drawn, within PASTE_WITHIN_MS of the Enter; the
// echo folded to a note of the reply's length, so that the console does not
// hold the megabyte; the report itself the typical run's. WebKit's field
// holds 524,288 characters at most: there the paste is that long.
async function checkLongPaste(driver, typical) {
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

// Printed (where the driver can show the print media): the report and the
// drawing, dark on white; no control.
async function checkPrint(driver) {
  const failures = [];
  const printed = await driver.run(() => {
    const shows = (selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    };
    return { console: shows('#console'), figure: shows('#figure'), status: shows('#status'),
             controls: shows('.controls'), background: getComputedStyle(document.body).backgroundColor,
             text: getComputedStyle(document.querySelector('.screen')).color };
  });
  if (!printed.console || !printed.figure || !printed.status || printed.controls) {
    failures.push(`printed: the report ${printed.console}, the drawing ${printed.figure}, the status ` +
                  `${printed.status}, the controls ${printed.controls}`);
  }
  if (printed.background !== 'rgb(255, 255, 255)' || printed.text !== 'rgb(0, 0, 0)') {
    failures.push(`printed: text ${printed.text} on ${printed.background}, not black on white`);
  }
  return failures;
}

// Sizes as a phone shows them, in CSS px.
const measure = () => {
  const consoleText = document.getElementById('console');
  const field = document.querySelector('#console input');
  const fieldStyle = field ? getComputedStyle(field) : null;
  const sizes = {
    text: parseFloat(getComputedStyle(consoleText).fontSize),
    field: fieldStyle ? parseFloat(fieldStyle.fontSize) : null,
    fieldEdge: fieldStyle ? parseFloat(fieldStyle.borderBottomWidth) : null,
    page: document.documentElement.scrollWidth,
    window: innerWidth,
    cutOff: consoleText.scrollWidth - consoleText.clientWidth,
    buttons: [...document.querySelectorAll('.controls > :not([hidden])')]
      .map((control) => control.getBoundingClientRect().height),
    tabColumn: null,
  };
  // The first line of the text drawing, eight spaces, a tab, a space and a
  // colon: the colon stands 17 columns from the line's start.
  const image = consoleText.querySelector('span[role="img"]');
  if (image) {
    const text = image.firstChild;
    const x = (offset) => {
      const range = document.createRange();
      range.setStart(text, offset);
      range.setEnd(text, offset + 1);
      return range.getBoundingClientRect().left;
    };
    sizes.tabColumn = (x(10) - x(0)) / ((x(8) - x(0)) / 8);
  }
  return sizes;
};

// After a run: from the report's first figure (or the error line) down to
// Run again in the window, the focus on the exit status, End input
// withdrawn; a drawing below the console said to be there.
async function resultInView(driver) {
  const seen = await driver.run(() => {
    const consoleText = document.getElementById('console');
    const text = consoleText.textContent;
    const at = text.indexOf('Design frequency');
    let top = document.getElementById('errors').getBoundingClientRect().top;
    if (at >= 0) {
      // The text node and offset that hold it.
      const walker = document.createTreeWalker(consoleText, NodeFilter.SHOW_TEXT);
      let before = 0;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (at < before + node.data.length) {
          const range = document.createRange();
          range.setStart(node, at - before);
          range.setEnd(node, at - before + 1);
          top = range.getBoundingClientRect().top;
          break;
        }
        before += node.data.length;
      }
    }
    const figure = document.getElementById('figure');
    const link = document.getElementById('to-drawing');
    return { top, bottom: document.getElementById('again').getBoundingClientRect().bottom, height: innerHeight,
             focused: document.activeElement?.id, endDisabled: document.getElementById('end').disabled,
             figureBelow: !figure.hidden && figure.getBoundingClientRect().top >= innerHeight,
             link: link !== null && !link.hidden && link.getBoundingClientRect().height >= 44 };
  });
  const failures = [];
  if (seen.top < 0 || seen.bottom > seen.height) {
    failures.push(`the result runs from ${seen.top} px to Run again's end at ${seen.bottom} px, ` +
                  `in a ${seen.height} px window`);
  }
  if (seen.focused !== 'status' || !seen.endDisabled) {
    failures.push(`the focus is on ${seen.focused}; End input is ${seen.endDisabled ? '' : 'not '}withdrawn`);
  }
  if (seen.figureBelow && !seen.link) {
    failures.push('the drawing is below the window and no link of 44 px says so');
  }
  return failures;
}

// Lines wrapped at spaces: no word that fits a line broken across two, and
// each continuation two columns in from its line's start.
const wrapping = () => {
  const consoleText = document.getElementById('console');
  const lineWidth = consoleText.clientWidth;
  const faults = [];
  const measureColumn = document.createRange();
  measureColumn.setStart(consoleText.firstChild, 0);
  measureColumn.setEnd(consoleText.firstChild, 1);
  const column = measureColumn.getBoundingClientRect().width;
  let wrapped = 0;
  const rows = (range) => {
    const byTop = new Map();
    for (const rect of range.getClientRects()) {
      if (rect.width > 0 && !byTop.has(Math.round(rect.top))) {
        byTop.set(Math.round(rect.top), rect);
      }
    }
    return [...byTop.values()];
  };
  const walker = document.createTreeWalker(consoleText, NodeFilter.SHOW_TEXT);
  const probe = document.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const word of node.data.matchAll(/\S+/g)) {
      probe.setStart(node, word.index);
      probe.setEnd(node, word.index + word[0].length);
      const parts = rows(probe);
      if (parts.length > 1 && word[0].length * column < lineWidth) {
        faults.push(`"${word[0]}" broken`);
      }
    }
    let start = 0;
    for (const line of node.data.split('\n')) {
      probe.setStart(node, start);
      probe.setEnd(node, start + line.length);
      start += line.length + 1;
      const parts = rows(probe);
      if (parts.length > 1) {
        wrapped++;
        const indent = (parts[1].left - parts[0].left) / column;
        if (Math.abs(indent - 2) > 0.05) {
          faults.push(`"${line.slice(0, 20)}..." continues ${indent.toFixed(2)} columns in, not 2`);
        }
      }
    }
  }
  return { faults, wrapped };
};

async function checkPhone(driver, url, typical, desktopText) {
  const width = await driver.open(url, PHONE);
  await waitForState(driver, ['reading']);
  const failures = [];
  const atPrompt = await driver.run(measure);
  const focused = await driver.run(() => document.activeElement?.matches('#console input'));
  if (!focused) {
    failures.push('the focus is not on the reply field, where the keyboard opens');
  }
  if (!(atPrompt.field >= 16) || !(atPrompt.fieldEdge >= 1)) {
    failures.push(`the reply field's text is ${atPrompt.field} px (at least 16), its edge ${atPrompt.fieldEdge} px`);
  }
  failures.push(...await checkCase(driver, typical));
  const done = await driver.run(measure);
  if (!(done.text >= 12)) {
    failures.push(`the report's text is ${done.text} px, under 12`);
  }
  if (done.text !== desktopText) {
    failures.push(`the text is ${done.text} px here and ${desktopText} px at 1280 px: it follows the window, so zoom does not enlarge it`);
  }
  // A mobile browser zooms out to fit a page that is too wide, which widens
  // the window as the page sees it: both are held to the window's width.
  if (done.page > width || done.window > width) {
    failures.push(`the page is ${done.page} px wide, the window ${done.window} px, on a ${width} px screen`);
  }
  if (done.cutOff > 0) {
    failures.push(`the console's lines run ${done.cutOff} px past its edge, out of view`);
  }
  if (done.buttons.some((height) => height < 44)) {
    failures.push(`controls ${done.buttons.join(', ')} px tall, under 44`);
  }
  if (done.tabColumn === null || Math.abs(done.tabColumn - 17) > 0.05) {
    failures.push(`the drawing's first colon stands ${done.tabColumn} columns in, not 17: tab stops are not 8 columns`);
  }
  const wrapped = await driver.run(wrapping);
  failures.push(...wrapped.faults);
  if (wrapped.wrapped === 0) {
    failures.push('no line of the report wraps at this width: the wrapping went unchecked');
  }
  failures.push(...await resultInView(driver));
  return { failures, width };
}

// The caches of the origin and the page's service worker, as the page sees them.
const workerState = () => caches.keys().then((names) => ({
  names,
  controlled: navigator.serviceWorker.controller !== null,
  heading: document.querySelector('h1').textContent,
}));

const untilWorkerControls = (timeout) => new Promise((resolveReady) => {
  const ready = () => navigator.serviceWorker.controller !== null;
  if (ready()) {
    resolveReady(true);
    return;
  }
  navigator.serviceWorker.addEventListener('controllerchange', () => resolveReady(ready()));
  setTimeout(() => resolveReady(ready()), timeout);
});

async function checkHosted(driver, typical) {
  // A host without sw.js: the page runs, the refusal is caught.
  const refusing = await servePage(pageDir, { missing: ['sw.js'] });
  try {
    await driver.open(refusing.url, DESKTOP);
    await waitForState(driver, ['reading']);
    const refused = await driver.run(() => new Promise((resolveRefusal) => {
      const seen = () => document.body.dataset.serviceWorker;
      const poll = setInterval(() => {
        if (seen()) {
          clearInterval(poll);
          resolveRefusal({ refusal: seen(), error: document.body.dataset.pageError || null });
        }
      }, 20);
      setTimeout(() => {
        clearInterval(poll);
        resolveRefusal({ refusal: seen() || null, error: document.body.dataset.pageError || null });
      }, 5000);
    }));
    const failures = [];
    if (!refused.refusal || refused.error) {
      failures.push(`a missing sw.js: caught as ${refused.refusal}, page error ${refused.error}`);
    }
    failures.push(...await checkCase(driver, typical));
    report('hosted without its service worker: the refusal caught, the page runs', failures);
  } finally {
    await refusing.close();
  }

  // A careful host: the headers of web/headers, the page's policy among them.
  let served = await servePage(pageDir, { headers: true });
  const port = served.port;
  const reported = () => served.violations.splice(0).map((violation) => `policy violation reported: ${violation}`);
  try {
    await driver.open(served.url, DESKTOP);
    await driver.run(() => caches.open('another page of this origin')
      .then((cache) => cache.put('/another', new Response('kept'))));
    const controlled = await driver.run(untilWorkerControls, STATE_TIMEOUT);
    const first = await driver.run(workerState);
    const failures = controlled ? [] : ['no service worker controls the page within 10 s'];
    failures.push(...await checkCase(driver, typical), ...reported());
    report('hosted with its headers, first visit: the service worker installed', failures);

    await served.close();
    await driver.reload();
    const offline = await driver.run(workerState);
    const offlineFailures = offline.controlled ? [] : ['the second visit was not served by the service worker'];
    offlineFailures.push(...await checkCase(driver, typical), ...reported());
    report('hosted, second visit with the server stopped', offlineFailures);

    if (!options['changed-page']) {
      process.stdout.write(`not run ${engineName}: the update path (no --changed-page given)\n`);
      return;
    }
    const changedDir = resolve(options['changed-page']);
    const heading = /<h1>(.*?)<\/h1>/.exec(readFileSync(join(changedDir, 'index.html'), 'latin1'))[1];
    served = await servePage(changedDir, { port, headers: true });
    await driver.reload();
    const updateFailures = [];
    const shownHeading = await driver.run(() => document.querySelector('h1').textContent);
    if (shownHeading !== heading || heading === first.heading) {
      updateFailures.push(`the page says "${shownHeading}", the changed build "${heading}"`);
    }
    // The new worker takes over and drops the old build's cache alone.
    const own = (names) => names.filter((name) => name.startsWith('quarterwave '));
    let after = null;
    for (let tries = 0; tries < 100; tries++) {
      after = await driver.run(workerState);
      if (own(after.names).length === 1 && own(after.names)[0] !== own(first.names)[0]) {
        break;
      }
      await new Promise((done) => setTimeout(done, 50));
    }
    if (own(first.names).length !== 1 || own(after.names).length !== 1 ||
        own(after.names)[0] === own(first.names)[0]) {
      updateFailures.push(`the page's caches were ${JSON.stringify(own(first.names))}, ` +
                          `after the update ${JSON.stringify(own(after.names))}`);
    }
    if (!after.names.includes('another page of this origin')) {
      updateFailures.push(`another page's cache was deleted: ${JSON.stringify(after.names)}`);
    }
    updateFailures.push(...await checkCase(driver, typical), ...reported());
    report('hosted, a changed build at the next visit: shown, the old cache gone, another page\'s kept',
           updateFailures);
  } finally {
    await served.close();
  }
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

async function checkFirstOutput(driver, typical) {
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

async function checkEarlyKeys(driver, fileUrl, typical) {
  if (!driver.runsBefore) {
    process.stdout.write(`not run ${engineName}: keys typed before the program reads (its driver runs no script ` +
                         'before the page\'s own, which holding its start needs)\n');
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
    const expected = typical.stdout.slice(0, at) + echoed(typical.reply.toString('latin1').trimEnd()) + '\n' +
      typical.stdout.slice(at);
    if (shown.console !== expected || shown.status !== String(typical.status)) {
      failures.push(`exit status ${shown.status}, console ${firstDifference(expected, shown.console)}`);
    }
    report(`typed before the program reads: ${name}`, failures);
  }
}

async function checkEngine(driver, cases) {
  const fileUrl = pathToFileURL(join(pageDir, 'index.html')).href;
  const typical = caseWithRole(cases, 'typical');
  const noNumber = caseWithRole(cases, 'no-number');
  await driver.open(fileUrl, DESKTOP);
  report('at the prompt: axe, the field\'s name, Tab and Shift-Tab', await checkPrompt(driver));
  await checkFirstOutput(driver, typical);
  await checkEarlyKeys(driver, fileUrl, typical);
  await driver.open(fileUrl, DESKTOP);
  for (const testCase of cases) {
    if (untypeable(testCase)) {
      process.stdout.write(`not run ${engineName}: ${testCase.name}, ${untypeable(testCase)}\n`);
      continue;
    }
    const failures = await checkCase(driver, testCase);
    if (testCase === typical) {
      failures.push(...await checkReportAccessibility(driver));
      if (options.screenshots) {
        await driver.screenshot(join(options.screenshots, `${engineName}-1280.png`));
      }
      if (driver.printMedia) {
        await driver.printMedia(true);
        const printFailures = await checkPrint(driver);
        if (options.screenshots) {
          await driver.screenshot(join(options.screenshots, `${engineName}-print.png`));
        }
        await driver.printMedia(false);
        report('printed: the report and the drawing, no controls', printFailures);
      }
    }
    if (testCase === noNumber) {
      failures.push(...await checkFailedRun(driver));
      if (options.screenshots) {
        await driver.screenshot(join(options.screenshots, `${engineName}-1280-failed.png`));
      }
    }
    if (testCase === typical || testCase === noNumber) {
      failures.push(...await checkExtraEnters(driver));
    }
    report(testCase.name, failures);
    await runAgain(driver);
  }
  if (!driver.hold) {
    process.stdout.write(`not run ${engineName}: a held Enter after a run (the driver sends no key repeat)\n`);
  }
  if (!driver.printMedia) {
    process.stdout.write(`not run ${engineName}: printed (the driver cannot show the print media)\n`);
  }
  report('the drawing\'s lengths in metres', await checkMetres(driver));
  const paste = await checkLongPaste(driver, typical);
  report(`a paste of ${paste.pasted} characters: reported in ${Math.round(paste.took)} ms, its echo folded`,
         paste.failures);
  const desktopText = await driver.run(() => parseFloat(getComputedStyle(document.getElementById('console')).fontSize));

  const phone = await checkPhone(driver, fileUrl, typical, desktopText);
  report(`${phone.width} px wide (a phone at 390): sizes, no sideways scroll, tab stops, lines wrapped at ` +
         'spaces, the result in view', phone.failures);
  if (options.screenshots) {
    await driver.screenshot(join(options.screenshots, `${engineName}-${phone.width}.png`));
  }
  await runAgain(driver);
  const phoneFailed = await checkCase(driver, noNumber);
  phoneFailed.push(...await resultInView(driver));
  report(`${phone.width} px wide: a failed run, its result in view`, phoneFailed);
  if (options.screenshots) {
    await driver.screenshot(join(options.screenshots, `${engineName}-${phone.width}-failed.png`));
  }

  await checkHosted(driver, typical);
}

const cases = loadCases(options.cases);
if (options.screenshots) {
  mkdirSync(options.screenshots, { recursive: true });
}
for (const name of engines) {
  engineName = name;
  const began = Date.now();
  let driver = null;
  try {
    driver = await launch(name);
    const launched = Date.now() - began;
    await checkEngine(driver, cases);
    process.stdout.write(`${name}: ${driver.version}, launched in ${launched} ms, ` +
                         `every check in ${Date.now() - began} ms\n`);
  } catch (error) {
    report('the run', [String(error.stack || error).split('\n').slice(0, 3).join(' | ')]);
  } finally {
    await driver?.close().catch(() => {});
  }
}
process.stdout.write(`browser: ${passed} passed, ${failed} failed, on ${engines.join(', ')}, page ${pageDir}\n`);
process.exit(failed === 0 ? 0 : 1);
