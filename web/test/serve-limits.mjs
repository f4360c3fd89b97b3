// The dev server (web/test/serve.mjs) serves only inside its folder, even to
// a request that climbs out by an escaped separator into a folder beside it
// whose name begins the same, and answers 400 to a malformed address, then
// keeps serving.
//
//   node web/test/serve-limits.mjs
import { request } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { servePage } from './serve.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'serve-limits-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const PAGE = 'the page\n';
const SECRET = 'the key beside the page\n';
for (const [folder, name, text] of [['page', 'index.html', PAGE], ['page-secret', 'key.txt', SECRET],
                                    ['page', 'page-secret', 'a file inside\n']]) {
  mkdirSync(join(scratch, folder), { recursive: true });
  writeFileSync(join(scratch, folder, name), text);
}

// The request's target as written, not as a client library would tidy it.
function get(port, target) {
  return new Promise((resolve, reject) => {
    const sent = request({ host: '127.0.0.1', port, path: target, method: 'GET' }, (response) => {
      let body = '';
      response.setEncoding('latin1');
      response.on('data', (chunk) => {
        body += chunk;
      });
      response.on('end', () => resolve({ status: response.statusCode, body }));
    });
    sent.on('error', reject);
    sent.setTimeout(10000, () => sent.destroy(new Error('no answer in 10 s')));
    sent.end();
  });
}

// [target, status, body (null: not compared)], in order: the served file
// after the malformed ones shows the server still answers.
const requests = [
  ['/', 200, PAGE],
  ['/..%2fpage-secret/key.txt', 403, null],
  ['/%2e%2e%2fpage-secret%2fkey.txt', 403, null],
  ['/../page-secret/key.txt', 404, null],
  ['/page-secret', 200, 'a file inside\n'],
  ['/%E0%A4%A', 400, null],
  ['/%', 400, null],
  ['//[', 400, null],
  ['/index.html', 200, PAGE],
];
const served = await servePage(join(scratch, 'page'));
let failed = false;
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
await served.close();
process.exit(failed ? 1 : 0);
