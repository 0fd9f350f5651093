#!/usr/bin/env node
// Serves md2d's web edition (build-web/, made by tools/build-web.sh) on this computer only:
//
//   node tools/serve-web.mjs [--port N] [--root DIR]
//
// Port 8000 by default, --port 0 takes a free one; the address is printed once the server
// listens (md2d web edition: http://127.0.0.1:PORT/). GET and HEAD only, files under the root
// only, every answer with the page's Content-Security-Policy: a worker takes its policy from
// its own script's response, not from the page's <meta>. Node's standard library only.
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const usage = 'usage: node tools/serve-web.mjs [--port N] [--root DIR]';

// The same policy as index.html's <meta>: the page's own files, WebAssembly compiled from
// them, no inline script or style, no plug-ins, no form posts.
export const contentSecurityPolicy = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self'",
  "img-src 'self' data: blob:",
  "connect-src 'self'",
  "worker-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json; charset=utf-8',
  '.md2d': 'application/json; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

function fail(message) {
  process.stderr.write(`serve-web: ${message}\n${usage}\n`);
  process.exit(2);
}

function parseArguments(args) {
  const options = {
    port: 8000,
    root: fileURLToPath(new URL('../build-web', import.meta.url)),
  };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--help' || arg === '-h') {
      process.stdout.write(`${usage}\n`);
      process.exit(0);
    }
    if (arg !== '--port' && arg !== '--root')
      fail(`unknown option '${arg}'`);
    if (i + 1 >= args.length)
      fail(`${arg} needs a value`);
    const value = args[++i];
    if (arg === '--port') {
      if (!/^\d{1,5}$/.test(value) || Number(value) > 65535)
        fail(`'${value}' is not a port number (0 to 65535)`);
      options.port = Number(value);
    } else {
      options.root = resolve(value);
    }
  }
  return options;
}

function send(response, status, text, headers = {}) {
  response.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    ...headers,
  });
  response.end(response.req.method === 'HEAD' ? undefined : text);
}

// The file a request's path names, or null when it names none under root. The path is decoded
// and normalised first, so "..", "%2e%2e" and "%2f" cannot climb out; symbolic links are
// followed and must stay inside too.
async function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return { status: 400, message: 'bad request: the path is not valid percent-encoding' };
  }
  if (path.includes('\0') || path.includes('\\'))
    return { status: 400, message: 'bad request: the path has a forbidden character' };
  if (path.endsWith('/'))
    path += 'index.html';
  const full = resolve(root, `.${path}`);
  if (full !== root && !full.startsWith(root + sep))
    return { status: 403, message: 'forbidden: outside the served folder' };
  let real;
  try {
    real = await realpath(full);
  } catch {
    return { status: 404, message: 'not found' };
  }
  if (real !== root && !real.startsWith(root + sep))
    return { status: 403, message: 'forbidden: outside the served folder' };
  const info = await stat(real);
  if (info.isDirectory())
    return { status: 301, location: `${urlPath}/` };
  if (!info.isFile())
    return { status: 404, message: 'not found' };
  return { status: 200, file: real, size: info.size };
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  let root;
  try {
    root = await realpath(options.root);
    if (!(await stat(root)).isDirectory())
      throw new Error('not a folder');
  } catch {
    process.stderr.write(`serve-web: no folder ${options.root} to serve; ` +
                         'bash tools/build-web.sh builds the web edition into build-web/\n');
    process.exit(1);
  }

  const server = createServer(async (request, response) => {
    response.setHeader('Content-Security-Policy', contentSecurityPolicy);
    response.setHeader('X-Content-Type-Options', 'nosniff');
    response.setHeader('Referrer-Policy', 'no-referrer');
    // Rebuilt files are picked up at once: the browser asks again each time.
    response.setHeader('Cache-Control', 'no-cache');
    try {
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        send(response, 405, 'method not allowed: GET and HEAD only\n', { Allow: 'GET, HEAD' });
        return;
      }
      const urlPath = new URL(request.url, 'http://127.0.0.1').pathname;
      const found = await fileFor(root, urlPath);
      if (found.status === 301) {
        send(response, 301, 'moved\n', { Location: found.location });
        return;
      }
      if (found.status !== 200) {
        send(response, found.status, `${found.message}\n`);
        return;
      }
      response.writeHead(200, {
        'Content-Type': mimeTypes[extname(found.file).toLowerCase()] ??
                        'application/octet-stream',
        'Content-Length': found.size,
      });
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      const stream = createReadStream(found.file);
      stream.on('error', () => response.destroy());
      stream.pipe(response);
    } catch (error) {
      if (!response.headersSent)
        send(response, 500, `internal error: ${error.message}\n`);
      else
        response.destroy();
    }
  });

  server.on('error', (error) => {
    process.stderr.write(`serve-web: cannot listen on 127.0.0.1:${options.port}: ` +
                         `${error.message}\n`);
    process.exit(1);
  });
  server.listen(options.port, '127.0.0.1', () => {
    process.stdout.write(`md2d web edition: http://127.0.0.1:${server.address().port}/\n`);
  });
  const stop = () => server.close(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

main();
