// Builds the web page: the program's module, already made able to wait for a
// reply (wasm-opt --asyncify), its first output and the WASI layer
// (wasi.mjs) in the one HTML file (the page's script as text that its first,
// small script runs once the first frame is painted), and beside it the manifest, the icons and
// the service worker, whose cache is named after the other files' bytes, and
// the headers a host sends with them (_headers);
// what each exit status means, from the manual (man/quarterwave.1.in).
// The same inputs give the same bytes.
//
//   node web/build-page.mjs MODULE.wasm VERSION APPLE-TOUCH-ICON.png OUTDIR
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runProgram } from './wasi.mjs';

const [modulePath, version, touchIconPath, outDir] = process.argv.slice(2);
if (!outDir) {
  process.stderr.write('build-page: usage: build-page.mjs MODULE.wasm VERSION APPLE-TOUCH-ICON.png OUTDIR\n');
  process.exit(2);
}
const webDir = dirname(fileURLToPath(import.meta.url));
const source = (name) => readFileSync(join(webDir, name), 'latin1');

function fillIn(name, template, values) {
  let text = template;
  for (const [placeholder, value] of Object.entries(values)) {
    if (text.split(placeholder).length !== 2) {
      throw new Error(`${name}: expected ${placeholder} once`);
    }
    text = text.replace(placeholder, () => value);
  }
  return Buffer.from(text, 'latin1');
}

// The page's own Content-Security-Policy, in the <meta> that index.html
// writes it in: its inline blocks are allowed by their SHA-256, taken here
// over the very bytes written, so that nothing else inline runs or styles the
// page. Every <script> and <style> in the page is hashed, whatever put it
// there, but for the program's text (<script type="text/plain">, which the
// browser never runs): the page's first script runs it from a blob, checked
// against its SHA-256 as that script's integrity. The <meta> must stand
// before the first of them, as a policy holds only for what follows it.
const POLICY_META = '<meta http-equiv="Content-Security-Policy"';
const PROGRAM = /(<script type="text\/plain" id="program">)([\s\S]*?)(<\/script>)/;

// A block's bytes as the browser hashes the text it parsed: a CR would be
// gone from it, and bytes that are not UTF-8 would be other bytes.
function blockHash(kind, body) {
  const bytes = Buffer.from(body, 'latin1');
  new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  if (bytes.includes(0x0d)) {
    throw new Error(`index.html: a CR in an inline <${kind}>`);
  }
  return `sha256-${createHash('sha256').update(bytes).digest('base64')}`;
}

function withPolicy(page) {
  let text = page.toString('latin1');
  const program = PROGRAM.exec(text);
  if (program === null) {
    throw new Error('index.html: no <script type="text/plain" id="program">');
  }
  text = fillIn('index.html', text, {
    '@QUARTERWAVE_PROGRAM_INTEGRITY@': blockHash('script', program[2]),
  }).toString('latin1');
  const hashes = { script: [], style: [] };
  const blocks = /<(script|style)\b([^>]*)>([\s\S]*?)<\/\1>/g;
  let first = null;
  for (const found of text.matchAll(blocks)) {
    const [, kind, attributes, body] = found;
    first = first === null ? found.index : first;
    if (/\bsrc=/.test(attributes)) {
      throw new Error(`index.html: a <${kind}> with a src, which the page's policy does not allow`);
    }
    if (kind === 'script' && attributes === ' type="text/plain" id="program"') {
      continue;
    }
    if (attributes !== '') {
      throw new Error(`index.html: a <${kind}${attributes}>, whose text the page's policy would not know`);
    }
    hashes[kind].push(`'${blockHash(kind, body)}'`);
  }
  if (first === null || !(text.indexOf(POLICY_META) >= 0 && text.indexOf(POLICY_META) < first)) {
    throw new Error('index.html: its Content-Security-Policy <meta> must come before every <script> and <style>');
  }
  return fillIn('index.html', text, {
    '@QUARTERWAVE_SCRIPT_HASHES@': hashes.script.join(' '),
    '@QUARTERWAVE_STYLE_HASHES@': hashes.style.join(' '),
  });
}

// What each exit status means, from the manual, which is the one place the
// statuses are written: each item of its EXIT STATUS, `.TP`, `.B N`, then
// text, gives N and the first sentence of its text, in plain characters.
function exitStatuses() {
  const manual = source(join('..', 'man', 'quarterwave.1.in'));
  const section = /^\.SH "EXIT STATUS"\n([\s\S]*?)^\.SH /m.exec(manual);
  if (section === null) {
    throw new Error('quarterwave.1.in: no EXIT STATUS section');
  }
  const meanings = {};
  for (const [, status, text] of section[1].matchAll(/^\.TP\n\.B (\d+)\n((?:[^.\n][^\n]*\n)+)/gm)) {
    const plain = text.replace(/\n/g, ' ').replace(/\\-/g, '-');
    const sentence = /^.*?\.(?= |$)/.exec(plain.trim());
    if (sentence === null || /\\/.test(sentence[0])) {
      throw new Error(`quarterwave.1.in: exit status ${status} has no plain first sentence`);
    }
    meanings[status] = sentence[0];
  }
  if (Object.keys(meanings).length === 0) {
    throw new Error('quarterwave.1.in: no exit status in EXIT STATUS');
  }
  return meanings;
}

// The layer as a plain script: its one export line goes.
const exportLine = /^export \{[^}]*\};\n/m;
const layer = source('wasi.mjs');
if (layer.split(exportLine).length !== 2) {
  throw new Error('wasi.mjs: expected one export line');
}

// What the program writes before it first reads (its introduction and
// prompt), from the module itself under the page's own WASI layer: the page
// shows it in its first frame.
async function firstOutput(moduleBytes) {
  const module = await WebAssembly.compile(moduleBytes);
  const written = [];
  return new Promise((resolve, reject) => {
    const host = {
      readLine() {
        resolve(Buffer.concat(written).toString('latin1'));
        return new Promise(() => {});
      },
      write(fd, bytes) {
        if (fd !== 1) {
          reject(new Error(`the module wrote to fd ${fd} before its first read`));
        }
        written.push(Buffer.from(bytes));
        return 0;
      },
    };
    runProgram(module, host).then(
      (status) => reject(new Error(`the module ended (status ${status}) before its first read`)), reject);
  });
}

// Text as the content of a pre, each character a byte as the page shows
// them: anything but printable ASCII, a tab and a line end as a character
// reference; a first line end doubled, as the parser drops one there.
function preText(text) {
  const escaped = text.replace(/[^\t\n\x20-\x7e]|[&<>]/g, (c) => `&#${c.charCodeAt(0)};`);
  return text.startsWith('\n') ? '\n' + escaped : escaped;
}

const moduleBytes = readFileSync(modulePath);
const page = {
  'index.html': withPolicy(fillIn('index.html', source('index.html'), {
    '@QUARTERWAVE_MODULE_BASE64@': moduleBytes.toString('base64'),
    '@QUARTERWAVE_FIRST_OUTPUT@': preText(await firstOutput(moduleBytes)),
    '@QUARTERWAVE_VERSION@': version,
    '@QUARTERWAVE_EXIT_STATUSES@': JSON.stringify(exitStatuses()),
    '/* @QUARTERWAVE_WASI_LAYER@ */': layer.replace(exportLine, ''),
  })),
  'manifest.webmanifest': readFileSync(join(webDir, 'manifest.webmanifest')),
  'icon.svg': readFileSync(join(webDir, 'icon.svg')),
  'apple-touch-icon.png': readFileSync(touchIconPath),
};
const hash = createHash('sha256');
for (const [name, bytes] of Object.entries(page)) {
  hash.update(`${name}\0${bytes.length}\0`).update(bytes);
}
page['sw.js'] = fillIn('sw.js', source('sw.js'), {
  '@QUARTERWAVE_PAGE_HASH@': hash.digest('hex').slice(0, 16),
  '@QUARTERWAVE_PAGE_FILES@': JSON.stringify(['./', ...Object.keys(page)]),
});

// The headers a static host sends with the files, as its _headers (the
// form Netlify and Cloudflare Pages read), the page's own policy filled in;
// no file of the page, so the worker does not keep it.
const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(
  page['index.html'].toString('latin1'))[1];
const hostHeaders = [`# The headers a host sends with quarterwave ${version}'s page.`,
  ...source('headers').split('\n').filter((line) => !line.startsWith('#'))]
  .join('\n').split('@QUARTERWAVE_PAGE_POLICY@').join(policy);

mkdirSync(outDir, { recursive: true });
for (const [name, bytes] of Object.entries(page)) {
  writeFileSync(join(outDir, name), bytes);
}
writeFileSync(join(outDir, '_headers'), Buffer.from(hostHeaders, 'latin1'));
