// A stand-in for `designmap serve` that serves web/ and a fixed map text
// (GET /api/map, with ?since=), with the same headers and token check.
// It changes nothing: an action answers as a read-only map does. The
// first-paint benchmark serves its generated maps with it; run by hand it
// shows a map text in a browser without the database:
//   node tests/web/mock-server.mjs MAPFILE [PICTUREFOLDER] [PORT]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const webRoot = path.resolve(here, '../../web');

const CSP = "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

export function startMockServer({ mapText, picturesDir = null, port = 0, user = null }) {
  const token = crypto.randomBytes(16).toString('hex');
  let current = mapText;
  let stamp = 1;
  const server = http.createServer((req, res) => {
    const send = (status, type, body, extra = {}) => {
      res.writeHead(status, {
        'Content-Type': type, 'Content-Security-Policy': CSP, 'X-Content-Type-Options': 'nosniff',
        'Cache-Control': 'no-store', ...extra,
      });
      res.end(body);
    };
    const url = new URL(req.url, 'http://localhost');
    const name = decodeURIComponent(url.pathname.split('/').pop() || '');
    const plain = name && !name.includes('..') && !/[\\/:\0]/.test(name);
    if (req.method === 'GET' && url.pathname === '/') {
      const page = fs.readFileSync(path.join(webRoot, 'index.html'), 'utf8').replace('@TOKEN@', token);
      return send(200, 'text/html; charset=utf-8', page);
    }
    if (req.method === 'GET' && url.pathname === '/vendor/d3-hierarchy.js') {
      return send(200, 'text/javascript', fs.readFileSync(path.join(webRoot, 'node_modules/d3-hierarchy/dist/d3-hierarchy.min.js')));
    }
    if (req.method === 'GET' && url.pathname.startsWith('/app/') && plain) {
      const file = path.join(webRoot, 'src', name);
      if (fs.existsSync(file)) {
        return send(200, name.endsWith('.css') ? 'text/css' : 'text/javascript', fs.readFileSync(file));
      }
    }
    if (req.method === 'GET' && url.pathname.startsWith('/pictures/') && plain && picturesDir && name.endsWith('.png')) {
      const file = path.join(picturesDir, name);
      if (fs.existsSync(file)) return send(200, 'image/png', fs.readFileSync(file), { 'Cache-Control': 'max-age=3600' });
    }
    if (req.method === 'GET' && url.pathname === '/api/map') {
      const since = url.searchParams.get('since');
      if (since !== null && since === String(stamp)) {
        return send(200, 'application/json', JSON.stringify({ unchanged: true, stamp: String(stamp) }));
      }
      return send(200, 'application/json', JSON.stringify({
        map: current, stamp: String(stamp), user: user || { login: 'ada', name: 'Ada Lovelace', image: '', on: 'y' },
        readonly: false,
      }));
    }
    if (req.method === 'POST' && url.pathname === '/api/action') {
      const host = req.headers.host;
      const okOrigin = req.headers.origin === 'http://' + host;
      if (!okOrigin || req.headers['x-designmap-token'] !== token) {
        return send(403, 'application/json', JSON.stringify({ ok: false, message: 'refused' }));
      }
      return send(200, 'application/json', JSON.stringify({ ok: false, message: 'The stand-in server changes nothing.' }));
    }
    send(404, 'text/plain', 'not found');
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      const address = 'http://127.0.0.1:' + server.address().port + '/';
      resolve({
        url: address,
        token,
        // Another user stored a newer map.
        setMap(text) { current = text; stamp++; },
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [mapFile, picturesDir, port] = process.argv.slice(2);
  if (!mapFile) {
    console.error('usage: node tests/web/mock-server.mjs MAPFILE [PICTUREFOLDER] [PORT]');
    process.exit(2);
  }
  const text = JSON.stringify(JSON.parse(fs.readFileSync(mapFile, 'utf8')));
  const server = await startMockServer({ mapText: text, picturesDir: picturesDir || null, port: Number(port || 0) });
  console.log(server.url);
}
