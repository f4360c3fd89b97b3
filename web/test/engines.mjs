// The three browser engines behind one interface, for the browser test and
// the benchmark: Debian's chromium and firefox-esr through puppeteer-core
// (CDP and WebDriver BiDi), and WebKitGTK's MiniBrowser through
// selenium-webdriver and WebKitWebDriver, as puppeteer speaks neither
// classic WebDriver nor WebKit's own protocol (MiniBrowser needs a display:
// run it under xvfb-run). Each launches once (firefox-esr and WebKit once
// more, with JavaScript off, for a page opened so) and gives a driver:
//
//   name, version
//   runsBefore                         whether open() takes `before`
//   open(url, {width, height, phone, before, script})
//                                      one window (a page) at that size, in CSS
//                                      px; gives the width the window got.
//                                      `before` is script text run in each of
//                                      its documents before the page's own
//                                      (chromium and firefox: see runsBefore);
//                                      `script: false` opens it with
//                                      JavaScript off, as a person can set it
//   goto(url), reload()
//   run(fn, arg)                       fn(arg) in the page; its result, awaited
//   runScript(text)                    script text in the page, as the driver
//                                      runs its own: past the page's policy
//   violations()                       the page's securitypolicyviolation
//                                      events so far, taken (null when no
//                                      listener is there): chromium and
//                                      firefox-esr listen from the start of
//                                      each document, WebKit from the end of
//                                      each open, goto and reload
//   press(key, {ctrl, shift})          one key: 'Enter', 'Escape', 'Tab' or a character
//   type(text)                         printable characters
//   hold(key, repeats)                 one key held down: its press, then
//                                      `repeats` more keydowns as its repeat
//                                      (not WebKit: its driver sends none)
//   accessibleAs(selector, role, name) null when the engine's accessibility
//                                      tree has that element with that role
//                                      and name (any name when it is not
//                                      given), else what it has instead
//   screenshot(path)                   the whole page as a PNG
//   printMedia(on)                     the page as printed, or back on the
//                                      screen (chromium alone)
//   pdf()                              the page printed on A4, a PDF's bytes
//                                      (chromium and firefox)
//   close()
//
// A browser is found at $CHROMIUM, $FIREFOX or $MINIBROWSER, else where
// Debian puts it.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';

// Chromium's own calls home, which a closed network refuses many at a time.
const CHROMIUM_FLAGS = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                        '--no-first-run', '--disable-quic'];
const LAUNCH_TIMEOUT = 30000;

function onPath(command) {
  try {
    return execFileSync('sh', ['-c', `command -v ${command}`], { encoding: 'utf8' }).trim();
  } catch {
    return null;
  }
}

function found(variable, path, hint) {
  const chosen = process.env[variable] || path;
  if (!chosen || !existsSync(chosen)) {
    throw new Error(`${hint} was not found (set $${variable}); install Debian's package`);
  }
  return chosen;
}

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not answer within ${LAUNCH_TIMEOUT / 1000} s`)),
                       LAUNCH_TIMEOUT);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Chromium and WebKit call the ARIA role img "image".
function differs(treeRole, name, wantedRole, wantedName) {
  const role = treeRole === 'image' ? 'img' : treeRole;
  return role === wantedRole && (wantedName === undefined || name === wantedName) ? null :
    `role ${role} named ${JSON.stringify(name)}, expected ${wantedRole} named ${JSON.stringify(wantedName)}`;
}

// A function and its argument as one expression, for engines that take
// script text.
const callText = (fn, arg) => `return (${fn})(${JSON.stringify(arg)});`;

// Keeps the document's policy violations where violations() takes them.
function listenForViolations() {
  if (window.policyViolationsSeen) {
    return;
  }
  window.policyViolationsSeen = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    window.policyViolationsSeen.push(`${event.effectiveDirective} refused ${event.blockedURI || 'inline'} ` +
                                     `(${event.sourceFile || 'page'}:${event.lineNumber})`);
  }, true);
}
const takeViolations = () => (window.policyViolationsSeen ? window.policyViolationsSeen.splice(0) : null);

// One puppeteer browser as a driver, chromium over CDP or firefox-esr over
// WebDriver BiDi: a new page (in chromium a new browser context, which
// holds its own caches and workers) at each open.
function puppeteerDriver(browser, name, version, { contexts, accessibleAs, printMedia, launchWithoutScript }) {
  let context = null;
  let page = null;
  let withoutScript = null;
  return {
    name,
    version,
    runsBefore: true,
    async open(url, { width, height, phone = false, before = null, script = true }) {
      await page?.close();
      if (contexts) {
        await context?.close();
        context = await browser.createBrowserContext();
      }
      if (!script && launchWithoutScript) {
        withoutScript ??= await launchWithoutScript();
        page = await withoutScript.newPage();
      } else {
        page = await (context || browser).newPage();
      }
      // A phone as the engine can be one: touch, a mobile viewport and a
      // device scale of 3.
      await page.setViewport({ width, height, isMobile: phone, hasTouch: phone, deviceScaleFactor: phone ? 3 : 1 });
      if (!script && !launchWithoutScript) {
        await page.setJavaScriptEnabled(false);
      }
      await page.evaluateOnNewDocument(listenForViolations);
      if (before !== null) {
        await page.evaluateOnNewDocument(before);
      }
      await page.goto(url);
      return width;
    },
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    run: (fn, arg) => page.evaluate(fn, arg),
    runScript: (text) => page.evaluate(text),
    violations: () => page.evaluate(takeViolations),
    type: (text) => page.keyboard.type(text),
    screenshot: (path) => page.screenshot({ path, fullPage: true }),
    async press(key, { ctrl = false, shift = false } = {}) {
      const modifiers = [ctrl && 'Control', shift && 'Shift'].filter(Boolean);
      for (const modifier of modifiers) {
        await page.keyboard.down(modifier);
      }
      await page.keyboard.press(key.length === 1 && ctrl ? `Key${key.toUpperCase()}` : key);
      for (const modifier of modifiers.reverse()) {
        await page.keyboard.up(modifier);
      }
    },
    async hold(key, repeats) {
      for (let i = 0; i <= repeats; i++) {
        await page.keyboard.down(key);
      }
      await page.keyboard.up(key);
    },
    accessibleAs: (selector, role, wantedName) => accessibleAs(page, selector, role, wantedName),
    printMedia: printMedia && ((on) => page.emulateMediaType(on ? 'print' : 'screen')),
    // The page printed on A4 as the browser prints it, backgrounds left
    // out as a print dialog leaves them by default.
    pdf: () => page.pdf({ format: 'A4' }),
    async close() {
      await withoutScript?.close();
      await browser.close();
    },
  };
}

async function chromiumDriver() {
  const { default: puppeteer } = await import('puppeteer-core');
  const executablePath = found('CHROMIUM', onPath('chromium'), 'chromium');
  // Chromium's sandbox does not run as root.
  const sandbox = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  const browser = await withTimeout(puppeteer.launch({ executablePath, headless: true,
                                                       args: [...CHROMIUM_FLAGS, ...sandbox] }), 'chromium');
  return puppeteerDriver(browser, 'chromium', await browser.version(), {
    contexts: true,
    printMedia: true,
    // Chromium's own accessibility tree, over CDP.
    async accessibleAs(page, selector, role, name) {
      const cdp = await page.createCDPSession();
      try {
        const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
        const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
        const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
        return differs(nodes[0].role?.value, nodes[0].name?.value, role, name);
      } finally {
        await cdp.detach();
      }
    },
  });
}

async function firefoxDriver() {
  const { default: puppeteer } = await import('puppeteer-core');
  const executablePath = found('FIREFOX', onPath('firefox-esr'), 'firefox-esr');
  const launchFirefox = (prefs) => withTimeout(puppeteer.launch({ browser: 'firefox', executablePath, headless: true,
                                                                  extraPrefsFirefox: prefs }), 'firefox-esr');
  const browser = await launchFirefox({});
  return puppeteerDriver(browser, 'firefox', await browser.version(), {
    contexts: false,
    printMedia: false,
    // firefox-esr's BiDi cannot turn scripts off in a page: a second
    // firefox, launched with JavaScript off as a person can set it, opens
    // such pages (the driver's own scripts still run there).
    launchWithoutScript: () => launchFirefox({ 'javascript.enabled': false }),
    // Firefox's own accessibility tree, searched over BiDi: the element
    // matches when the tree finds it under that role and name.
    async accessibleAs(page, selector, role, name) {
      const element = await page.$(selector);
      const named = name === undefined ? '' : `[name=${JSON.stringify(name)}]`;
      // Firefox's tree calls the ARIA role img "image".
      const treeRole = role === 'img' ? 'image' : role;
      const query = `::-p-aria(${named}[role=${JSON.stringify(treeRole)}])`;
      for (const candidate of await page.$$(query)) {
        if (await candidate.evaluate((node, other) => node === other, element)) {
          return null;
        }
      }
      return `no ${role} named ${JSON.stringify(name)} in the tree is ${selector}`;
    },
  });
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function webkitDriver() {
  const { Builder, By, Key } = await import('selenium-webdriver');
  const triple = onPath('gcc') ? execFileSync('gcc', ['-dumpmachine'], { encoding: 'utf8' }).trim() : 'x86_64-linux-gnu';
  const binary = found('MINIBROWSER', `/usr/lib/${triple}/webkit2gtk-4.1/MiniBrowser`, 'MiniBrowser (libwebkit2gtk-4.1-0)');
  const webDriver = found('WEBKIT_WEBDRIVER', onPath('WebKitWebDriver'), 'WebKitWebDriver (webkit2gtk-driver)');
  // One MiniBrowser session; a second, with JavaScript off as a person can
  // set it (the driver's own scripts still run there), opens such pages.
  // WebKitWebDriver holds one session: each has a server of its own.
  const servers = [];
  const startSession = async (args) => {
    const port = await freePort();
    const server = spawn(webDriver, [`--port=${port}`, '--host=127.0.0.1'], { stdio: 'ignore' });
    servers.push(server);
    const capabilities = { browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { binary, args } };
    for (let tries = 0; ; tries++) {
      try {
        return await withTimeout(new Builder().usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities(capabilities).build(), 'MiniBrowser (is there a display? run it under xvfb-run -a)');
      } catch (error) {
        // The driver's server may not listen yet.
        if (tries === 20 || !/ECONNREFUSED/.test(String(error))) {
          servers.forEach((started) => started.kill());
          throw error;
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  };
  const withScript = await startSession(['--automation']);
  let withoutScript = null;
  let driver = withScript;
  const keys = { Enter: Key.ENTER, Escape: Key.ESCAPE, Tab: Key.TAB };
  const version = (await driver.getCapabilities()).get('browserVersion');
  return {
    name: 'webkit',
    version: `WebKitGTK ${version}`,
    // WebKitWebDriver speaks classic WebDriver only, which has no script
    // run before the page's own.
    runsBefore: false,
    // The window is sized so that the page gets width x height, as far as
    // MiniBrowser allows: its toolbar keeps it from getting narrower than
    // about 450 px.
    async open(url, { width, height, before = null, script = true }) {
      if (before !== null) {
        throw new Error('WebKitWebDriver runs no script before the page\'s own');
      }
      if (!script) {
        withoutScript ??= await startSession(['--automation', '--enable-javascript=false']);
      }
      driver = script ? withScript : withoutScript;
      await driver.manage().window().setRect({ width, height });
      const inner = await driver.executeScript('return [innerWidth, innerHeight]');
      await driver.manage().window().setRect({ width: 2 * width - inner[0], height: 2 * height - inner[1] });
      const got = await driver.executeScript('return innerWidth');
      await driver.get(url);
      await driver.executeScript(callText(listenForViolations));
      return got;
    },
    async goto(url) {
      await driver.get(url);
      await driver.executeScript(callText(listenForViolations));
    },
    async reload() {
      await driver.navigate().refresh();
      await driver.executeScript(callText(listenForViolations));
    },
    run: (fn, arg) => driver.executeScript(callText(fn, arg)),
    runScript: (text) => driver.executeScript(text),
    violations: () => driver.executeScript(callText(takeViolations)),
    async press(key, { ctrl = false, shift = false } = {}) {
      let actions = driver.actions();
      if (ctrl) actions = actions.keyDown(Key.CONTROL);
      if (shift) actions = actions.keyDown(Key.SHIFT);
      actions = actions.sendKeys(keys[key] || key);
      if (shift) actions = actions.keyUp(Key.SHIFT);
      if (ctrl) actions = actions.keyUp(Key.CONTROL);
      await actions.perform();
    },
    type: (text) => driver.actions().sendKeys(text).perform(),
    async accessibleAs(selector, role, name) {
      const element = await driver.findElement(By.css(selector));
      return differs(await element.getAriaRole(), await element.getAccessibleName(), role, name);
    },
    // WebDriver's screenshot is of the window: for the whole page, the
    // window is made as tall as the page for it.
    async screenshot(path) {
      const rect = await driver.manage().window().getRect();
      const [inner, whole] = await driver.executeScript(
        'return [innerHeight, document.documentElement.scrollHeight]');
      await driver.manage().window().setRect({ width: rect.width, height: rect.height - inner + whole });
      // Once the page has the new height, and a moment for MiniBrowser's
      // window to show it drawn at that height (two frames are not always
      // enough). The waiting is the driver's, not the page's, which may
      // have JavaScript off, and with it its timers and frames.
      for (let tries = 0; tries < 50 && await driver.executeScript('return innerHeight') < whole; tries++) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      await new Promise((resolve) => setTimeout(resolve, 300));
      writeFileSync(path, Buffer.from(await driver.takeScreenshot(), 'base64'));
      await driver.manage().window().setRect({ width: rect.width, height: rect.height });
    },
    async close() {
      await withoutScript?.quit();
      await withScript.quit();
      servers.forEach((server) => server.kill());
    },
  };
}

export const ENGINES = { chromium: chromiumDriver, firefox: firefoxDriver, webkit: webkitDriver };

export async function launch(name) {
  if (!ENGINES[name]) {
    throw new Error(`no engine ${name}: one of ${Object.keys(ENGINES).join(', ')}`);
  }
  return ENGINES[name]();
}
