// What the browser tests share: finding chromium and playwright-core (a
// test file exits with 77, which CTest counts as skipped, only when one of
// them is missing), running the designmap tool on a demo database in a
// temporary folder, starting `designmap serve` on a free port, and opening
// the page with its script errors collected.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceRoot = path.resolve(here, '../..');
export const webRoot = path.join(sourceRoot, 'web');

export const SKIP = 77;

function which(name) {
  const found = spawnSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' });
  return found.status === 0 ? found.stdout.trim() : '';
}

// Exits as skipped, saying why, when the browser or the page's packages
// are not installed; returns playwright-core's chromium launcher.
export async function browserOrSkip() {
  const chromiumPath = process.env.DESIGNMAP_CHROMIUM || which('chromium');
  const playwright = path.join(webRoot, 'node_modules', 'playwright-core', 'index.mjs');
  const d3 = path.join(webRoot, 'node_modules', 'd3-hierarchy', 'dist', 'd3-hierarchy.min.js');
  const missing = [];
  if (!chromiumPath) missing.push('chromium (apt-get install chromium)');
  if (!fs.existsSync(playwright) || !fs.existsSync(d3)) missing.push('web/node_modules (npm ci --prefix web)');
  if (missing.length) {
    console.log('SKIPPED: the browser tests need ' + missing.join(' and ') + '.');
    process.exit(SKIP);
  }
  const { chromium } = await import(pathToFileURL(playwright).href);
  return {
    // Debian's chromium writes launcher and D-Bus warnings on stderr;
    // they are no failure.
    launch: () => chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] }),
  };
}

export function toolOrSkip() {
  const tool = process.env.DESIGNMAP_TOOL;
  if (!tool || !fs.existsSync(tool)) {
    console.log('SKIPPED: DESIGNMAP_TOOL names no built designmap tool (run the tests through CTest).');
    process.exit(SKIP);
  }
  return tool;
}

export function tempFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'designmap-web-' + name + '-'));
}

export function artifactsFolder() {
  const folder = process.env.DESIGNMAP_WEB_ARTIFACTS || path.join(sourceRoot, 'build', 'web-artifacts');
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// One user's runs of the tool over a demo database.
export class Demo {
  constructor(tool, folder) {
    this.tool = tool;
    this.folder = folder;
    this.db = path.join(folder, 'plm.db');
    this.scratch = path.join(folder, 'scratch');
    this.env = { ...process.env, HSK_PRB_TMP: this.scratch, NO_COLOR: '1' };
    delete this.env.DESIGNMAP_USER;
    delete this.env.DESIGNMAP_DB;
  }

  static create(tool, name) {
    const folder = path.join(tempFolder(name), 'demo');
    execFileSync(tool, ['demo', folder], { env: { ...process.env, NO_COLOR: '1' }, stdio: 'pipe' });
    return new Demo(tool, folder);
  }

  run(user, args) {
    return execFileSync(this.tool, ['--db', this.db, '--user', user, ...args], { env: this.env, encoding: 'utf8', stdio: 'pipe' });
  }

  // The stored map, read by another run of the tool.
  storedMap(product = 'bracket') {
    return JSON.parse(this.run('ada', ['map', 'show', product, '--raw']));
  }

  storedMapText(product = 'bracket') {
    return this.run('ada', ['map', 'show', product, '--raw']);
  }

  // Reserves the map document for another user, as a user does while
  // changing it: the map served is then read-only. Holder process 0 is
  // never judged gone, and the reservation is as new as can be.
  holdMapAs(user) {
    const micros = String(Date.now() * 1000);
    execFileSync('sqlite3', [this.db,
      "UPDATE documents SET reserved_by = '" + user + "', holder_machine = '', holder_pid = 0, reserved_at = " + micros +
      " WHERE file_name LIKE 'ConceptMap%'"]);
  }

  // Starts `designmap serve`; resolves with {url, stop} once it printed
  // the address to open.
  serve(user, product = 'bracket') {
    const child = spawn(this.tool, ['--db', this.db, '--user', user, 'serve', product, '--port', '0'],
      { env: this.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => fail(new Error('designmap serve printed no address in 20 s: ' + out + err)), 20000);
      const fail = (error) => {
        clearTimeout(timer);
        child.kill('SIGTERM');
        reject(error);
      };
      child.stderr.on('data', (chunk) => { err += chunk; });
      child.stdout.on('data', (chunk) => {
        out += chunk;
        const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
        if (!found) return;
        clearTimeout(timer);
        resolve({
          url: found[0],
          process: child,
          stop: () => new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once('exit', () => done());
            child.kill('SIGINT');
          }),
        });
      });
      child.once('exit', (code) => fail(new Error('designmap serve ended with ' + code + ': ' + err)));
    });
  }
}

// A page with its script errors and refused requests collected; a test
// ends with expectClean.
export async function openPage(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 }, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push('script error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console: ' + message.text());
  });
  page.on('dialog', (dialog) => {
    problems.push('a ' + dialog.type() + ' opened: ' + dialog.message());
    dialog.dismiss();
  });
  await page.goto(url);
  await page.waitForSelector('body[data-state=ready]', { timeout: 20000 });
  return { page, context, problems };
}

export async function allPicturesLoaded(page) {
  await page.waitForFunction(() => {
    const groups = document.querySelectorAll('#dm-nodes .dm-node');
    return groups.length > 0 && Array.from(groups).every((g) => g.dataset.picture === 'loaded');
  }, null, { timeout: 20000 });
}

// The entries of the open node menu: item ids, "0" for a separator,
// with their texts and whether they can be chosen.
export async function menuEntries(page) {
  return page.$$eval('#dm-menu [data-item]', (elements) => elements.map((e) => ({
    item: e.dataset.item,
    separator: e.classList.contains('dm-menu-separator'),
    text: e.querySelector('.dm-menu-text') ? e.querySelector('.dm-menu-text').textContent : '',
    disabled: e.disabled === true,
    why: e.title,
  })));
}

export async function rightClickNode(page, id) {
  await page.evaluate((nodeId) => window.DesignMap.revealNode(nodeId), id);
  await page.click('#dm-nodes .dm-node[data-id="' + id + '"]', { button: 'right' });
  await page.waitForSelector('#dm-menu:not([hidden])');
}

// The entries a node's menu holds in the map text, in order.
export function mapMenu(map, menuId) {
  const menu = map.rmbmenu.find((m) => m.id === menuId);
  return menu.rmbitems.map((entry) => {
    const item = map.rmbmenuitems.find((i) => i.id === entry.item);
    return { item: entry.item, separator: entry.item === '0', text: entry.item === '0' ? '' : item.text };
  });
}
