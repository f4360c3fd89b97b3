// The page for a screen reader and a keyboard: axe-core (every rule, best
// practices included) and the engine's own accessibility tree at the
// prompt, after a report and after a failed run; the focus after a run;
// Tab and Shift-Tab; extra Enters after a run; the page with JavaScript off.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { firstDifference } from '../cases.mjs';
import { DESKTOP, focusedId, PROMPT, report, shownRun, waitForState } from './common.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

export async function axeViolations(driver) {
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

// At the prompt: axe, the field named by the prompt's text in the
// accessibility tree, and Tab and Shift-Tab moving the focus away and back.
export async function checkPrompt(driver) {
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
export async function checkReportAccessibility(driver) {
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
// before it, with the start of the output still in view; the focus on the
// status, which shows it as no field to type in does: no outline, no edge
// above or below.
export async function checkFailedRun(driver) {
  const failures = await axeViolations(driver);
  const layout = await driver.run(() => {
    const output = document.getElementById('console').getBoundingClientRect();
    const errors = document.getElementById('errors').getBoundingClientRect();
    return { gap: errors.top - output.bottom, outputTop: output.top, errorsBottom: errors.bottom,
             height: innerHeight, focused: document.activeElement?.id,
             look: ['outlineStyle', 'borderTopWidth', 'borderBottomWidth']
               .map((name) => getComputedStyle(document.activeElement)[name]).join(' ') };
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
  if (layout.look !== 'none 0px 0px') {
    failures.push(`the focused status looks like a field: outline, top and bottom edge ${layout.look}`);
  }
  return failures;
}

// After a run, more Enters (a second press, then one held, its repeats
// seen as such) leave the report and the drawing as they are; Tab then
// reaches Run again.
export async function checkExtraEnters(driver) {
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


// With JavaScript off nothing offers itself in vain: no field, button or
// link to use, and the note in the field's place, right after the prompt,
// says what to use instead.
export async function checkScriptOff(driver, fileUrl, screenshot) {
  await driver.open(fileUrl, { ...DESKTOP, script: false });
  const seen = await driver.run(() => {
    const shown = (node) => node.getClientRects().length > 0;
    const consoleText = document.getElementById('console');
    const note = consoleText.querySelector('noscript');
    const prompt = document.createRange();
    const text = consoleText.firstChild;
    prompt.setStart(text, text.data.trimEnd().length - 1);
    prompt.setEnd(text, text.data.trimEnd().length);
    const promptBox = prompt.getBoundingClientRect();
    const noteBox = note && shown(note) ? note.getClientRects()[0] : null;
    return {
      ran: document.body.dataset.state !== undefined,
      offered: [...document.querySelectorAll('input, button, a[href], [tabindex]')]
        .filter((node) => shown(node) && !node.disabled).map((node) => node.id || node.localName),
      note: noteBox ? note.textContent : null,
      besidePrompt: noteBox !== null && Math.abs(noteBox.top - promptBox.top) < 2 && noteBox.left >= promptBox.right,
    };
  });
  await screenshot('no-script');
  const failures = [];
  if (seen.ran) {
    failures.push('the page\'s script ran: JavaScript was not off');
  }
  if (seen.offered.length > 0) {
    failures.push(`offered without JavaScript: ${seen.offered.join(', ')}`);
  }
  if (seen.note === null || !seen.besidePrompt || !/console program/.test(seen.note)) {
    failures.push(`the note ${JSON.stringify(seen.note)} is ${seen.besidePrompt ? '' : 'not '}right after the ` +
                  'prompt, where the field would be, and must name the console program');
  }
  report('with JavaScript off: no control offered, the note in the field\'s place', failures);
}
