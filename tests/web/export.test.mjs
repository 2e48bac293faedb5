// The page `designmap export --html` writes opens from disk with no server:
// every node with its picture, the comments, and only the entries that
// change nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { browserOrSkip, toolOrSkip, Demo, openPage, allPicturesLoaded, menuEntries, rightClickNode } from './support.mjs';

const chromium = await browserOrSkip();
const tool = toolOrSkip();

let browser;
before(async () => { browser = await chromium.launch(); });
after(async () => { if (browser) await browser.close(); });

test('the exported page opens from disk and shows every node, its picture and comments', async () => {
  const demo = Demo.create(tool, 'export');
  const folder = path.join(demo.folder, '..', 'sent');
  demo.run('ada', ['export', '--html', folder, 'bracket']);
  const file = path.join(folder, 'index.html');
  assert.ok(fs.existsSync(file));
  const map = demo.storedMap();

  const { page, context, problems } = await openPage(browser, pathToFileURL(file).href);
  const asked = [];
  page.on('request', (r) => { if (!/^(data|file):/.test(r.url())) asked.push(r.url()); });
  await allPicturesLoaded(page);
  const drawn = await page.$$eval('#dm-nodes .dm-node', (gs) => gs.map((g) => [g.dataset.id, g.querySelector('image').getAttribute('href').slice(0, 15)]));
  assert.deepEqual(drawn, map.nodes.map((n) => [n.id, 'data:image/png;']));

  // A live node's menu keeps only what needs no server.
  await rightClickNode(page, '4');
  const entries = await menuEntries(page);
  assert.deepEqual(entries.map((e) => e.item), ['3']);
  await page.click('#dm-menu [data-item="3"]');
  await page.keyboard.press('Escape');

  await page.click('#dm-nodes .dm-node[data-id="2"]');
  await page.waitForSelector('#dm-panel:not([hidden])');
  const comments = await page.$$eval('#dm-panel .dm-comment', (items) => items.map((i) => [
    i.querySelector('.dm-comment-author').textContent, i.querySelector('.dm-comment-text').textContent]));
  assert.deepEqual(comments, [['Grace Hopper', 'The longer base holds 35 kg; the screw holes are fine.']]);
  assert.equal(await page.$$eval('#dm-panel textarea, #dm-panel .dm-comment-edit', (found) => found.length), 0);

  // A design point's properties come from the page itself.
  await rightClickNode(page, '2');
  assert.deepEqual((await menuEntries(page)).map((e) => e.item), ['7', '3']);
  await page.click('#dm-menu [data-item="7"]');
  await page.waitForSelector('#dm-dialog[open] table');
  assert.match(await page.textContent('#dm-dialog table'), /productidDmProduct@@bracket@@A/);
  await page.keyboard.press('Escape');

  await page.waitForTimeout(2500); // a served page would have polled by now
  assert.deepEqual(asked, []);
  assert.deepEqual(problems, []);
  await context.close();
});
