// The page's WASI layer (web/wasi.mjs) with the page's own module, no
// browser: every transcript case's reply given a line at a time, as a
// terminal gives it, and stdout, stderr and the exit status compared with
// the recorded bytes; then the layer's answers to calls a correct program
// never makes (bad fds, pointers past memory), on a memory of its own.
//
//   node web/test/wasi-layer.mjs --module quarterwave-page.wasm --cases tests/transcripts/cases.jsonl
import { readFileSync } from 'node:fs';
import {
  createWasi, runProgram, ERRNO_BADF, ERRNO_FAULT, ERRNO_INVAL, ERRNO_NOSPC, ERRNO_SPIPE, ERRNO_SUCCESS,
} from '../wasi.mjs';
import { firstDifference, loadCases, parseOptions, replyLines } from './cases.mjs';

const options = parseOptions(process.argv.slice(2),
  'wasi-layer: usage: wasi-layer.mjs --module PAGE.wasm --cases TRANSCRIPTS.json\n', ['module', 'cases']);
const module = await WebAssembly.compile(readFileSync(options.module));
const text = (chunks) => Buffer.concat(chunks).toString('latin1');

// Where a case's stdout goes when it is not compared, as the host's write
// answers for it.
const TARGETS = { '/dev/full': ERRNO_NOSPC };

let failed = 0;
function report(name, failures) {
  if (failures.length === 0) {
    process.stdout.write(`ok   ${name}\n`);
  } else {
    failed++;
    process.stdout.write(`FAIL ${name}\n${failures.map((f) => `     ${f}\n`).join('')}`);
  }
}

for (const testCase of loadCases(options.cases)) {
  const failures = [];
  const lines = replyLines(testCase.reply);
  const output = { 1: [], 2: [] };
  const stdoutErrno = testCase.stdout === null ? TARGETS[testCase.stdout_target] : ERRNO_SUCCESS;
  if (stdoutErrno === undefined) {
    report(testCase.name, [`no host for a stdout of ${testCase.stdout_target}`]);
    continue;
  }
  const host = {
    readLine: () => Promise.resolve(lines.shift() || new Uint8Array(0)),
    write(fd, bytes) {
      if (fd === 1 && stdoutErrno !== ERRNO_SUCCESS) {
        return stdoutErrno;
      }
      output[fd].push(Buffer.from(bytes));
      return ERRNO_SUCCESS;
    },
  };
  const status = await runProgram(module, host);
  if (testCase.stdout !== null && text(output[1]) !== testCase.stdout) {
    failures.push('stdout ' + firstDifference(testCase.stdout, text(output[1])));
  }
  if (text(output[2]) !== testCase.stderr) {
    failures.push('stderr ' + firstDifference(testCase.stderr, text(output[2])));
  }
  if (status !== testCase.status) {
    failures.push(`exit status ${status}, expected ${testCase.status}`);
  }
  report(testCase.name, failures);
}

// The calls a correct program never makes, each against a fresh layer on one
// page of memory (65536 bytes) holding an iovec at 0 of 4 bytes at 16, and
// at 32 the case's own iovec (base, length).
// -1 and 2^31 are how a wasm i32 of 0xffffffff or 0x80000000 arrives.
const PAST = 65536;
const wrong = [
  ['fd_write to fd 2^31', 'fd_write', [-0x80000000, 0, 1, 8], ERRNO_BADF],
  ['fd_write to fd 3', 'fd_write', [3, 0, 1, 8], ERRNO_BADF],
  ['fd_write to stdin', 'fd_write', [0, 0, 1, 8], ERRNO_BADF],
  ['fd_write, iovecs past memory', 'fd_write', [1, PAST - 4, 1, 8], ERRNO_FAULT],
  ['fd_write, 2^32-1 iovecs', 'fd_write', [1, 0, -1, 8], ERRNO_FAULT],
  ['fd_write, a buffer past memory', 'fd_write', [1, 32, 1, 8], ERRNO_FAULT, [PAST - 2, 4]],
  ['fd_write, the count past memory', 'fd_write', [1, 0, 1, PAST - 2], ERRNO_FAULT],
  ['fd_read from stdout', 'fd_read', [1, 0, 1, 8], ERRNO_BADF],
  ['fd_read from fd 2^32-1', 'fd_read', [-1, 0, 1, 8], ERRNO_BADF],
  ['fd_read, a buffer past memory', 'fd_read', [0, 32, 1, 8], ERRNO_FAULT, [-16, 32]],
  ['fd_seek on stdout', 'fd_seek', [1, 0n, 0, 8], ERRNO_SPIPE],
  ['fd_seek on fd 2^31', 'fd_seek', [-0x80000000, 0n, 0, 8], ERRNO_BADF],
  ['fd_close of fd 3', 'fd_close', [3], ERRNO_BADF],
  ['fd_close of fd 2^31+1', 'fd_close', [-0x7fffffff], ERRNO_BADF],
  ['fd_fdstat_get of fd 2^31', 'fd_fdstat_get', [-0x80000000, 0], ERRNO_BADF],
  ['fd_fdstat_get, the stat past memory', 'fd_fdstat_get', [1, PAST - 23], ERRNO_FAULT],
];
for (const [name, call, args, expected, iovec = [16, 4]] of wrong) {
  const written = [];
  const wasi = createWasi({ readLine: () => Promise.resolve(new Uint8Array(0)),
                            write: (fd, bytes) => { written.push(bytes); return ERRNO_SUCCESS; } });
  const memory = new WebAssembly.Memory({ initial: 1 });
  const view = new DataView(memory.buffer);
  view.setUint32(0, 16, true);
  view.setUint32(4, 4, true);
  view.setUint32(32, iovec[0] >>> 0, true);
  view.setUint32(36, iovec[1], true);
  wasi.attach({ memory, asyncify_get_state: () => 0 });
  const got = wasi.imports.wasi_snapshot_preview1[call](...args);
  const failures = got === expected ? [] : [`gave errno ${got}, expected ${expected}`];
  if (written.length !== 0) {
    failures.push('wrote to the host anyway');
  }
  report(`${name}: errno ${expected}`, failures);
}

// Iovecs that are each within memory but together cover more than memory
// holds, or more than 2^31 - 1 bytes: refused before the host gets anything
// and before the layer makes a buffer of their total. Each
// on a fresh memory of `pages` pages whose iovecs, from 0, are `iovecs`
// copies of (0, length) and then the `extra` ones. The two at memory's size
// itself are written whole.
const PAGE = 65536;
const totals = [
  ['fd_write, 24,576 iovecs each over all of 3 pages', 'fd_write', 3, 24576, 3 * PAGE, [], ERRNO_INVAL],
  ['fd_write, 8,192 iovecs each over all of 1 page', 'fd_write', 1, 8192, PAGE, [], ERRNO_INVAL],
  ['fd_write, iovecs one byte past memory\'s size', 'fd_write', 1, 1, PAGE - 1, [[0, 2]], ERRNO_INVAL],
  ['fd_write, iovecs of memory\'s size exactly', 'fd_write', 1, 1, PAGE - 1, [[0, 1]], ERRNO_SUCCESS],
  ['fd_write, iovecs of 2^31 bytes on a memory larger', 'fd_write', 32769, 2, 2 ** 30, [], ERRNO_INVAL],
  ['fd_read, iovecs one byte past memory\'s size', 'fd_read', 1, 1, PAGE - 1, [[0, 2]], ERRNO_INVAL],
];
for (const [name, call, pages, copies, length, extra, expected] of totals) {
  let handed = 0;
  const wasi = createWasi({ readLine: () => Promise.resolve(new Uint8Array(0)),
                            write: (fd, bytes) => { handed += bytes.length; return ERRNO_SUCCESS; } });
  const memory = new WebAssembly.Memory({ initial: pages });
  const view = new DataView(memory.buffer);
  const iovecs = [...Array(copies).fill([0, length]), ...extra];
  iovecs.forEach(([base, size], i) => {
    view.setUint32(8 * i, base, true);
    view.setUint32(8 * i + 4, size, true);
  });
  // The count goes where no iovec is: past them, or at the end of memory.
  const countAt = Math.min(8 * iovecs.length, memory.buffer.byteLength - 4);
  wasi.attach({ memory, asyncify_get_state: () => 0 });
  let got;
  try {
    got = wasi.imports.wasi_snapshot_preview1[call](call === 'fd_write' ? 1 : 0, 0, iovecs.length, countAt);
  } catch (error) {
    got = String(error);
  }
  const failures = got === expected ? [] : [`gave ${got}, expected errno ${expected}`];
  const wanted = expected === ERRNO_SUCCESS ? iovecs.reduce((sum, [, size]) => sum + size, 0) : 0;
  if (call === 'fd_write' && handed !== wanted) {
    failures.push(`handed the host ${handed} bytes, expected ${wanted}`);
  }
  report(`${name}: errno ${expected}`, failures);
}

// Before attach there is no memory: the calls that would reach it answer
// EFAULT rather than throw, and the host hears nothing.
{
  let heard = 0;
  const wasi = createWasi({ readLine: () => { heard++; return Promise.resolve(new Uint8Array(0)); },
                            write: () => { heard++; return ERRNO_SUCCESS; } });
  const calls = wasi.imports.wasi_snapshot_preview1;
  const early = [['fd_write', [1, 0, 1, 8]], ['fd_write', [1, 0, 0, 8]], ['fd_read', [0, 0, 1, 8]],
                 ['fd_read', [0, 0, 0, 8]], ['fd_fdstat_get', [1, 0]]];
  const failures = [];
  for (const [call, args] of early) {
    let got;
    try {
      got = calls[call](...args);
    } catch (error) {
      got = String(error);
    }
    if (got !== ERRNO_FAULT) {
      failures.push(`${call}(${args.join(', ')}) gave ${got}, expected errno ${ERRNO_FAULT}`);
    }
  }
  if (heard !== 0) {
    failures.push(`the host was called ${heard} times`);
  }
  report('calls before attach: errno 21', failures);
}

// A closed stream stays closed.
{
  const wasi = createWasi({ readLine: () => Promise.resolve(new Uint8Array(0)), write: () => ERRNO_SUCCESS });
  wasi.attach({ memory: new WebAssembly.Memory({ initial: 1 }), asyncify_get_state: () => 0 });
  const calls = wasi.imports.wasi_snapshot_preview1;
  const answers = [calls.fd_close(1), calls.fd_close(1), calls.fd_write(1, 0, 0, 8), calls.fd_fdstat_get(1, 0)];
  const expected = [ERRNO_SUCCESS, ERRNO_BADF, ERRNO_BADF, ERRNO_BADF];
  report('fd_close, then fd 1 again', answers.join() === expected.join() ? [] :
    [`gave ${answers.join(', ')}, expected ${expected.join(', ')}`]);
}

process.stdout.write(`wasi-layer: ${failed === 0 ? 'all passed' : `${failed} failed`}\n`);
process.exit(failed === 0 ? 0 : 1);
