// Runs a WASI (preview 1) module under node as if it were a program:
//
//   node --no-warnings web/wasi-run.mjs program.wasm [arguments...]
//
// Standard input, output and error are the runner's own; the exit status is
// the module's. --no-warnings keeps node's note that WASI is experimental
// off the program's standard error. Node 18 and later.
import { openSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { isatty } from 'node:tty';
import { WASI } from 'node:wasi';

const [modulePath, ...args] = process.argv.slice(2);
if (!modulePath) {
  process.stderr.write('wasi-run: usage: wasi-run.mjs program.wasm [arguments...]\n');
  process.exit(2);
}
// Node makes a terminal's descriptors non-blocking, and WASI's reads and
// writes do not wait: a read before the user has typed would fail with
// EAGAIN. The terminal opened anew is blocking, as a program's own is.
const stream = (fd, path, flags) => (isatty(fd) ? openSync(path, flags) : fd);
const wasi = new WASI({
  version: 'preview1',
  args: [modulePath, ...args],
  env: {},
  stdin: stream(0, '/dev/stdin', 'r'),
  stdout: stream(1, '/dev/stdout', 'w'),
  stderr: stream(2, '/dev/stderr', 'w'),
  returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(modulePath));
// getImportObject() is node 20's; wasiImport is there from node 18 on.
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
