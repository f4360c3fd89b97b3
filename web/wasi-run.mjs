// Runs a WASI (preview 1) module under node as if it were a program:
//
//   node --no-warnings web/wasi-run.mjs program.wasm [arguments...]
//
// Standard input, output and error are the runner's own; the exit status is
// the module's. --no-warnings keeps node's note that WASI is experimental
// off the program's standard error. Node 18 and later.
//
// The runner's own failures end with one line on standard error and a status
// the program never gives: CANNOT_RUN when there is no module to run (no
// argument, or one that cannot be read, compiled, linked or started), TRAPPED
// when the module stops on a trap, as a native program that aborts.
import { readFileSync, statSync, writeSync } from 'node:fs';
import process from 'node:process';
import { getSystemErrorMap } from 'node:util';
import { WASI } from 'node:wasi';

const CANNOT_RUN = 125;
const TRAPPED = 134;
const USAGE = 'usage: node --no-warnings wasi-run.mjs program.wasm [arguments...]';

// A name or a reason shown on one line, whatever bytes it holds: control and
// format characters (a newline, an escape, a bidirectional override) are
// written as escapes.
function printable(text) {
  return String(text).replace(/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu, (c) => {
    const code = c.codePointAt(0);
    return code < 0x100 ? `\\x${code.toString(16).padStart(2, '0')}` : `\\u{${code.toString(16)}}`;
  });
}

function fail(status, message) {
  try {
    writeSync(2, `wasi-run: ${printable(message)}\n`);
  } catch {
    // With no standard error, the status alone tells.
  }
  process.exit(status);
}

// The system's words for a failed call, without node's copy of the path.
function systemReason(error) {
  const words = getSystemErrorMap().get(error.errno)?.[1];
  return words ? words[0].toUpperCase() + words.slice(1) : error.message;
}

// V8 begins its messages with the API that failed ("WebAssembly.Module(): ").
const v8Reason = (error) => error.message.replace(/^WebAssembly\.\w+\(\): /, '');

const [modulePath, ...args] = process.argv.slice(2);
if (!modulePath) {
  fail(CANNOT_RUN, USAGE);
}
let bytes;
try {
  if (statSync(modulePath).isDirectory()) {
    fail(CANNOT_RUN, `${modulePath}: Is a directory`);
  }
  bytes = readFileSync(modulePath);
} catch (error) {
  fail(CANNOT_RUN, `${modulePath}: ${systemReason(error)}`);
}
if (bytes.length === 0) {
  fail(CANNOT_RUN, `${modulePath}: empty file, not a WebAssembly module`);
}
if (!bytes.subarray(0, 4).equals(Buffer.from('\0asm', 'latin1'))) {
  fail(CANNOT_RUN, `${modulePath}: not a WebAssembly module`);
}
let module;
try {
  module = new WebAssembly.Module(bytes);
} catch (error) {
  fail(CANNOT_RUN, `${modulePath}: not a valid WebAssembly module: ${v8Reason(error)}`);
}

// A stream left non-blocking (by an event loop that shares it, say) makes
// node's reads and writes fail with EAGAIN, having moved no byte. A program
// waits there: so does the call, tried again after a sleep that grows to a
// bound, which costs a few wake-ups a second and no spinning.
const AGAIN = 6;
const LONGEST_SLEEP_MS = 16;
const sleeper = new Int32Array(new SharedArrayBuffer(4));
function waiting(call) {
  return (...callArgs) => {
    for (let sleep = 1; ; sleep = Math.min(2 * sleep, LONGEST_SLEEP_MS)) {
      const errno = call(...callArgs);
      if (errno !== AGAIN) {
        return errno;
      }
      Atomics.wait(sleeper, 0, 0, sleep);
    }
  };
}

const wasi = new WASI({ version: 'preview1', args: [modulePath, ...args], env: {}, returnOnExit: true });
// getImportObject() is node 20's; wasiImport is there from node 18 on.
const imports = {
  ...wasi.wasiImport,
  fd_read: waiting(wasi.wasiImport.fd_read),
  fd_write: waiting(wasi.wasiImport.fd_write),
};
let instance;
try {
  instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports });
} catch (error) {
  fail(CANNOT_RUN, `${modulePath}: cannot be linked: ${v8Reason(error)}`);
}
try {
  process.exitCode = wasi.start(instance);
} catch (error) {
  // V8 reports a stack overflow in WebAssembly as a RangeError.
  if (error instanceof WebAssembly.RuntimeError || error instanceof RangeError) {
    fail(TRAPPED, `${modulePath}: stopped by a trap: ${error.message}`);
  }
  fail(CANNOT_RUN, `${modulePath}: cannot be started: ${error.message}`);
}
