// The page hosted on 127.0.0.1 and kept offline by its service worker: a
// refused worker caught (a host without sw.js); with the headers of
// the page's _headers, the worker installed beside another page's cache; later
// visits with the server stopped and with the host failing; with a changed
// build, that build shown at the next visit, the old cache gone and the
// other page's kept.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { servePage } from '../serve.mjs';
import { checkCase, DESKTOP, notRun, report, STATE_TIMEOUT, waitForState } from './common.mjs';
import { reportedFailures } from './policy.mjs';

// The caches of the origin and the page's service worker, as the page sees them.
const workerState = () => caches.keys().then((names) => ({
  names,
  controlled: navigator.serviceWorker.controller !== null,
  heading: document.querySelector('h1')?.textContent ?? null,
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

export async function checkHosted(driver, pageDir, changedPage, typical) {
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

  // A careful host: the headers of the page's _headers, its policy among them.
  let served = await servePage(pageDir, { headers: true });
  const port = served.port;
  const reported = () => reportedFailures(served);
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

    // A host that is up but fails: its error page must not hide the copy.
    for (const status of [503, 500]) {
      const failing = await servePage(pageDir, { port, failing: status });
      try {
        await driver.reload();
        const shown = await driver.run(workerState);
        const failingFailures = shown.heading === first.heading ? await checkCase(driver, typical) :
          [`the page shows "${shown.heading}", not the cached build's "${first.heading}"`];
        report(`hosted, a visit while the host answers ${status}: the cached page`, failingFailures);
      } finally {
        await failing.close();
      }
    }

    if (!changedPage) {
      notRun('the update path (no --changed-page given)');
      return;
    }
    const changedDir = resolve(changedPage);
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


