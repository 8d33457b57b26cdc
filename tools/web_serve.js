#!/usr/bin/env node
// Serves the browser build's site (build-web/site) over HTTP, gzipped where the browser
// accepts it. Only files inside the site folder are served.
//
//   node tools/web_serve.js [--dir build-web/site] [--host 127.0.0.1] [--port 8080]
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.pack': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8'
};

// Resolves to the started server; `log` gets one line a request (or nothing).
function serve({dir, host = '127.0.0.1', port = 8080, log = null}) {
  const root = fs.realpathSync(dir);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if ((req.method !== 'GET' && req.method !== 'HEAD') || !file.startsWith(root + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        if (log) log(`404 ${rel}`);
        return;
      }
      const headers = {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                       'Cache-Control': 'no-cache'};
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        data = zlib.gzipSync(data, {level: 6});
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = data.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : data);
      if (log) log(`200 ${rel} ${data.length}`);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const args = process.argv.slice(2);
  const opt = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  const dir = opt('--dir', path.join(__dirname, '..', 'build-web', 'site'));
  const host = opt('--host', '127.0.0.1');
  const port = Number(opt('--port', '8080'));
  serve({dir, host, port}).then(() => {
    let hosts = [host];
    if (host === '0.0.0.0') {
      hosts = Object.values(require('os').networkInterfaces()).flat()
        .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);
      hosts.unshift('127.0.0.1');
    }
    for (const h of hosts) console.log(`Mall Day: http://${h}:${port}/`);
    console.log('(Ctrl+C stops the server)');
  }, (e) => {
    console.error(`web_serve: ${e.message}`);
    process.exit(1);
  });
}
