// The page's structure view of a truss, opened in headless Chromium: barpath is given the trace
// and the fields file of real bartruss runs (a tied plane arch written here, whose tie is in
// tension and rafters in compression under the apex load; the pyramid example in space), and of
// a dome of 9,900 bars with a fields file of 51 states written here, for the page's size and
// the redraw times.
//
//   node truss_view_test.mjs PATH/TO/barpath PATH/TO/bartruss SOURCE_DIR
//
// Exit code 77 (SKIPPED) as for page_test.mjs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, newPage, open } from './browser.mjs';

if (process.argv.length < 5) {
  console.error('usage: node truss_view_test.mjs PATH/TO/barpath PATH/TO/bartruss SOURCE_DIR');
  process.exit(2);
}
const [barpath, bartruss, source] = process.argv.slice(2).map((a) => path.resolve(a));
const launched = launch();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nlbar-tview-'));
const at = (f) => path.join(dir, f);
const run = (exe, args) => execFileSync(exe, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] }).toString();

// The tied arch: nodes 1 and 3 on the ground (3 on rollers, with a spring in x), the apex 2
// loaded downward; bars 1-2 and 2-3 the rafters, bar 3 the tie.
fs.writeFileSync(at('tie.dat'), ['3 3 2 1', '-50.0 0.0', '0.0 10.0', '50.0 0.0',
  '1 2 2.0E5 1.0 0.0 0.0', '2 3 2.0E5 1.0 0.0 0.0', '1 3 2.0E5 1.0 0.0 0.0', '2', '1 1 1', '3 0 1',
  '1', '2 0.0 -1.0', '1', '3 1 100.0', '1', '2 3', '1.0 4 0 1 1 0 0', '1.0E-6 1 10 0',
  '4 50.0 0.01 0', '0.2 0.2 0.01', ''].join('\n'));
run(bartruss, ['--trace', 'tie.csv', '--fields', 'tief.csv', 'tie.dat', 'tie.txt']);
run(barpath, ['tie.csv', 'tief.csv', '--html', 'tie.html']);
fs.copyFileSync(path.join(source, 'examples/bartruss/pyramid.dat'), at('pyramid.dat'));
run(bartruss, ['--trace', 'pyr.csv', '--fields', 'pyrf.csv', 'pyramid.dat', 'pyr.txt']);
run(barpath, ['pyr.csv', 'pyrf.csv', '--html', 'pyr.html']);

// The dome: a real two-increment run for its trace, and a fields file of 51 states of made-up
// displacements and forces of both signs.
const dome = execFileSync('/usr/bin/python3', [path.join(source, 'examples/bartruss/dome.py'), '--rings', '33',
  '--span', '100', '--rise', '20', '--NINC', '2', '--load', 'uniform', '--DLDES', '0.05']).toString();
fs.writeFileSync(at('dome.dat'), dome);
const [NN, NB] = dome.split('\n')[0].trim().split(/\s+/).map(Number);
run(bartruss, ['--trace', 'dome.csv', 'dome.dat', 'dome.txt']);
const rows = ['# program = bartruss', '# input = dome.dat', `# NN = ${NN}`, `# NB = ${NB}`, '# NDIM = 3',
  'inc,kind,id,ux,uy,uz,force'];
for (let s = 0; s <= 50; ++s) {
  rows.push(`${s},load,0,,,,${s / 7}`);
  for (let n = 1; n <= NN; ++n) rows.push(`${s},node,${n},${1e-3 * s * Math.sin(n)},${1e-3 * s * Math.cos(n)},${-0.01 * s * ((n % 17) / 17)},`);
  for (let b = 1; b <= NB; ++b) rows.push(`${s},bar,${b},,,,${(s + 1) * Math.sin(0.37 * b)}`);
}
fs.writeFileSync(at('domef.csv'), rows.join('\n') + '\n');
run(barpath, ['dome.csv', 'domef.csv', '--html', 'dome.html']);

let browser;
const errors = [];
before(async () => { browser = await launched; });
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});
async function openPage(file) {
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at(file)).href);
  return p;
}
const screen = (p, n) => p.evaluate((k) => nlbarTruss.screen(k), n);
// The view's pixels, read from a copy on a canvas made for reading (readbacks from the view's
// own canvas would make the browser warn).
const pixelsOf = `(() => {
  const c = document.getElementById('truss'), k = document.createElement('canvas');
  k.width = c.width; k.height = c.height;
  const g = k.getContext('2d', { willReadFrequently: true });
  g.drawImage(c, 0, 0);
  return g.getImageData(0, 0, k.width, k.height).data;
})()`;
const picture = (p) => p.evaluate(`Array.from(${pixelsOf}).join(',')`);
async function drag(p, dx, dy) {
  const box = await p.locator('#truss').boundingBox();
  await p.mouse.move(box.x + 300, box.y + 200);
  await p.mouse.down();
  await p.mouse.move(box.x + 300 + dx, box.y + 200 + dy, { steps: 4 });
  await p.mouse.up();
}
// The most saturated red or blue near the middle of bar i-j as drawn: [red - blue].
async function hueAt(p, i, j) {
  const [a, b] = [await screen(p, i), await screen(p, j)];
  const [x, y] = [Math.round((a[0] + b[0]) / 2), Math.round((a[1] + b[1]) / 2)];
  return p.evaluate(`(() => {
    const d = ${pixelsOf}, w = document.getElementById('truss').width;
    let best = 0;
    for (let j = ${y} - 2; j <= ${y} + 2; ++j)
      for (let i = ${x} - 2; i <= ${x} + 2; ++i) {
        const k = 4 * (j * w + i), h = d[k] - d[k + 2];
        if (Math.abs(h) > Math.abs(best)) best = h;
      }
    return best;
  })()`);
}

test('a plane truss: flat in x-z, rotation kept off, the slider moves the apex down, tie and rafters coloured apart', async () => {
  const p = await openPage('tie.html');
  assert.equal(await p.locator('#truss-panel').isVisible(), true);
  // The view sits under the slider in place of the bar's drawing, under one heading.
  assert.equal(await p.locator('#bar-panel #truss-panel').count(), 1);
  assert.equal(await p.locator('#bar').isVisible(), false);
  assert.equal(await p.locator('#bar-title').textContent(), 'Truss at the increment');
  await p.locator('#slider').fill('0');
  const [n1, n2, n3] = [await screen(p, 1), await screen(p, 2), await screen(p, 3)];
  // Nodes 1 and 3 at z = 0 on one screen line, the apex above midway, x to the right.
  assert.ok(Math.abs(n1[1] - n3[1]) < 1e-6 && n1[0] < n2[0] && n2[0] < n3[0] && n2[1] < n1[1]);
  assert.ok(Math.abs(n2[0] - (n1[0] + n3[0]) / 2) < 1e-6);
  const still = await picture(p);
  await drag(p, 80, 40);
  assert.equal(await picture(p), still, 'a plane truss turned');
  // The apex drops 0.196, 0.392, ... of a rise of 10 with the increments (the run's fields).
  await p.locator('#slider').fill('4');
  const m2 = await screen(p, 2), scale = (n2[1] - n1[1]) / -10;
  assert.ok(Math.abs((m2[1] - n2[1]) / scale - 0.78398) < 1e-3, `apex drop ${(m2[1] - n2[1]) / scale}`);
  assert.match(await p.locator('#truss-values').textContent(), /^State of increment 4, load factor /);
  // Drawn ten times their size, the apex's drop is ten times as long on the screen.
  await p.locator('#truss-mag').selectOption('10');
  const m10 = await screen(p, 2);
  assert.ok(Math.abs((m10[1] - n2[1]) / (m2[1] - n2[1]) - 10) < 1e-6, `magnified ${(m10[1] - n2[1]) / (m2[1] - n2[1])}`);
  assert.match(await p.locator('#truss-values').textContent(), /displacements drawn 10 times their size/);
  await p.locator('#truss-mag').selectOption('1');
  // Tie in tension (red), rafter in compression (blue), drawn so and told so by width too.
  assert.ok((await hueAt(p, 1, 3)) > 60, 'the tie is red');
  assert.ok((await hueAt(p, 1, 2)) < -60, 'the rafter is blue');
  assert.notEqual(await p.evaluate(() => nlbarTruss.barColour(3)), await p.evaluate(() => nlbarTruss.barColour(1)));
  assert.match(await p.locator('.truss-legend').textContent(), /compression blue and thin, tension red and thick/);
  await p.close();
});

test('a space truss: drag rotates, the wheel zooms, Reset returns to the first view', async () => {
  const p = await openPage('pyr.html');
  const first = await picture(p), a = await screen(p, 1);
  await drag(p, 60, 20);
  assert.notEqual(await picture(p), first);
  assert.notDeepEqual(await screen(p, 1), a);
  await p.locator('#truss').hover();
  const [b1, b2] = [await screen(p, 1), await screen(p, 2)];
  await p.mouse.wheel(0, -300);
  const [c1, c2] = [await screen(p, 1), await screen(p, 2)];
  assert.ok(Math.hypot(c1[0] - c2[0], c1[1] - c2[1]) > 1.2 * Math.hypot(b1[0] - b2[0], b1[1] - b2[1]), 'zoomed in');
  await p.locator('#truss-reset').click();
  assert.equal(await picture(p), first);
  await p.close();
});

test('a dome of 9,900 bars over 51 states: under 20 MB, a slider step and a rotation each redraw within 100 ms', async () => {
  const size = fs.statSync(at('dome.html')).size;
  assert.ok(size < 20e6, `${size} bytes`);
  const p = await openPage('dome.html');
  // The dome's trace has increments 0 to 2; the view draws the state of the slider's increment.
  const times = await p.evaluate(() => {
    const s = document.getElementById('slider'), c = document.getElementById('truss'), out = [];
    for (const v of ['1', '2', '1']) {
      const t0 = performance.now();
      s.value = v;
      s.dispatchEvent(new Event('input'));
      out.push(performance.now() - t0);
    }
    c.dispatchEvent(new MouseEvent('mousedown', { clientX: 100, clientY: 100, bubbles: true }));
    for (const x of [120, 140]) {
      const t0 = performance.now();
      window.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: 110 }));
      out.push(performance.now() - t0);
    }
    window.dispatchEvent(new MouseEvent('mouseup', {}));
    return out;
  });
  for (const t of times) assert.ok(t < 100, `redraw ${times.map((x) => x.toFixed(1)).join(', ')} ms`);
  assert.equal(await p.evaluate(() => nlbarTruss.state()), 1);
  await p.close();
});

test('no console errors, page errors or network requests', () => {
  assert.deepEqual(errors, []);
});
