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
// argument, or one that is not a regular file, is larger than MODULE_LIMIT,
// or cannot be read, compiled, linked or started), TRAPPED when the module
// stops on a trap, as a native program that aborts, while it starts too.
//
// Where node differs from a native program's system, the runner makes up the
// difference: a write to a pipe whose reader has gone, or past a file-size
// limit, ends it by SIGPIPE or SIGXFSZ, and standard input that is a
// directory reads as one. web/wasi-readme.txt says what is left.
import { closeSync, fstatSync, openSync, readSync, writeSync, constants as fsConstants } from 'node:fs';
import { constants as osConstants } from 'node:os';
import process from 'node:process';
import { getSystemErrorMap } from 'node:util';
import { WASI } from 'node:wasi';

const CANNOT_RUN = 125;
const TRAPPED = 134;
// quarterwave's module is some 12 KiB; a module is read whole before it runs.
const MODULE_LIMIT = 16 * 1024 * 1024;
const MODULE_LIMIT_TEXT = '16 MiB';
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
// The module's bytes, from a regular file only and never more than the
// limit: opened without waiting (a FIFO's open would wait for a writer), then
// checked by what was opened, and read to one byte past the limit, as the
// file can grow meanwhile.
function readModule(path) {
  let fd;
  try {
    fd = openSync(path, fsConstants.O_RDONLY | fsConstants.O_NONBLOCK);
  } catch (error) {
    fail(CANNOT_RUN, `${path}: ${systemReason(error)}`);
  }
  const tooLarge = `${path}: larger than ${MODULE_LIMIT_TEXT}, the most this runner reads as a module`;
  try {
    const stat = fstatSync(fd);
    if (stat.isDirectory()) {
      fail(CANNOT_RUN, `${path}: Is a directory`);
    }
    if (!stat.isFile()) {
      fail(CANNOT_RUN, `${path}: not a regular file`);
    }
    if (stat.size > MODULE_LIMIT) {
      fail(CANNOT_RUN, tooLarge);
    }
    const bytes = Buffer.allocUnsafe(MODULE_LIMIT + 1);
    let length = 0;
    for (let count = 1; count > 0 && length < bytes.length; length += count) {
      count = readSync(fd, bytes, length, bytes.length - length, null);
    }
    if (length > MODULE_LIMIT) {
      fail(CANNOT_RUN, tooLarge);
    }
    closeSync(fd);
    return bytes.subarray(0, length);
  } catch (error) {
    fail(CANNOT_RUN, `${path}: ${systemReason(error)}`);
  }
}

const bytes = readModule(modulePath);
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

// WASI's numbers for the errors the runner looks at.
const TOO_LARGE = 22;
const IS_A_DIRECTORY = 31;
const BROKEN_PIPE = 64;
const NOT_CAPABLE = 76;

// Node ignores SIGPIPE and SIGXFSZ, so a write that would have ended a
// native program fails instead. The runner ends by the signal itself: with a
// listener added and taken away, the signal's action is the default again.
// The exit is for a signal that has not arrived yet; a shell shows the same.
function endBy(signal) {
  process.on(signal, () => {});
  process.removeAllListeners(signal);
  process.kill(process.pid, signal);
  process.exit(128 + osConstants.signals[signal]);
}

// Node's WASI refuses to read a standard input that is a directory (not
// capable, which the program reads as a bad descriptor), where the system
// says what it is.
function readingDirectory(fd) {
  try {
    return fd <= 2 && fstatSync(fd).isDirectory();
  } catch {
    return false;
  }
}

const wasi = new WASI({ version: 'preview1', args: [modulePath, ...args], env: {}, returnOnExit: true });
// getImportObject() is node 20's; wasiImport is there from node 18 on.
const read = waiting(wasi.wasiImport.fd_read);
const write = waiting(wasi.wasiImport.fd_write);
const imports = {
  ...wasi.wasiImport,
  fd_read: (fd, ...rest) => {
    const errno = read(fd, ...rest);
    return errno === NOT_CAPABLE && readingDirectory(fd) ? IS_A_DIRECTORY : errno;
  },
  fd_write: (...callArgs) => {
    const errno = write(...callArgs);
    if (errno === BROKEN_PIPE) {
      endBy('SIGPIPE');
    } else if (errno === TOO_LARGE) {
      endBy('SIGXFSZ');
    }
    return errno;
  },
};

// A trap, while the module starts (its start section, run as it is
// instantiated) or while it runs; V8 reports a stack overflow in WebAssembly
// as a RangeError.
function trapped(error) {
  if (error instanceof WebAssembly.RuntimeError || error instanceof RangeError) {
    fail(TRAPPED, `${modulePath}: stopped by a trap: ${error.message}`);
  }
}

let instance;
try {
  instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports });
} catch (error) {
  trapped(error);
  fail(CANNOT_RUN, `${modulePath}: cannot be linked: ${v8Reason(error)}`);
}
try {
  process.exitCode = wasi.start(instance);
} catch (error) {
  trapped(error);
  fail(CANNOT_RUN, `${modulePath}: cannot be started: ${error.message}`);
}
