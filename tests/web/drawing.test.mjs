// How the page draws map texts made to measure (served by the stand-in
// server): the settings, deleted states, maps the system would not grow,
// pictures loaded only as they come into view, and a newer map drawn in
// place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { browserOrSkip, tempFolder, openPage, menuEntries, rightClickNode } from './support.mjs';
import { startMockServer } from './mock-server.mjs';
import { node, connection, mapOf, grownMap, PICTURE } from './maps.mjs';

const chromium = await browserOrSkip();

let browser, pictures;
before(async () => {
  browser = await chromium.launch();
  pictures = tempFolder('pictures');
  fs.writeFileSync(path.join(pictures, 'p.png'), PICTURE);
});
after(async () => { if (browser) await browser.close(); });

async function show(map, run) {
  const server = await startMockServer({ mapText: JSON.stringify(map), picturesDir: pictures });
  const opened = await openPage(browser, server.url);
  try {
    await run(opened.page, server);
    assert.deepEqual(opened.problems, []);
  } finally {
    await opened.context.close();
    await server.close();
  }
}

function positions(page) {
  return page.$$eval('#dm-nodes .dm-node', (gs) => Object.fromEntries(gs.map((g) => {
    const m = /translate\(([-\d.e]+),([-\d.e]+)\)/.exec(g.getAttribute('transform'));
    return [g.dataset.id, { x: Number(m[1]), y: Number(m[2]) }];
  })));
}

const small = () => [[node('1'), node('2'), node('3')], [connection(1, '1', '2'), connection(2, '1', '3', 'branch')]];

test('the map grows the way "direction" says, and "cluster" lines the leaves up', async () => {
  const cases = [
    ['south', (p, c) => c.y > p.y],
    ['north', (p, c) => c.y < p.y],
    ['east', (p, c) => c.x > p.x],
    ['west', (p, c) => c.x < p.x],
  ];
  for (const [direction, grows] of cases) {
    const [nodes, links] = small();
    await show(mapOf(nodes, links, { direction }), async (page) => {
      const at = await positions(page);
      assert.ok(grows(at['1'], at['2']) && grows(at['1'], at['3']), direction + ': ' + JSON.stringify(at));
      const across = direction === 'east' || direction === 'west';
      assert.notEqual(across ? at['2'].y : at['2'].x, across ? at['3'].y : at['3'].x, direction);
    });
  }
  // 1 - 2 - 4 and 1 - 3: as a cluster both leaves sit at the same depth.
  const nodes = [node('1'), node('2'), node('3'), node('4')];
  const links = [connection(1, '1', '2'), connection(2, '1', '3'), connection(3, '2', '4')];
  await show(mapOf(nodes, links, { treetype: 'cluster' }), async (page) => {
    const at = await positions(page);
    assert.equal(at['3'].y, at['4'].y);
  });
});

test('the error setting is a banner, deleted states are marked, connections are drawn by type', async () => {
  const [nodes, links] = small();
  nodes[2].status = 'deleted';
  links.push(connection(3, '2', '3', 'merge'));
  const map = mapOf(nodes, links, { error: 'The map could not be <b>saved</b>' });
  await show(map, async (page) => {
    assert.equal(await page.textContent('#dm-error'), 'The map could not be <b>saved</b>');
    assert.equal(await page.isVisible('#dm-error'), true);
    const deleted = await page.$eval('#dm-nodes .dm-node[data-id="3"]', (g) => ({
      marked: g.classList.contains('dm-deleted'),
      badge: g.querySelector('.dm-badge-deleted text').textContent,
      struck: getComputedStyle(g.querySelector('.dm-name')).textDecorationLine,
    }));
    assert.deepEqual(deleted, { marked: true, badge: 'DELETED', struck: 'line-through' });
    assert.equal(await page.$eval('#dm-nodes .dm-node[data-id="2"]', (g) => g.classList.contains('dm-deleted')), false);
    const classes = await page.$$eval('#dm-links .dm-link', (ps) => ps.map((p) => p.getAttribute('class')));
    assert.deepEqual(classes, ['dm-link dm-link-iteration', 'dm-link dm-link-branch', 'dm-link dm-link-other dm-link-extra']);
  });
  // Without an error the banner stays away.
  await show(mapOf(...small()), async (page) => {
    assert.equal(await page.isHidden('#dm-error'), true);
  });
});

test('a map the system would not grow still shows each node once', async () => {
  // A loop (4 and 5 name each other as parent), a branch below a missing
  // node "0", a second record with a used id, and a connection to nothing.
  const nodes = [node('1'), node('2'), node('3'), node('4'), node('5'), node('2', { name: 'shadow' })];
  const links = [connection(1, '1', '2'), connection(2, '0', '3'), connection(3, '4', '5'), connection(4, '5', '4'),
    connection(5, '2', '9')];
  await show(mapOf(nodes, links), async (page) => {
    const ids = await page.$$eval('#dm-nodes .dm-node', (gs) => gs.map((g) => g.dataset.id));
    assert.deepEqual(ids, ['1', '2', '3', '4', '5']);
    assert.equal(await page.textContent('#dm-nodes .dm-node[data-id="2"] .dm-name'), 'State 2');
    const at = await positions(page);
    assert.equal(new Set(Object.values(at).map((p) => p.x + ',' + p.y)).size, 5);
    assert.equal(await page.$eval('#dm-nodes .dm-node[data-id="3"]', (g) => g.classList.contains('dm-branch-start')), true);
  });
});

test('with "readonly" "true" in the map the changing entries are disabled; an added host command is too', async () => {
  const [nodes, links] = small();
  const map = mapOf(nodes, links, { readonly: 'true' });
  map.rmbmenuitems.push({ id: '1008', text: 'Send to review', icon: 'review.png', uniqueid: 'Review', externalcommand: 'yes', maxnodes: '3' });
  map.rmbmenu[0].rmbitems.push({ item: '0' }, { item: '1008' });
  await show(map, async (page) => {
    await rightClickNode(page, '2');
    const entries = await menuEntries(page);
    assert.deepEqual(entries.map((e) => e.item), ['6', '2', '5', '0', '3', '0', '1008']);
    assert.deepEqual(entries.filter((e) => e.disabled).map((e) => e.item), ['2', '5', '1008']);
    assert.match(entries.find((e) => e.item === '5').why, /read-only/);
    assert.match(entries.find((e) => e.item === '1008').why, /host application/);
    assert.equal(await page.getAttribute('#dm-menu [data-item="1008"] .dm-icon-box', 'data-icon'), 'review.png');
  });
});

test('a large map loads pictures only for the nodes in view, and more as the view moves', async () => {
  await show(grownMap(1500), async (page) => {
    assert.equal(await page.$$eval('#dm-nodes .dm-node', (gs) => gs.length), 1500);
    // Shown whole, the map is too small for pictures.
    assert.equal(await page.$$eval('#dm-nodes image[href]', (i) => i.length), 0);
    await page.evaluate(() => {
      const v = window.DesignMap.viewport;
      const at = window.DesignMap.state.layout.positions.get('750');
      v.k = 1;
      v.centreOn(at.x, at.y);
    });
    await page.waitForFunction(() => document.querySelectorAll('#dm-nodes .dm-node[data-picture="loaded"]').length > 0);
    const first = await page.$$eval('#dm-nodes image[href]', (i) => i.length);
    assert.ok(first > 0 && first < 150, String(first));
    const before = await page.$$eval('#dm-nodes image[href]', (i) => i.map((x) => x.parentNode.dataset.id));
    await page.mouse.move(600, 500);
    await page.mouse.down();
    await page.mouse.move(100, 500, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction((n) => document.querySelectorAll('#dm-nodes image[href]').length > n, first);
    const after = await page.$$eval('#dm-nodes image[href]', (i) => i.map((x) => x.parentNode.dataset.id));
    assert.ok(before.every((id) => after.includes(id)));
  });
});

test('a newer map is drawn in place: the view, the selection and the open panel stay', async () => {
  const [nodes, links] = small();
  await show(mapOf(nodes, links), async (page, server) => {
    await page.click('#dm-nodes .dm-node[data-id="2"]');
    await page.click('#dm-nodes .dm-node[data-id="3"]', { modifiers: ['Shift'] });
    await page.focus('#dm-map');
    await page.keyboard.press('-');
    await page.keyboard.press('ArrowUp');
    const view = await page.getAttribute('#dm-viewport', 'transform');
    const [more, moreLinks] = small();
    more.push(node('4', { name: 'Newer' }));
    moreLinks.push(connection(3, '3', '4'));
    server.setMap(JSON.stringify(mapOf(more, moreLinks)));
    await page.waitForSelector('#dm-nodes .dm-node[data-id="4"]', { timeout: 10000 });
    assert.equal(await page.getAttribute('#dm-viewport', 'transform'), view);
    assert.deepEqual(await page.$$eval('#dm-nodes .dm-selected', (gs) => gs.map((g) => g.dataset.id)), ['2', '3']);
    assert.equal(await page.textContent('#dm-panel .dm-panel-title'), 'State 2');
    assert.equal(await page.textContent('#dm-selection'), '2 selected');
  });
});
