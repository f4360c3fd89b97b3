// The page as it is laid out: printed; 390 px wide (a phone), with the
// text's and the field's sizes, no sideways scroll, the controls' height,
// tab stops, the same text size as on the desktop (so that zoom enlarges
// it), lines wrapped at spaces with their continuations set in; the result
// scrolled into view after a report and after a failed run, End input
// withdrawn.
import { inflateSync } from 'node:zlib';
import { checkCase, notRun, PHONE, waitForState } from './common.mjs';

// The pages of a PDF: its page objects, which must be as many as its page
// tree counts. Firefox writes its objects into compressed streams: each
// stream that inflates is read as well.
function pdfPages(pdf) {
  const bytes = Buffer.from(pdf);
  const parts = [bytes.toString('latin1')];
  for (const found of parts[0].matchAll(/stream\r?\n/g)) {
    const start = found.index + found[0].length;
    const end = parts[0].indexOf('endstream', start);
    try {
      parts.push(inflateSync(bytes.subarray(start, end)).toString('latin1'));
    } catch {
      // Not a compressed stream, or not one of objects: nothing to read.
    }
  }
  const text = parts.join('\n');
  const objects = text.match(/\/Type\s*\/Page(?![A-Za-z])/g) || [];
  const counts = [...text.matchAll(/\/Type\s*\/Pages\b[^>]*?\/Count\s+(\d+)|\/Count\s+(\d+)[^>]*?\/Type\s*\/Pages\b/g)]
    .map((found) => Number(found[1] ?? found[2]));
  return { objects: objects.length, counted: counts.length > 0 ? Math.max(...counts) : null };
}

// Printed, after a report: on one A4 page as the browser prints it
// (chromium and firefox); and as laid out for print (chromium, which can
// show the print media): the report and the drawing, dark on white, no
// status and no control.
export async function checkPrint(driver, screenshot) {
  const failures = [];
  if (driver.pdf) {
    const pages = pdfPages(await driver.pdf());
    if (pages.objects !== 1 || pages.counted !== 1) {
      failures.push(`printed on A4: ${pages.objects} page objects, the page tree counts ${pages.counted}; not one page`);
    }
  } else {
    notRun('printed on A4 (the driver cannot print)');
  }
  if (!driver.printMedia) {
    notRun('laid out for print (the driver cannot show the print media)');
    return failures;
  }
  await driver.printMedia(true);
  const printed = await driver.run(() => {
    const shows = (selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return box.width > 0 && box.height > 0;
    };
    return { console: shows('#console'), figure: shows('#figure'), status: shows('#status'),
             controls: shows('.controls'), background: getComputedStyle(document.body).backgroundColor,
             text: getComputedStyle(document.querySelector('.screen')).color };
  });
  await screenshot('print');
  await driver.printMedia(false);
  if (!printed.console || !printed.figure || printed.status || printed.controls) {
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
export async function resultInView(driver) {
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

export async function checkPhone(driver, url, typical, desktopText, screenshot) {
  const width = await driver.open(url, PHONE);
  await waitForState(driver, ['reading']);
  await screenshot(`${width}-prompt`);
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

