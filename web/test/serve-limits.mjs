// The dev server (web/test/serve.mjs) serves only inside its folder, even to
// a request that climbs out by an escaped separator into a folder beside it
// whose name begins the same, or by a symlink; it serves regular files only,
// and requests for a FIFO neither block it nor are answered with one; it
// answers 400 to a malformed address, then keeps serving. It takes a
// policy report only from its own page's origin and only up to its limit,
// and prints reports with their control characters escaped.
//
//   node web/test/serve-limits.mjs
import { spawn, spawnSync } from 'node:child_process';
import { request } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { REPORT_LIMIT, servePage } from './serve.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'serve-limits-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const PAGE = 'the page\n';
const SECRET = 'the key beside the page\n';
for (const [folder, name, text] of [['page', 'index.html', PAGE], ['page-secret', 'key.txt', SECRET],
                                    ['page', 'page-secret', 'a file inside\n'],
                                    ['page', '_headers', '/*\n  X-Content-Type-Options: nosniff\n']]) {
  mkdirSync(join(scratch, folder), { recursive: true });
  writeFileSync(join(scratch, folder, name), text);
}
// Symlinks out of the folder, to a file and to the folder beside it, and one
// that stays inside; a FIFO no one writes to.
symlinkSync('../page-secret/key.txt', join(scratch, 'page', 'link.txt'));
symlinkSync('../page-secret', join(scratch, 'page', 'linked-folder'));
symlinkSync('index.html', join(scratch, 'page', 'inside.html'));
if (spawnSync('mkfifo', [join(scratch, 'page', 'fifo.txt')], { stdio: 'inherit' }).status !== 0) {
  throw new Error('mkfifo failed');
}

// The request's target as written, not as a client library would tidy it;
// `body` is sent with its length, or in chunks with none when `chunked`.
function send(port, target, { method = 'GET', headers = {}, body = null, chunked = false } = {}) {
  return new Promise((resolve, reject) => {
    const sent = request({ host: '127.0.0.1', port, path: target, method, headers }, (response) => {
      let body = '';
      response.setEncoding('latin1');
      response.on('data', (chunk) => {
        body += chunk;
      });
      response.on('end', () => resolve({ status: response.statusCode, body }));
    });
    sent.on('error', reject);
    sent.setTimeout(10000, () => sent.destroy(new Error('no answer in 10 s')));
    if (body !== null && !chunked) {
      sent.setHeader('Content-Length', Buffer.byteLength(body));
    }
    sent.end(body ?? undefined);
  });
}
const get = (port, target) => send(port, target);

// [target, status, body (null: not compared)], in order: the served file
// after the malformed ones shows the server still answers.
const requests = [
  ['/', 200, PAGE],
  ['/..%2fpage-secret/key.txt', 403, null],
  ['/%2e%2e%2fpage-secret%2fkey.txt', 403, null],
  ['/../page-secret/key.txt', 404, null],
  ['/page-secret', 200, 'a file inside\n'],
  ['/link.txt', 404, null],
  ['/linked-folder/key.txt', 404, null],
  ['/inside.html', 200, PAGE],
  ['/fifo.txt', 404, null],
  ['/%E0%A4%A', 400, null],
  ['/%', 400, null],
  ['//[', 400, null],
  ['/index.html', 200, PAGE],
  // The host's own file, which a host serves to no one.
  ['/_headers', 404, null],
];
const served = await servePage(join(scratch, 'page'));
let failed = false;
// The server's four threads for files each held by a FIFO would stop it.
await Promise.all(Array.from({ length: 8 }, () => get(served.port, '/fifo.txt').catch(() => null)));
for (const [target, status, body] of requests) {
  let got;
  try {
    got = await get(served.port, target);
  } catch (error) {
    got = { status: error.message, body: '' };
  }
  const problems = [];
  if (got.status !== status) {
    problems.push(`status ${got.status}, expected ${status}`);
  }
  if (body !== null && got.body !== body) {
    problems.push(`body ${JSON.stringify(got.body)}, expected ${JSON.stringify(body)}`);
  }
  if (got.body.includes(SECRET)) {
    problems.push('the file beside the page was served');
  }
  process.stdout.write(problems.length === 0 ? `ok   GET ${target}\n` :
    `FAIL GET ${target}\n${problems.map((problem) => `     ${problem}\n`).join('')}`);
  failed ||= problems.length > 0;
}

// --- Policy reports: [what, request headers, body, chunked, status].
const own = `127.0.0.1:${served.port}`;
const REPORT = '{"csp-report":{"violated-directive":"img-src"}}';
const reports = [
  ['from its own page', { Origin: `http://${own}`, 'Sec-Fetch-Site': 'same-origin' }, REPORT, false, 204],
  ['from its own page with no referrer, as WebKit sends it (Origin null)', { Origin: 'null', 'Sec-Fetch-Site': 'same-origin' },
    REPORT, false, 204],
  ['from another origin', { Origin: 'http://attacker.example', 'Sec-Fetch-Site': 'cross-site' }, REPORT, false,
    403],
  ['from another origin that says nothing else', { Origin: 'http://attacker.example' }, REPORT, false, 403],
  ['from another site, Origin null', { Origin: 'null', 'Sec-Fetch-Site': 'cross-site' }, REPORT, false, 403],
  ['to a name another site points here', { Host: `attacker.example:${served.port}`,
    Origin: `http://attacker.example:${served.port}`, 'Sec-Fetch-Site': 'same-origin' }, REPORT, false, 403],
  ['at the limit', { Origin: `http://${own}` }, 'x'.repeat(REPORT_LIMIT), false, 204],
  ['past the limit, with its length', { Origin: `http://${own}` }, 'x'.repeat(REPORT_LIMIT + 1), false, 413],
  ['past the limit, in chunks', { Origin: `http://${own}` }, 'x'.repeat(4 * REPORT_LIMIT), true, 413],
];
for (const [what, headers, body, chunked, status] of reports) {
  const before = served.violations.length;
  let got;
  try {
    got = await send(served.port, '/policy-violations', { method: 'POST', headers, body, chunked });
  } catch (error) {
    got = { status: error.message };
  }
  const problems = got.status === status ? [] : [`status ${got.status}, expected ${status}`];
  const kept = served.violations.slice(before);
  if (JSON.stringify(kept) !== JSON.stringify(status === 204 ? [body] : [])) {
    problems.push(`kept ${kept.length} report(s) of ${kept.map((report) => report.length)} bytes`);
  }
  process.stdout.write(problems.length === 0 ? `ok   POST a report ${what}
` :
    `FAIL POST a report ${what}
${problems.map((problem) => `     ${problem}
`).join('')}`);
  failed ||= problems.length > 0;
}
await served.close();

// --- The command prints a report on one line, its control characters escaped.
const command = spawn(process.execPath, [fileURLToPath(new URL('./serve.mjs', import.meta.url)),
                                         join(scratch, 'page')], { stdio: ['ignore', 'pipe', 'inherit'] });
let printed = '';
let waiting = () => {};
command.stdout.on('data', (data) => {
  printed += data.toString('latin1');
  waiting();
});
// The first match of `pattern` in what the command printed, once it is there.
const printedLine = (pattern) => new Promise((resolve) => {
  waiting = () => {
    const found = pattern.exec(printed);
    if (found) {
      resolve(found);
    }
  };
  waiting();
});
const timeout = setTimeout(() => command.kill(), 10000);
const [, port] = await printedLine(/^serving .* on http:\/\/127\.0\.0\.1:(\d+)\/\n/);
await send(Number(port), '/policy-violations', { method: 'POST', headers: { Origin: `http://127.0.0.1:${port}` },
                                                 body: '{"sample":"\x1b[2J\x07\n\u202e"}' });
const [shown] = await printedLine(/policy violation: [^\n]*\n/);
clearTimeout(timeout);
command.kill();
const expected = 'policy violation: {"sample":"\\x1b[2J\\x07\\x0a\\u{202e}"}\n';
const printedOk = shown === expected;
process.stdout.write(printedOk ? 'ok   a report printed with its control characters escaped\n' :
  `FAIL a report printed with its control characters escaped\n     ${JSON.stringify(shown)}, expected ` +
  `${JSON.stringify(expected)}\n`);
failed ||= !printedOk;
process.exit(failed ? 1 : 0);
