// The built page in each browser engine, one launch an engine, by concern:
//
// - page/cases.mjs: every transcript case typed at the page from disk at
//   1280 x 800, the first output, early keys, metres, a pasted megabyte;
// - page/accessibility.mjs: axe-core and the engine's accessibility tree,
//   the keyboard, the focus after a run, the page with JavaScript off;
// - page/layout.mjs: printed on A4, a phone's width, the result in view;
// - page/offline.mjs: hosted on 127.0.0.1, the service worker;
// - page/policy.mjs: the page's own policy, which every check holds.
//
//   node web/test/browser.mjs --page DIR --cases tests/transcripts/cases.jsonl
//        [--engines chromium,firefox,webkit] [--changed-page DIR] [--screenshots DIR]
//
// DIR is the built page's folder; --changed-page a build of the same page
// with other bytes, for the service worker's update. WebKit needs a
// display: run under xvfb-run -a. Exit status 0 when everything matched.
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { caseWithRole, loadCases, parseOptions } from './cases.mjs';
import { launch } from './engines.mjs';
import { checkExtraEnters, checkFailedRun, checkPrompt, checkReportAccessibility,
         checkScriptOff } from './page/accessibility.mjs';
import { checkEarlyKeys, checkEveryCase, checkFirstOutput, checkLongPaste, checkMetres,
         checkProgramIntegrity } from './page/cases.mjs';
import { checkCase, DESKTOP, notRun, report, runAgain, tally } from './page/common.mjs';
import { checkPhone, checkPrint, resultInView } from './page/layout.mjs';
import { checkHosted } from './page/offline.mjs';

const options = parseOptions(process.argv.slice(2),
  'browser: usage: browser.mjs --page DIR --cases TRANSCRIPTS.json [--engines chromium,firefox,webkit] ' +
  '[--changed-page DIR] [--screenshots DIR]\n', ['page', 'cases']);
const pageDir = resolve(options.page);
const engines = (options.engines || 'chromium,firefox,webkit').split(',');

async function checkEngine(driver, cases) {
  const fileUrl = pathToFileURL(join(pageDir, 'index.html')).href;
  const typical = caseWithRole(cases, 'typical');
  const noNumber = caseWithRole(cases, 'no-number');
  const screenshot = async (name) => {
    if (options.screenshots) {
      await driver.screenshot(join(options.screenshots, `${driver.name}-${name}.png`));
    }
  };
  await driver.open(fileUrl, DESKTOP);
  report('at the prompt: axe, the field\'s name, Tab and Shift-Tab', await checkPrompt(driver));
  await screenshot('1280-prompt');
  await checkFirstOutput(driver, pageDir, typical);
  await checkEarlyKeys(driver, fileUrl, typical);
  report('a page whose program differs from its build\'s: refused, the failure shown',
         await checkProgramIntegrity(driver, pageDir));
  await driver.open(fileUrl, DESKTOP);
  await checkEveryCase(driver, cases, async (testCase) => {
    const failures = [];
    if (testCase === typical) {
      failures.push(...await checkReportAccessibility(driver));
      await screenshot('1280');
      if (driver.pdf || driver.printMedia) {
        report('printed: the report and the drawing on one A4 page, no status, no controls',
               await checkPrint(driver, screenshot));
      } else {
        notRun('printed (the driver can neither print nor show the print media)');
      }
    }
    if (testCase === noNumber) {
      failures.push(...await checkFailedRun(driver));
      await screenshot('1280-failed');
    }
    if (testCase === typical || testCase === noNumber) {
      failures.push(...await checkExtraEnters(driver));
    }
    return failures;
  });
  if (!driver.hold) {
    notRun('a held Enter after a run (the driver sends no key repeat)');
  }
  report('the drawing\'s lengths in metres', await checkMetres(driver));
  const paste = await checkLongPaste(driver, typical);
  report(`a paste of ${paste.pasted} characters: reported in ${Math.round(paste.took)} ms, its echo folded`,
         paste.failures);
  const desktopText = await driver.run(() => parseFloat(getComputedStyle(document.getElementById('console')).fontSize));

  const phone = await checkPhone(driver, fileUrl, typical, desktopText, screenshot);
  report(`${phone.width} px wide (a phone at 390): sizes, no sideways scroll, tab stops, lines wrapped at ` +
         'spaces, the result in view', phone.failures);
  await screenshot(`${phone.width}`);
  await runAgain(driver);
  const phoneFailed = await checkCase(driver, noNumber);
  phoneFailed.push(...await resultInView(driver));
  report(`${phone.width} px wide: a failed run, its result in view`, phoneFailed);
  await screenshot(`${phone.width}-failed`);

  await checkScriptOff(driver, fileUrl, screenshot);
  await checkHosted(driver, pageDir, options['changed-page'], typical);
}

const cases = loadCases(options.cases);
if (options.screenshots) {
  mkdirSync(options.screenshots, { recursive: true });
}
for (const name of engines) {
  tally.engine = name;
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
process.stdout.write(`browser: ${tally.passed} passed, ${tally.failed} failed, on ${engines.join(', ')}, ` +
                     `page ${pageDir}\n`);
process.exit(tally.failed === 0 ? 0 : 1);
