// A static server for the built page, on 127.0.0.1 only, for the browser
// test and for trying the page by hand:
//
//   node web/test/serve.mjs PAGE_DIR [PORT]
//
// prints the address it serves on, then serves until it is stopped. As a
// module, servePage(root, {port, missing}) starts one and gives {url, port,
// close()}; `missing` names files it answers 404 for, as a host without them.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export function servePage(root, { port = 0, missing = [] } = {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const name = path.endsWith('/') ? path + 'index.html' : path;
    const file = normalize(join(root, name));
    if (!file.startsWith(normalize(root))) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (missing.includes(name.slice(1))) {
        throw new Error('left out');
      }
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const chosen = server.address().port;
      resolve({
        url: `http://127.0.0.1:${chosen}/`,
        port: chosen,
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
  const served = await servePage(root, { port: Number(port) });
  process.stdout.write(`serving ${root} on ${served.url}\n`);
}
