// The WASI runner (web/wasi-run.mjs) as a command-line tool:
// - each failure of its own is one line on standard error, naming the module
//   with its unsafe bytes escaped, and a status the program never gives; a
//   module that is a FIFO, a device or larger than the limit is refused
//   without reading it, and a trap while the module starts is a trap;
// - where node's system differs, it ends as the native program does: by
//   SIGPIPE when standard output's reader has gone, by SIGXFSZ past a
//   file-size limit, and "Is a directory" for such a standard input; an
//   endless standard input (/dev/zero) ends as the native program's does;
// - a standard stream left non-blocking is waited for without spinning and
//   nothing is lost: a reply typed slowly, in two parts, well after the
//   program has started to read, and a nearly full standard output whose
//   reader comes late;
// - a closed standard stream does what /dev/null does, as node opens that in
//   its place before the runner starts.
//
//   node web/test/wasi-runner.mjs --module quarterwave.wasm --cases tests/transcripts/cases.jsonl [--node NODE]
//
// perl sets a stream non-blocking (node has no fcntl) and measures the
// runner's processor time.
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, constants, createReadStream, mkdirSync, mkdtempSync, openSync, readSync, rmSync,
  truncateSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { caseWithRole, firstDifference, loadCases, parseOptions } from './cases.mjs';

const options = parseOptions(process.argv.slice(2),
  'wasi-runner: usage: wasi-runner.mjs --module PROGRAM.wasm --cases TRANSCRIPTS.json [--node NODE]\n',
  ['module', 'cases']);
const runner = fileURLToPath(new URL('../wasi-run.mjs', import.meta.url));
const command = [options.node || process.execPath, '--no-warnings', runner];
const cases = loadCases(options.cases);
const typical = caseWithRole(cases, 'typical');
const noNumber = caseWithRole(cases, 'no-number');
const PROMPT = 'Please enter frequency in MHZ. ->  ';
const CANNOT_RUN = 125;
const TRAPPED = 134;
// Long enough for the program to try the stream that is not ready, and to
// show in its processor time if it tried again and again instead of waiting.
const PAUSE_MS = 300;
const WAIT_MS = 20000;

const scratch = mkdtempSync(join(tmpdir(), 'wasi-runner-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const failures = [];
function check(name, problems) {
  process.stdout.write(problems.length === 0 ? `ok   ${name}\n` :
    `FAIL ${name}\n${problems.map((problem) => `     ${problem}\n`).join('')}`);
  failures.push(...problems);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A child's output as it comes, and its end: {text, done}.
function gather(stream) {
  const got = { text: '' };
  got.done = new Promise((resolve) => {
    stream.on('data', (data) => {
      got.text += data.toString('latin1');
    });
    // A stream the test destroyed ends with 'close' alone.
    stream.on('end', resolve);
    stream.on('close', resolve);
  });
  return got;
}

async function until(condition) {
  for (const start = Date.now(); !condition(); await sleep(10)) {
    if (Date.now() - start > WAIT_MS) {
      return false;
    }
  }
  return true;
}

// Runs the runner with `args`; `input` is written to its standard input.
// `shell` is a redirection, `before` a command the shell runs first; with
// `outputGone`, standard output's reader is gone before the runner writes.
// A run longer than `timeout` ms is stopped and its status says so.
async function run(args, { input = '', shell = null, before = '', outputGone = false, timeout = 0 } = {}) {
  const child = shell === null && before === '' ? spawn(command[0], [...command.slice(1), ...args]) :
    spawn('sh', ['-c', `${before} exec "$@" ${shell ?? ''}`, 'sh', ...command, ...args]);
  if (outputGone) {
    child.stdout.destroy();
  }
  const timer = timeout > 0 ? setTimeout(() => child.kill('SIGKILL'), timeout) : null;
  child.on('close', () => clearTimeout(timer));
  const out = gather(child.stdout);
  const err = gather(child.stderr);
  child.stdin.on('error', () => {});
  child.stdin.end(input);
  const status = await new Promise((resolve) => child.on('close', (code, signal) => resolve(code ?? signal)));
  await Promise.all([out.done, err.done]);
  return { status, stdout: out.text, stderr: err.text };
}

// --- The runner's own failures.

// Tiny modules, by their bytes: each section's size is under 128.
const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const section = (id, ...content) => [id, content.length, ...content];
const named = (text) => [text.length, ...Buffer.from(text, 'latin1')];
const oneVoidType = section(1, 1, 0x60, 0, 0);
const oneMemory = section(5, 1, 0, 1);
const modules = {
  'version-2.wasm': [0x00, 0x61, 0x73, 0x6d, 0x02, 0x00, 0x00, 0x00],
  'imports-env.wasm': [...header, ...oneVoidType, ...section(2, 1, ...named('env'), ...named('absent'), 0, 0)],
  'no-start.wasm': [...header, ...oneMemory, ...section(7, 1, ...named('memory'), 2, 0)],
  // _start is `unreachable`, or calls itself until the stack runs out.
  'traps.wasm': [...header, ...oneVoidType, ...section(3, 1, 0), ...oneMemory,
    ...section(7, 2, ...named('memory'), 2, 0, ...named('_start'), 0, 0), ...section(10, 1, 3, 0, 0x00, 0x0b)],
  'recurses.wasm': [...header, ...oneVoidType, ...section(3, 1, 0), ...oneMemory,
    ...section(7, 2, ...named('memory'), 2, 0, ...named('_start'), 0, 0), ...section(10, 1, 4, 0, 0x10, 0, 0x0b)],
  // The same `unreachable`, as the start section, run while instantiating.
  'traps-starting.wasm': [...header, ...oneVoidType, ...section(3, 1, 0), ...oneMemory,
    ...section(7, 2, ...named('memory'), 2, 0, ...named('_start'), 0, 0), ...section(8, 0),
    ...section(10, 1, 3, 0, 0x00, 0x0b)],
  'empty.wasm': [],
  'text.wasm': [...Buffer.from('14.2\n')],
};
for (const [name, bytes] of Object.entries(modules)) {
  writeFileSync(join(scratch, name), Buffer.from(bytes));
}
mkdirSync(join(scratch, 'folder.wasm'));
// A module one byte past the runner's limit (a sparse file: nothing is
// written), and a FIFO no one writes to, which must not keep it waiting.
const MODULE_LIMIT = 16 * 1024 * 1024;
writeFileSync(join(scratch, 'huge.wasm'), Buffer.from(header));
truncateSync(join(scratch, 'huge.wasm'), MODULE_LIMIT + 1);
const at = (name) => join(scratch, name);
const line = (path, reason) => `wasi-run: ${path}: ${reason}\n`;
// The line for `path` with V8's words for the reason, which `reason` matches.
const v8Line = (path, reason) =>
  new RegExp(`^${`wasi-run: ${path}: `.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}${reason}\n$`);
// [what, arguments, status, standard error exactly, or a pattern for V8's words]
const failing = [
  ['no module named', [], CANNOT_RUN,
    'wasi-run: usage: node --no-warnings wasi-run.mjs program.wasm [arguments...]\n'],
  ['a missing module', [at('missing.wasm')], CANNOT_RUN, line(at('missing.wasm'), 'No such file or directory')],
  ['a name with control bytes', [at('odd\x1b[2J\n\u202e.wasm')], CANNOT_RUN,
    line(at('odd\\x1b[2J\\x0a\\u{202e}.wasm'), 'No such file or directory')],
  ['a folder', [at('folder.wasm')], CANNOT_RUN, line(at('folder.wasm'), 'Is a directory')],
  ['a device', ['/dev/zero'], CANNOT_RUN, line('/dev/zero', 'not a regular file')],
  ['a FIFO', [at('fifo.wasm')], CANNOT_RUN, line(at('fifo.wasm'), 'not a regular file')],
  ['a module past the limit', [at('huge.wasm')], CANNOT_RUN,
    line(at('huge.wasm'), 'larger than 16 MiB, the most this runner reads as a module')],
  ['an empty module', [at('empty.wasm')], CANNOT_RUN, line(at('empty.wasm'), 'empty file, not a WebAssembly module')],
  ['a text', [at('text.wasm')], CANNOT_RUN, line(at('text.wasm'), 'not a WebAssembly module')],
  ['a module of another version', [at('version-2.wasm')], CANNOT_RUN,
    v8Line(at('version-2.wasm'), 'not a valid WebAssembly module: [^\\n]+')],
  ['a module with an import WASI lacks', [at('imports-env.wasm')], CANNOT_RUN,
    v8Line(at('imports-env.wasm'), 'cannot be linked: [^\\n]*env[^\\n]*')],
  ['a module without _start', [at('no-start.wasm')], CANNOT_RUN,
    v8Line(at('no-start.wasm'), 'cannot be started: [^\\n]*_start[^\\n]*')],
  ['a module that traps', [at('traps.wasm')], TRAPPED, line(at('traps.wasm'), 'stopped by a trap: unreachable')],
  ['a module that traps while it starts', [at('traps-starting.wasm')], TRAPPED,
    line(at('traps-starting.wasm'), 'stopped by a trap: unreachable')],
  ['a module whose stack overflows', [at('recurses.wasm')], TRAPPED,
    v8Line(at('recurses.wasm'), 'stopped by a trap: [^\\n]*stack[^\\n]*')],
];
if (spawnSync('mkfifo', [at('fifo.wasm')], { stdio: 'inherit' }).status !== 0) {
  throw new Error(`mkfifo ${at('fifo.wasm')} failed`);
}
for (const [what, args, status, stderr] of failing) {
  // Each takes well under a second: one that reads a device without end
  // is stopped before it can eat the machine's memory.
  const got = await run(args, { timeout: 5000 });
  const problems = [];
  if (got.status !== status) {
    problems.push(`exit status ${got.status}, expected ${status}`);
  }
  if (stderr instanceof RegExp ? !stderr.test(got.stderr) : got.stderr !== stderr) {
    problems.push(`standard error ${JSON.stringify(got.stderr)}, expected ${stderr instanceof RegExp ? stderr :
      JSON.stringify(stderr)}`);
  }
  if (got.stdout !== '') {
    problems.push(`standard output ${JSON.stringify(got.stdout)}, expected none`);
  }
  check(`runner failure: ${what}`, problems);
}

// --- Non-blocking standard streams.

// perl -e NONBLOCKING FD COMMAND...: runs COMMAND with descriptor FD (0 or
// 1) non-blocking, exits with its status and writes its processor time in
// ms to descriptor 3.
const NONBLOCKING = `
use Fcntl;
use POSIX ();
my ($fd, @command) = @ARGV;
my $stream = $fd == 0 ? \\*STDIN : \\*STDOUT;
fcntl($stream, F_SETFL, fcntl($stream, F_GETFL, 0) | O_NONBLOCK) or die "fcntl: $!\\n";
my $pid = fork() // die "fork: $!\\n";
if ($pid == 0) {
  POSIX::close(3);
  exec(@command) or POSIX::_exit(127);
}
waitpid($pid, 0) == $pid or die "waitpid: $!\\n";
my $status = $?;
my (undef, undef, $user, $system) = times;
open(my $cpu, '>&=', 3) or die "descriptor 3: $!\\n";
printf $cpu "%d\\n", 1000 * ($user + $system);
close($cpu);
exit($status & 127 ? 128 + ($status & 127) : $status >> 8);
`;

// Starts the runner on the module with descriptor `fd` non-blocking and
// the given stdio; gives the child, its output and its end.
function startNonBlocking(fd, stdio) {
  const child = spawn('perl', ['-e', NONBLOCKING, String(fd), ...command, options.module],
                      { stdio: [...stdio, 'pipe'] });
  const out = child.stdout ? gather(child.stdout) : null;
  const err = gather(child.stderr);
  const cpu = gather(child.stdio[3]);
  const ended = new Promise((resolve) => child.on('close', (code, signal) => resolve(code ?? signal)))
    .then(async (status) => {
      await Promise.all([err.done, cpu.done]);
      return { status, stderr: err.text, cpuMs: Number(cpu.text) };
    });
  return { child, out, ended };
}

// A FIFO in the scratch folder: a pipe the test can open at both ends.
let fifos = 0;
function fifo() {
  const path = join(scratch, `fifo-${++fifos}`);
  const made = spawnSync('mkfifo', [path], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (made.status !== 0) {
    throw new Error(`mkfifo ${path} failed`);
  }
  return path;
}

// The typical reply in two parts, each after `pause`, once the prompt is
// out; the report must come while standard input is still open.
async function slowWriter(pause) {
  const path = fifo();
  const readEnd = openSync(path, constants.O_RDONLY | constants.O_NONBLOCK);
  const writeEnd = openSync(path, constants.O_WRONLY);
  const { out, ended } = startNonBlocking(0, [readEnd, 'pipe', 'pipe']);
  closeSync(readEnd);
  const problems = [];
  if (!await until(() => out.text.endsWith(PROMPT))) {
    problems.push(`no prompt; got ${JSON.stringify(out.text)}`);
  }
  const half = Math.floor(typical.reply.length / 2);
  try {
    for (const part of [typical.reply.subarray(0, half), typical.reply.subarray(half)]) {
      await sleep(pause);
      writeSync(writeEnd, part);
    }
  } catch (error) {
    problems.push(`the reply could not be written: ${error.code}`);
  }
  if (!await until(() => out.text.length >= typical.stdout.length)) {
    problems.push('no report before standard input was closed');
  }
  closeSync(writeEnd);
  const end = await ended;
  await out.done;
  return { ...end, stdout: out.text, expected: typical.stdout, problems };
}

// A standard output with `room` bytes left in its pipe, the rest filled with
// '.', read only after `pause`: all it held, then the whole report.
async function lateReader(pause, room = 64) {
  const path = fifo();
  const early = openSync(path, constants.O_RDONLY | constants.O_NONBLOCK);
  const writeEnd = openSync(path, constants.O_WRONLY | constants.O_NONBLOCK);
  const page = Buffer.alloc(4096, '.');
  let held = 0;
  for (const size of [page.length, 1]) {
    try {
      for (;;) {
        held += writeSync(writeEnd, page, 0, size);
      }
    } catch (error) {
      if (error.code !== 'EAGAIN') {
        throw error;
      }
    }
  }
  held -= readSync(early, Buffer.alloc(room));
  const readEnd = openSync(path, constants.O_RDONLY);
  closeSync(early);
  const { child, ended } = startNonBlocking(1, ['pipe', writeEnd, 'pipe']);
  closeSync(writeEnd);
  child.stdin.end(typical.reply);
  await sleep(pause);
  const out = gather(createReadStream(null, { fd: readEnd }));
  const end = await ended;
  await out.done;
  return { ...end, stdout: out.text, expected: '.'.repeat(held) + typical.stdout, problems: [] };
}

for (const [what, start] of [['standard input waited for, typed slowly', slowWriter],
                             ['standard output waited for, nearly full and read late', lateReader]]) {
  const quick = await start(0);
  const slow = await start(PAUSE_MS);
  const problems = [...slow.problems];
  for (const got of [quick, slow]) {
    if (got.status !== typical.status) {
      problems.push(`exit status ${got.status}, expected ${typical.status}: ${JSON.stringify(got.stderr)}`);
    } else if (got.stderr !== '') {
      problems.push(`standard error ${JSON.stringify(got.stderr)}, expected none`);
    }
    if (got.stdout !== got.expected) {
      problems.push(`standard output ${firstDifference(got.expected, got.stdout)}`);
    }
  }
  // The processor time the waits took, beyond a run without them.
  if (slow.cpuMs - quick.cpuMs >= PAUSE_MS / 2) {
    problems.push(`busy while waiting: ${slow.cpuMs} ms of processor time, against ${quick.cpuMs} ms without waits`);
  }
  check(`${what} (${slow.cpuMs - quick.cpuMs} ms of processor time in the waits)`, problems);
}

// --- Where node's system is not the native program's.

// [what, run options, status (a signal's name where one ends it), standard error]
const nativeLike = [
  ['standard output whose reader has gone ends by SIGPIPE', { input: typical.reply, outputGone: true }, 'SIGPIPE', ''],
  ['a file-size limit ends it by SIGXFSZ',
    { input: typical.reply, before: 'ulimit -f 0;', shell: `>"${at('limited.out')}"` }, 'SIGXFSZ', ''],
  ['a directory as standard input', { shell: `<"${scratch}"` }, 2,
    'quarterwave: the reply could not be read: Is a directory\n'],
  ['an endless standard input, /dev/zero', { shell: '</dev/zero', timeout: WAIT_MS }, noNumber.status,
    noNumber.stderr],
];
for (const [what, runOptions, status, stderr] of nativeLike) {
  const got = await run([options.module], runOptions);
  const problems = [];
  if (got.status !== status) {
    problems.push(`exit status ${got.status}, expected ${status}`);
  }
  if (got.stderr !== stderr) {
    problems.push(`standard error ${JSON.stringify(got.stderr)}, expected ${JSON.stringify(stderr)}`);
  }
  check(what, problems);
}

// --- Closed standard streams.

// [what, shell redirection of the closed stream, of /dev/null, the reply]
const closed = [
  ['standard input', '<&-', '</dev/null', typical.reply],
  ['standard output', '>&-', '>/dev/null', typical.reply],
  ['standard error', '2>&-', '2>/dev/null', noNumber.reply],
];
for (const [what, closing, devNull, reply] of closed) {
  const gone = await run([options.module], { input: reply, shell: closing });
  const empty = await run([options.module], { input: reply, shell: devNull });
  const problems = [];
  for (const field of ['status', 'stdout', 'stderr']) {
    if (gone[field] !== empty[field]) {
      problems.push(`${field} ${JSON.stringify(gone[field])}, with /dev/null ${JSON.stringify(empty[field])}`);
    }
  }
  check(`${what} closed works as /dev/null`, problems);
}

process.exit(failures.length === 0 ? 0 : 1);
