// The WASI runner (web/wasi-run.mjs) on a terminal, as a user starts it:
// under a pseudo-terminal (util-linux's script), the prompt must show
// before the program waits, and the reply typed then must be read. The
// screen must hold the typical transcript with the typed reply echoed after
// the prompt, every line end as the terminal writes it (CR LF).
//
//   node web/test/wasi-terminal.mjs --module quarterwave.wasm --cases tests/transcripts/cases.jsonl [--node NODE]
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { caseWithRole, firstDifference, loadCases, parseOptions } from './cases.mjs';

const options = parseOptions(process.argv.slice(2),
  'wasi-terminal: usage: wasi-terminal.mjs --module PROGRAM.wasm --cases TRANSCRIPTS.json [--node NODE]\n',
  ['module', 'cases']);
const runner = fileURLToPath(new URL('../wasi-run.mjs', import.meta.url));
const typical = caseWithRole(loadCases(options.cases), 'typical');
const PROMPT = 'Please enter frequency in MHZ. ->  ';
const WAIT = 20000;

const quote = (word) => `'${word.replace(/'/g, `'\\''`)}'`;
const command = [options.node || process.execPath, '--no-warnings', runner, options.module].map(quote).join(' ');
const terminal = spawn('script', ['--quiet', '--return', '--command', command, '/dev/null'],
                       { stdio: ['pipe', 'pipe', 'inherit'] });
let screen = '';
let typed = false;
const reply = typical.reply.toString('latin1');
const failures = [];
const timer = setTimeout(() => {
  failures.push(typed ? 'the run did not end after the reply' : 'no prompt on the terminal before the program waits');
  terminal.kill();
}, WAIT);
terminal.stdout.on('data', (data) => {
  screen += data.toString('latin1');
  if (!typed && screen.endsWith(PROMPT)) {
    typed = true;
    terminal.stdin.write(reply);
  }
});
const status = await new Promise((resolve) => terminal.on('close', (code) => resolve(code)));
clearTimeout(timer);
const at = typical.stdout.indexOf(PROMPT) + PROMPT.length;
const expected = (typical.stdout.slice(0, at) + reply + typical.stdout.slice(at)).replace(/\n/g, '\r\n');
if (screen !== expected) {
  failures.push('the terminal ' + firstDifference(expected, screen));
}
if (status !== typical.status) {
  failures.push(`exit status ${status}, expected ${typical.status}`);
}
process.stdout.write(failures.length === 0 ? `ok   ${typical.name} typed on a terminal\n` :
  `FAIL ${typical.name} typed on a terminal\n${failures.map((f) => `     ${f}\n`).join('')}`);
process.exit(failures.length === 0 ? 0 : 1);
