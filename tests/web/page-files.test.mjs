// The page's files as the server and the export read them: index.html
// loads d3-hierarchy and then exactly the scripts of scripts.txt, in
// order (the export inlines that list, so a script missing from either
// breaks one of the two pages); nothing in the page runs or styles inline,
// which the page's policy would block; and no script writes markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { webRoot } from './support.mjs';

const html = fs.readFileSync(path.join(webRoot, 'index.html'), 'utf8');
const listed = fs.readFileSync(path.join(webRoot, 'src', 'scripts.txt'), 'utf8').split('\n').map((l) => l.trim()).filter(Boolean);

test('index.html loads d3-hierarchy, then the scripts of scripts.txt in order, and the style sheet', () => {
  const loaded = Array.from(html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g), (m) => {
    assert.equal(m[2].trim(), '', 'an inline script: ' + m[0]);
    return /\bsrc="([^"]+)"/.exec(m[1])[1];
  });
  assert.deepEqual(loaded, ['/vendor/d3-hierarchy.js', ...listed.map((name) => '/app/' + name)]);
  for (const name of listed) assert.ok(fs.existsSync(path.join(webRoot, 'src', name)), name);
  assert.match(html, /<link rel="stylesheet" href="\/app\/style.css">/);
  assert.match(html, /<meta name="designmap-token" content="@TOKEN@">/);
});

test('nothing runs or is styled inline, and no script writes markup', () => {
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i);
  assert.doesNotMatch(html, /\sstyle\s*=/i);
  assert.doesNotMatch(html, /<style\b/i);
  for (const name of listed) {
    const source = fs.readFileSync(path.join(webRoot, 'src', name), 'utf8');
    assert.doesNotMatch(source, /\b(innerHTML|outerHTML|insertAdjacentHTML|document\.write|eval)\b|new Function/, name);
    assert.doesNotMatch(source, /setAttribute\(\s*['"](style|on[a-z]+)['"]/, name);
  }
});
