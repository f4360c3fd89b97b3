// Runs a WASI (preview 1) module under node as if it were a program:
//
//   node --no-warnings cmake/wasi-run.mjs program.wasm [arguments...]
//
// Standard input, output and error are the runner's own; the exit status is
// the module's. --no-warnings keeps node's note that WASI is experimental
// off the program's standard error.
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

const [modulePath, ...args] = process.argv.slice(2);
if (!modulePath) {
  process.stderr.write('wasi-run: usage: wasi-run.mjs program.wasm [arguments...]\n');
  process.exit(2);
}
const wasi = new WASI({
  version: 'preview1',
  args: [modulePath, ...args],
  env: {},
  returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(modulePath));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
