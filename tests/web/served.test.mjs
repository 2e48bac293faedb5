// The page served by `designmap serve` on the demo database, as Ada uses
// it: the drawing, the node menus, a design point, a branch and comments
// made from the page and found in the stored map, a change by another
// user followed without a reload, and the comparison of nodes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  browserOrSkip, toolOrSkip, Demo, openPage, allPicturesLoaded, menuEntries, rightClickNode, mapMenu, artifactsFolder,
} from './support.mjs';

const chromium = await browserOrSkip();
const tool = toolOrSkip();

let demo, server, browser, page, problems;

before(async () => {
  demo = Demo.create(tool, 'served');
  server = await demo.serve('ada');
  browser = await chromium.launch();
  ({ page, problems } = await openPage(browser, server.url));
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

function transformOf() {
  return page.getAttribute('#dm-viewport', 'transform');
}

test('every node is drawn once, as its kind, with its picture loaded; a screenshot is kept', async () => {
  const map = demo.storedMap();
  await allPicturesLoaded(page);
  const drawn = await page.$$eval('#dm-nodes .dm-node', (gs) => gs.map((g) => ({
    id: g.dataset.id, kind: g.dataset.kind, href: g.querySelector('image').getAttribute('href'),
    name: g.querySelector('.dm-name').textContent,
  })));
  assert.deepEqual(drawn.map((d) => d.id), map.nodes.map((n) => n.id));
  for (const node of map.nodes) {
    const d = drawn.find((x) => x.id === node.id);
    assert.equal(d.kind, node.type === 'leaf' ? 'live' : 'point', 'node ' + node.id);
    assert.equal(d.href, '/pictures/' + encodeURIComponent(node.imageurl));
    assert.equal(d.name, node.name);
  }
  // The demo's two branches start at #5 and #6, and only there.
  assert.deepEqual(await page.$$eval('#dm-nodes .dm-branch-start', (gs) => gs.map((g) => g.dataset.id)), ['5', '6']);
  const links = await page.$$eval('#dm-links .dm-link', (ps) => ps.map((p) => p.dataset.src + '>' + p.dataset.trg + ':' + p.getAttribute('class')));
  assert.deepEqual(links, map.connections.map((c) => c.src + '>' + c.trg + ':dm-link dm-link-' + c.type));

  const shot = path.join(artifactsFolder(), 'demo-map.png');
  await page.screenshot({ path: shot });
  console.log('screenshot of the demo map: ' + shot);
  assert.deepEqual(problems, []);
});

test('a right click on a live node shows the entries of menu "1" in order, separators included', async () => {
  const map = demo.storedMap();
  await rightClickNode(page, '4');
  const shown = await menuEntries(page);
  assert.deepEqual(shown.map(({ item, separator, text }) => ({ item, separator, text })), mapMenu(map, '1'));
  assert.ok(shown.every((e) => !e.disabled), JSON.stringify(shown));
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#dm-menu'), true);

  // A design point shows the non-leaf menu.
  await rightClickNode(page, '2');
  const point = await menuEntries(page);
  assert.deepEqual(point.map(({ item, separator, text }) => ({ item, separator, text })), mapMenu(map, '2'));
  await page.keyboard.press('Escape');
});

test('a design point made from the menu is stored and drawn without a reload', async () => {
  await page.evaluate(() => { window.notReloaded = true; });
  // The live state must have changed since the last design point.
  demo.run('ada', ['product', 'edit', 'bracket', '--add', 'tab']);
  await rightClickNode(page, '4');
  await page.click('#dm-menu [data-item="5"]');
  await page.fill('#dm-dialog input[name="title"]', 'Side tab');
  await page.fill('#dm-dialog textarea[name="description"]', 'Made from the page');
  await page.click('#dm-dialog button[type="submit"]');
  await page.waitForSelector('#dm-nodes .dm-node[data-id="7"][data-kind="live"]', { timeout: 20000 });
  assert.equal(await page.getAttribute('#dm-nodes .dm-node[data-id="4"]', 'data-kind'), 'point');
  assert.equal(await page.textContent('#dm-nodes .dm-node[data-id="4"] .dm-name'), 'Side tab');

  const map = demo.storedMap();
  const four = map.nodes.find((n) => n.id === '4');
  assert.equal(four.name, 'Side tab');
  assert.equal(four.desc, 'Made from the page');
  assert.equal(four.type, 'nonleaf');
  assert.equal(map.nodes.find((n) => n.id === '7').type, 'leaf');
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  assert.deepEqual(problems, []);
});

test('a branch made from a design point hangs below that design point', async () => {
  await rightClickNode(page, '1');
  await page.click('#dm-menu [data-item="2"]');
  await page.fill('#dm-dialog input[name="name"]', 'wide');
  await page.fill('#dm-dialog textarea[name="description"]', 'A wider plate');
  await page.click('#dm-dialog button[type="submit"]');
  await page.waitForSelector('#dm-nodes .dm-node[data-id="8"]', { timeout: 20000 });
  const map = demo.storedMap();
  const link = map.connections.find((c) => c.trg === '8');
  assert.equal(link.src, '1');
  assert.equal(link.type, 'branch');
  assert.equal(await page.getAttribute('#dm-links .dm-link[data-trg="8"]', 'data-src'), '1');
  assert.equal(await page.$eval('#dm-nodes .dm-node[data-id="8"]', (g) => g.classList.contains('dm-branch-start')), true);
});

test('a comment added from the page is in the stored map, and its author can edit it', async () => {
  await page.evaluate(() => window.DesignMap.revealNode('2'));
  await page.click('#dm-nodes .dm-node[data-id="2"]');
  await page.waitForSelector('#dm-panel:not([hidden])');
  // Grace's comment on #2 is not Ada's to edit.
  assert.equal(await page.$$eval('#dm-panel .dm-comment-edit', (b) => b.length), 0);
  await page.fill('#dm-panel .dm-comment-form textarea', 'Checked "under load" & fine');
  await page.click('#dm-panel .dm-comment-add');
  await page.waitForFunction(() => document.querySelectorAll('#dm-panel .dm-comment').length === 2);

  let map = demo.storedMap();
  const ada = map.people.find((p) => p.login === 'ada');
  const added = map.comments.find((c) => c.text === 'Checked \\"under load\\" & fine' || c.text === 'Checked "under load" & fine');
  assert.ok(added, JSON.stringify(map.comments));
  assert.equal(added.node, '2');
  assert.equal(added.who, ada.id);
  const texts = await page.$$eval('#dm-panel .dm-comment', (items) => items.map((i) => [
    i.querySelector('.dm-comment-author').textContent, i.querySelector('.dm-comment-text').textContent]));
  assert.deepEqual(texts[1], ['Ada Lovelace', 'Checked "under load" & fine']);
  assert.equal(await page.$$eval('#dm-panel .dm-comment-form textarea', (t) => t[0].value), '');

  await page.click('#dm-panel .dm-comment[data-comment="' + added.id + '"] .dm-comment-edit');
  await page.fill('#dm-panel .dm-comment[data-comment="' + added.id + '"] textarea', 'Fine up to 40 kg');
  await page.click('#dm-panel .dm-comment[data-comment="' + added.id + '"] .dm-primary');
  await page.waitForSelector('#dm-panel .dm-comment[data-comment="' + added.id + '"] .dm-comment-edited');
  map = demo.storedMap();
  const edited = map.comments.find((c) => c.id === added.id);
  assert.equal(edited.text, 'Fine up to 40 kg');
  assert.notEqual(edited.editeddate, '');
  assert.deepEqual(problems, []);
});

test('a comment another user stores is drawn without a reload, keeping pan and zoom', async () => {
  await page.click('#dm-nodes .dm-node[data-id="3"]');
  await page.focus('#dm-map');
  await page.keyboard.press('+');
  await page.keyboard.press('ArrowLeft');
  const view = await transformOf();
  const draws = Number(await page.getAttribute('body', 'data-draws'));
  demo.run('grace', ['comment', 'add', 'bracket', '3', 'Grace was here']);
  await page.waitForFunction((n) => Number(document.body.dataset.draws) > n, draws, { timeout: 15000 });
  await page.waitForSelector('#dm-nodes .dm-node[data-id="3"] .dm-badge-comments');
  assert.equal(await transformOf(), view);
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  // The open panel follows, with the author's name from the people.
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#dm-panel .dm-comment-text'))
    .some((p) => p.textContent === 'Grace was here'));
  const authors = await page.$$eval('#dm-panel .dm-comment-author', (a) => a.map((x) => x.textContent));
  assert.deepEqual(authors, ['Grace Hopper']);
  assert.equal(await page.textContent('#dm-panel .dm-comment .dm-avatar'), 'GH');
});

test('two nodes picked with Ctrl click are compared side by side', async () => {
  await page.keyboard.press('Escape');
  await page.keyboard.press('0');
  await page.click('#dm-nodes .dm-node[data-id="1"]');
  await page.click('#dm-nodes .dm-node[data-id="2"]', { modifiers: ['Control'] });
  assert.equal(await page.isEnabled('#dm-compare'), true);
  await page.click('#dm-compare');
  await page.waitForSelector('#dm-compare-view:not([hidden])');
  const columns = await page.$$eval('.dm-compare-column', (cs) => cs.map((c) => ({
    id: c.dataset.id,
    title: c.querySelector('.dm-compare-title').textContent,
    facts: c.querySelector('.dm-facts').textContent,
    comments: Array.from(c.querySelectorAll('.dm-comment-text'), (p) => p.textContent),
    picture: c.querySelector('.dm-shot img').getAttribute('src'),
  })));
  const map = demo.storedMap();
  assert.deepEqual(columns.map((c) => c.id), ['1', '2']);
  assert.equal(columns[0].title, 'First cut');
  assert.match(columns[0].facts, /Ada Lovelace/);
  assert.deepEqual(columns[0].comments, ['The first cut bends under 20 kg.']);
  assert.equal(columns[1].comments.length, map.comments.filter((c) => c.node === '2').length);
  assert.equal(columns[1].picture, '/pictures/' + encodeURIComponent(map.nodes[1].imageurl));
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#dm-compare-view'), true);
  assert.deepEqual(problems, []);
});
