// A static server for the built page, on 127.0.0.1 only, for the browser
// test and for trying the page by hand:
//
//   node web/test/serve.mjs PAGE_DIR [PORT]
//
// prints the address it serves on, then serves until it is stopped, with the
// headers of the page's _headers, and prints every policy violation a browser
// reports, its control characters escaped. It serves regular files only,
// by their real path, which must lie under PAGE_DIR's: a symlink out of the
// folder, a FIFO or a device is not found. A report is taken only from the
// page's own origin (403 otherwise) and up to REPORT_LIMIT bytes (413
// beyond). As a module, servePage(root, {port, missing, headers}) starts one
// and gives {url, port, violations, close()}; `missing` names files it
// answers 404 for, as a host without them; `failing`, a status of 500 or
// more, is the one answer to every request, as a host that is down; with
// `headers`, every file gets
// those of the page's _headers, each policy with a report-uri of the server's own,
// and `violations` holds the reports that came there.
import { createServer } from 'node:http';
import { constants, readFileSync, realpathSync } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

const REPORTS = '/policy-violations';
// A browser's report is a few hundred bytes.
export const REPORT_LIMIT = 64 * 1024;

// Text shown on one line of a terminal, whatever it holds: control and
// format characters (an escape, a newline, a bidirectional override) are
// written as escapes.
export function printable(text) {
  return String(text).replace(/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu, (c) => {
    const code = c.codePointAt(0);
    return code < 0x100 ? `\\x${code.toString(16).padStart(2, '0')}` : `\\u{${code.toString(16)}}`;
  });
}

// Whether a request comes from a page this server served: sent to the
// address it listens on (not a name that another site's DNS points here),
// and by the browser's word from the same origin. A page with Referrer-Policy
// no-referrer may send "null" for its own origin; Sec-Fetch-Site, which no
// page can set, must then say same-origin.
function fromOwnPage(request, port) {
  const host = request.headers.host;
  if (host !== `127.0.0.1:${port}` && host !== `localhost:${port}`) {
    return false;
  }
  const site = request.headers['sec-fetch-site'];
  const origin = request.headers.origin;
  if (site !== undefined && site !== 'same-origin') {
    return false;
  }
  return origin === undefined || origin === `http://${host}` || (origin === 'null' && site === 'same-origin');
}

// The report's body as text, or null once it passes REPORT_LIMIT, when the
// rest is read and dropped as it comes.
function readReport(request) {
  return new Promise((resolveBody, rejectBody) => {
    if (Number(request.headers['content-length']) > REPORT_LIMIT) {
      request.resume();
      resolveBody(null);
      return;
    }
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > REPORT_LIMIT) {
        chunks.length = 0;
      } else {
        chunks.push(chunk);
      }
    });
    request.on('end', () => resolveBody(size > REPORT_LIMIT ? null : Buffer.concat(chunks).toString('utf8')));
    request.on('error', rejectBody);
  });
}

// A regular file's bytes by its real path, if that lies under `inside` (a
// real path ending in the separator); null for anything else. It is opened
// without waiting, as a FIFO's open would wait for a writer, and checked by
// what was opened.
async function regularFileUnder(inside, file) {
  let handle;
  try {
    const real = await realpath(file);
    if (!real.startsWith(inside)) {
      return null;
    }
    handle = await open(real, constants.O_RDONLY | constants.O_NONBLOCK);
    if (!(await handle.stat()).isFile()) {
      return null;
    }
    return await handle.readFile();
  } catch {
    return null;
  } finally {
    await handle?.close();
  }
}

// The page's _headers (its build's, web/headers with the policy filled in)
// as [{path, headers: [[name, value]]}]: a path line, then its headers
// indented.
function readHeaderRules(root) {
  const rules = [];
  const text = readFileSync(join(root, '_headers'), 'utf8');
  for (const line of text.split('\n')) {
    if (line.trim() === '' || line.startsWith('#')) {
      continue;
    }
    const header = /^\s+([^:\s]+):\s*(.*)$/.exec(line);
    if (header === null) {
      rules.push({ path: line.trim(), headers: [] });
    } else {
      rules.at(-1).headers.push([header[1], header[2]]);
    }
  }
  return rules;
}

// The headers for `path`, each policy with the server's own report-uri.
function headersFor(rules, path) {
  const named = rules.filter((rule) => (rule.path.endsWith('*') ? path.startsWith(rule.path.slice(0, -1)) :
    path === rule.path));
  const headers = {};
  for (const [name, value] of named.flatMap((rule) => rule.headers)) {
    headers[name] = name === 'Content-Security-Policy' ? `${value}; report-uri ${REPORTS}` : value;
  }
  return headers;
}

export function servePage(root, { port = 0, missing = [], failing = 0, headers = false } = {}) {
  const rules = headers ? readHeaderRules(root) : [];
  const violations = [];
  // Only what lies under the root: a resolved path that starts with it and
  // its separator, so that a folder beside it whose name begins the same
  // (page-secret beside page) stays out.
  const top = resolve(root);
  const inside = top.endsWith(sep) ? top : top + sep;
  const realTop = realpathSync(top);
  const realInside = realTop.endsWith(sep) ? realTop : realTop + sep;
  const server = createServer(async (request, response) => {
    if (failing >= 500) {
      response.writeHead(failing, { 'Content-Type': 'text/html; charset=utf-8' }).end('<h1>The host is down</h1>\n');
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      // A malformed escape (%E0%A4%A) or address.
      response.writeHead(400).end();
      return;
    }
    if (request.method === 'POST' && path === REPORTS) {
      if (!fromOwnPage(request, server.address().port)) {
        request.resume();
        response.writeHead(403).end();
        return;
      }
      let report = null;
      try {
        report = await readReport(request);
      } catch {
        return;
      }
      if (report === null) {
        response.writeHead(413).end();
        return;
      }
      violations.push(report);
      response.writeHead(204).end();
      return;
    }
    const name = path.endsWith('/') ? path + 'index.html' : path;
    const file = resolve(join(inside, name));
    if (!file.startsWith(inside)) {
      response.writeHead(403).end();
      return;
    }
    // A host reads _headers; it serves it to no one.
    const hidden = missing.includes(name.slice(1)) || name === '/_headers';
    const body = hidden ? null : await regularFileUnder(realInside, file);
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
      ...headersFor(rules, path) });
    response.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const chosen = server.address().port;
      resolve({
        url: `http://127.0.0.1:${chosen}/`,
        port: chosen,
        violations,
        // Stopped for real: the open connections go too, as with a host
        // that is gone.
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [root, port = '0'] = process.argv.slice(2);
  if (!root) {
    process.stderr.write('serve: usage: serve.mjs PAGE_DIR [PORT]\n');
    process.exit(2);
  }
  const served = await servePage(root, { port: Number(port), headers: true });
  process.stdout.write(`serving ${root} on ${served.url}\n`);
  setInterval(() => {
    for (const report of served.violations.splice(0)) {
      process.stdout.write(`policy violation: ${printable(report)}\n`);
    }
  }, 500);
}
