// Builds the web page: the program's module, already made able to wait for a
// reply (wasm-opt --asyncify), embedded in the one HTML file, and beside it
// the manifest, the service worker and the icon. The same inputs give the
// same bytes.
//
//   node web/build-page.mjs MODULE.wasm VERSION OUTDIR
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modulePath, version, outDir] = process.argv.slice(2);
if (!outDir) {
  process.stderr.write('build-page: usage: build-page.mjs MODULE.wasm VERSION OUTDIR\n');
  process.exit(2);
}
const webDir = dirname(fileURLToPath(import.meta.url));
mkdirSync(outDir, { recursive: true });

function fillIn(name, placeholder, value) {
  const template = readFileSync(join(webDir, name), 'latin1');
  if (template.split(placeholder).length !== 2) {
    throw new Error(`${name}: expected ${placeholder} once`);
  }
  writeFileSync(join(outDir, name), template.replace(placeholder, () => value), 'latin1');
}

fillIn('index.html', '@QUARTERWAVE_MODULE_BASE64@', readFileSync(modulePath).toString('base64'));
fillIn('sw.js', '@QUARTERWAVE_VERSION@', version);
for (const name of ['manifest.webmanifest', 'icon.svg']) {
  copyFileSync(join(webDir, name), join(outDir, name));
}
