// What keeps the map safe: a read-only map offers no change, a title that
// holds markup stays text, and only the page the server served can make
// it act (no token, a wrong token, another Origin: refused, nothing
// stored).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { browserOrSkip, toolOrSkip, Demo, openPage, menuEntries, rightClickNode } from './support.mjs';
import { startMockServer } from './mock-server.mjs';

const chromium = await browserOrSkip();
const tool = toolOrSkip();

let browser;
before(async () => { browser = await chromium.launch(); });
after(async () => { if (browser) await browser.close(); });

function post(url, headers, body) {
  return new Promise((resolve, reject) => {
    const request = http.request(url + 'api/action', { method: 'POST', headers }, (response) => {
      let text = '';
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, text, headers: response.headers }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

test('a map another user holds is read-only: the changing entries are disabled and say why', async () => {
  const demo = Demo.create(tool, 'readonly');
  demo.holdMapAs('grace');
  const server = await demo.serve('ada');
  try {
    const before = demo.storedMapText();
    const { page, context, problems } = await openPage(browser, server.url);
    assert.equal(await page.isVisible('#dm-readonly'), true);
    assert.match(await page.textContent('#dm-readonly'), /read-only/);

    await rightClickNode(page, '4');
    const live = await menuEntries(page);
    const byItem = Object.fromEntries(live.filter((e) => !e.separator).map((e) => [e.item, e]));
    for (const changing of ['2', '5']) {
      assert.equal(byItem[changing].disabled, true, 'entry ' + changing);
      assert.match(byItem[changing].why, /read-only/);
    }
    assert.equal(byItem['6'].disabled, false);
    assert.equal(byItem['3'].disabled, false);
    assert.match(await page.textContent('#dm-menu .dm-menu-note'), /another user holds it/);

    // Comments are shown, but none can be added.
    await page.click('#dm-menu [data-item="3"]');
    await page.waitForSelector('#dm-panel:not([hidden])');
    assert.equal(await page.isDisabled('#dm-panel .dm-comment-add'), true);
    assert.match(await page.textContent('#dm-panel .dm-why'), /read-only/);

    // Sent anyway, by the page itself: refused, nothing stored.
    const answer = await page.evaluate(() => window.DesignMap.act({ action: 'comment', node: '4', text: 'sneaked in' }));
    assert.equal(answer.ok, false);
    assert.match(await page.textContent('#dm-notice'), /read-only/);
    assert.equal(demo.storedMapText(), before);
    assert.deepEqual(problems.filter((p) => !p.includes('status of')), []);
    await context.close();
  } finally {
    await server.stop();
  }
});

test('a title holding markup is shown as text everywhere the page shows it', async () => {
  const demo = Demo.create(tool, 'markup');
  const title = '<img src=x onerror="window.pwned=1"><b>bold</b>';
  demo.run('ada', ['product', 'add', 'evil', '--title', title, '--sample', 'box']);
  const server = await demo.serve('ada', 'evil');
  try {
    const { page, context, problems } = await openPage(browser, server.url);
    await page.click('#dm-nodes .dm-node[data-id="1"]');
    await page.waitForSelector('#dm-panel:not([hidden])');
    assert.equal(await page.textContent('#dm-panel .dm-panel-title'), title);
    assert.equal(await page.textContent('#dm-nodes .dm-node[data-id="1"] title'), title + '\n#1 \u00b7 live state');
    assert.equal(await page.textContent('#dm-title'), 'Design map \u00b7 ' + title);
    await rightClickNode(page, '1');
    assert.match(await page.textContent('#dm-menu .dm-menu-head'), /^#1 <img src=x/);
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('img[src="x"], b', (found) => found.length), 0);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(problems, []);
    await context.close();
  } finally {
    await server.stop();
  }
});

test('a request without the token, with a wrong one, or from another Origin is refused and changes nothing', async () => {
  const demo = Demo.create(tool, 'refused');
  const server = await demo.serve('ada');
  try {
    const before = demo.storedMapText();
    const page = await (await fetch(server.url)).text();
    const token = /name="designmap-token" content="([0-9a-f]{32})"/.exec(page)[1];
    const origin = server.url.replace(/\/$/, '');
    const body = JSON.stringify({ action: 'comment', node: '1', text: 'should not be stored' });
    const json = 'application/json';
    const cases = [
      ['no token', { Origin: origin, 'Content-Type': json }],
      ['a wrong token', { Origin: origin, 'Content-Type': json, 'X-Designmap-Token': '0'.repeat(32) }],
      ['another Origin', { Origin: 'http://evil.example', 'Content-Type': json, 'X-Designmap-Token': token }],
      ['no Origin', { 'Content-Type': json, 'X-Designmap-Token': token }],
      ['a form post', { Origin: origin, 'Content-Type': 'text/plain', 'X-Designmap-Token': token }],
    ];
    for (const [name, headers] of cases) {
      const answer = await post(server.url, headers, body);
      assert.equal(answer.status, 403, name + ': ' + answer.text);
      assert.equal(answer.headers['access-control-allow-origin'], undefined, name);
    }

    // A page of another origin in the browser can neither act nor read.
    const other = await startMockServer({ mapText: before });
    const { page: evil, context } = await openPage(browser, other.url);
    const outcome = await evil.evaluate(async ({ target, text }) => {
      const sent = await fetch(target + 'api/action', { method: 'POST', mode: 'no-cors', body: text })
        .then(() => 'sent', (e) => 'failed: ' + e.message);
      const read = await fetch(target + 'api/map').then(() => 'read', () => 'blocked');
      return { sent, read };
    }, { target: server.url, text: body });
    assert.equal(outcome.read, 'blocked');
    await context.close();
    await other.close();
    assert.equal(demo.storedMapText(), before, JSON.stringify(outcome));

    // The same request with the token and the page's own Origin is done.
    const done = await post(server.url, { Origin: origin, 'Content-Type': json, 'X-Designmap-Token': token }, body);
    assert.equal(done.status, 200);
    assert.equal(JSON.parse(done.text).ok, true);
    assert.ok(demo.storedMap().comments.some((c) => c.text === 'should not be stored'));
  } finally {
    await server.stop();
  }
});
