// Time to first paint of the design map page for maps of 150, 1,500 and
// 15,000 nodes, each beside a baseline measured in the same page: the time
// to JSON.parse that map text. The maps are grown the way people grow them
// (tests/web/maps.mjs) and served with the page by the stand-in server.
// Not a test: it prints figures and fails only when the page fails.
//
//   node bench/web/first-paint.mjs [--runs N] [--sizes 150,1500,15000]
//
// Needs Debian's chromium and `npm ci --prefix web`.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { browserOrSkip } from '../../tests/web/support.mjs';
import { startMockServer } from '../../tests/web/mock-server.mjs';
import { grownMap, PICTURE } from '../../tests/web/maps.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && args[at + 1] ? args[at + 1] : fallback;
};
const runs = Number(option('--runs', '5'));
const sizes = option('--sizes', '150,1500,15000').split(',').map(Number);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => v.toFixed(1).padStart(8);

const chromium = await browserOrSkip();
const pictures = fs.mkdtempSync(path.join(os.tmpdir(), 'designmap-bench-'));
fs.writeFileSync(path.join(pictures, 'p.png'), PICTURE);
const browser = await chromium.launch();

console.log('first paint of the design map page, median of ' + runs + ' runs (ms)');
console.log('   nodes   bytes  first paint   parse+layout+draw   baseline: JSON.parse of the map text');
try {
  for (const size of sizes) {
    const text = JSON.stringify(grownMap(size));
    const server = await startMockServer({ mapText: text, picturesDir: pictures });
    const paint = [], work = [], parse = [];
    for (let run = 0; run < runs; run++) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(server.url);
      await page.waitForSelector('body[data-state=ready]', { timeout: 120000 });
      if (errors.length) throw new Error('the page failed: ' + errors.join('; '));
      const figures = await page.evaluate(() => {
        const mark = (name) => performance.getEntriesByName('designmap-' + name)[0].startTime;
        const text = window.DesignMap.state.mapText;
        const t0 = performance.now();
        const parsed = JSON.parse(text);
        const t1 = performance.now();
        return {
          paint: mark('first-paint'),
          work: mark('drawn') - mark('received'),
          parse: t1 - t0,
          nodes: parsed.nodes.length,
          drawn: document.querySelectorAll('#dm-nodes .dm-node').length,
        };
      });
      if (figures.drawn !== size) throw new Error(size + ' nodes, ' + figures.drawn + ' drawn');
      paint.push(figures.paint);
      work.push(figures.work);
      parse.push(figures.parse);
      await context.close();
    }
    await server.close();
    console.log(String(size).padStart(8) + String(text.length).padStart(9) + ms(median(paint)) + '     ' +
      ms(median(work)) + '            ' + ms(median(parse)));
  }
} finally {
  await browser.close();
  fs.rmSync(pictures, { recursive: true, force: true });
}
