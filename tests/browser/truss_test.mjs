// The page barpath makes of truss runs, opened in headless Chromium: bartruss solves the
// two-bar example here with --trace, and the page of its trace and report is checked against
// the run's own files (the trace's pass rows and increment columns, read here with a few
// lines of CSV handling of the test's own) and against the example's notes: the apex drops
// by 1 an increment, increments 6 to 16 have one negative pivot.
//
//   node truss_test.mjs PATH/TO/barpath PATH/TO/bartruss SOURCE_DIR
//
// Exit code 77 (SKIPPED) as for page_test.mjs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, newPage, open, pixels } from './browser.mjs';

const [barpath, bartruss, source] = process.argv.slice(2).map((a) => path.resolve(a));
if (process.argv.length < 5) { console.error('usage: node truss_test.mjs PATH/TO/barpath PATH/TO/bartruss SOURCE_DIR'); process.exit(2); }
const launched = launch();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nlbar-truss-'));
const at = (f) => path.join(dir, f);
const run = (exe, args) => execFileSync(exe, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
fs.copyFileSync(path.join(source, 'examples/bartruss/two_bar.dat'), at('two_bar.dat'));
run(bartruss, ['--trace', 't.csv', '--fields', 'f.csv', 'two_bar.dat', 'r.txt']);
// The same trace with a probable bifurcation point passed in increment 7.
const lines = fs.readFileSync(at('t.csv'), 'utf8').split('\n');
const head = lines.find((l) => l.startsWith('kind,')).split(','), bif = head.indexOf('bifurcation');
fs.writeFileSync(at('b.csv'), lines.map((l) => {
  const c = l.split(',');
  if (c[0] === 'increment' && c[1] === '7') c[bif] = '1';
  return c.join(',');
}).join('\n'));
run(barpath, ['r.txt', 't.csv', '--label', 'report', '--label', 'trace', '--html', 'two.html']);
run(barpath, ['b.csv', '--html', 'bif.html']);
// The quantities asked for from the fields file join the menus.
run(barpath, ['t.csv', 'f.csv', '--x', 'force1', '--y', 'reac1z', '--html', 'fields.html']);

// The trace's increments: u2z and the passes of each.
const incs = [];
let passes = 0;
for (const l of lines.filter((l) => l && !l.startsWith('# ')).slice(1)) {
  const c = l.split(',');
  if (c[0] === 'pass') ++passes;
  if (c[0] !== 'increment') continue;
  incs.push({ inc: Number(c[1]), u2z: Number(c[head.indexOf('u2z')]), passes });
  passes = 0;
}

let browser, page;
const errors = [];
before(async () => {
  browser = await launched;
  page = await newPage(browser, errors);
  await open(page, pathToFileURL(at('two.html')).href);
});
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});
const slide = (i) => page.locator('#slider').fill(String(i));

test('the axis menus offer the monitored displacement and no bar variable; the default is the drop', async () => {
  for (const id of ['#xq', '#yq'])
    assert.deepEqual(await page.locator(`${id} option`).evaluateAll((o) => o.map((e) => e.value)), ['lambda', 'inc', 'u2z', '-u2z']);
  assert.equal(await page.locator('#xq').inputValue(), '-u2z');
  assert.equal(await page.locator('#yq').inputValue(), 'lambda');
  const info = await page.locator('#runs-info li').allTextContents();
  assert.match(info[0], /^report: bartruss, read from r\.txt, /);
  assert.match(info[1], /^trace: bartruss, input two_bar\.dat, read from t\.csv, /);
});

test('the path: a point per increment, the apex dropping by 1 each, negative pivots from 6 to 16', async () => {
  const points = (d) => (d ? d.match(/[ML]/g).length : 0);
  for (const k of [0, 1]) {
    const g = page.locator(`#path g.series[data-run="${k}"]`);
    assert.equal(points(await g.locator('path.line').getAttribute('d')), incs.length + 1, `run ${k}`);
    assert.equal(points(await g.locator('path.negpiv').getAttribute('d')), 11, `run ${k}`);
    assert.equal(await g.locator('path.bifurcation').count(), 0);
  }
  // The horizontal positions of the trace's points step evenly: -u2z is 0, 1, 2, ...
  const xs = (await page.locator('#path g.series[data-run="1"] path.line').getAttribute('d'))
    .match(/[ML][-\d.]+/g).map((t) => Number(t.slice(1)));
  const step = (xs.at(-1) - xs[0]) / (xs.length - 1);
  assert.ok(step > 0);
  xs.forEach((x, k) => assert.ok(Math.abs(x - xs[0] - k * step) <= 0.15, `point ${k} at ${x}`));
});

test('the convergence panel has as many points as the increment had passes; the values show u2z', async () => {
  await page.selectOption('#run', '1');
  for (const i of [1, 7, incs.length]) {
    await slide(i);
    assert.equal(await page.locator('#conv g[data-run="1"] circle.cpt').count(), incs[i - 1].passes, `increment ${i}`);
    const rows = await page.locator('#values tr').evaluateAll((r) => r.map((e) => [e.cells[0].textContent, e.cells[1].textContent]));
    const u = rows.find(([k]) => k === 'u2z');
    assert.ok(u, 'a u2z row');
    assert.ok(Math.abs(Number(u[1]) - incs[i - 1].u2z) <= 1e-6 * Math.max(1, Math.abs(incs[i - 1].u2z)), `u2z ${u[1]}`);
  }
  // The structure view is no truss drawing: the panel says so.
  assert.equal(await page.locator('#bar *').count(), 0);
  assert.match(await page.locator('#force').textContent(), /is a truss/);
});

test('a bifurcation point is marked on the path and in the legend', async () => {
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at('bif.html')).href);
  const d = await p.locator('#path g.series[data-run="0"] path.bifurcation').getAttribute('d');
  assert.equal(d.match(/M/g).length, 1);
  assert.ok((await p.locator('#legend .key').allTextContents()).includes('probable bifurcation point passed'));
  await p.close();
});

test('a screenshot of the page is not blank', async () => {
  await slide(8);
  const { w, h, bpp, out } = pixels(await page.screenshot({ fullPage: true }));
  const counts = new Map();
  for (let i = 0; i < w * h; ++i) { const k = out.readUIntBE(i * bpp, 3); counts.set(k, (counts.get(k) || 0) + 1); }
  assert.ok(counts.size > 50, `${counts.size} colours`);
  assert.ok(Math.max(...counts.values()) / (w * h) < 0.97, 'more than the background');
  // The trace's line (its colour, the second run's) lies over the report's, which has the same points.
  assert.ok((counts.get(0xd55e00) || 0) > 100, 'the trace drawn');
});

test('quantities asked for from the fields file are in the menus: the reaction is half the load', async () => {
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at('fields.html')).href);
  const options = await p.locator('#yq option').evaluateAll((o) => o.map((e) => [e.value, e.textContent]));
  assert.deepEqual(options.slice(4), [['force1', 'force1, axial force of bar 1'], ['reac1z', 'reac1z, z-reaction at node 1']]);
  // The page's data: node 1 carries half the load factor in z at every converged increment
  // (the two-bar truss's symmetry), the bar force as the closed form EA (L^2 - L0^2) / (2 L0^2).
  const cols = await p.evaluate(() => {
    const r = nlbarRuns.decode(JSON.parse(document.getElementById('data').textContent))[0];
    return { lambda: r.c.lambda, reac: r.c.reac1z, force: r.c.force1, u: r.c.u2z };
  });
  assert.equal(cols.reac.length, incs.length + 1);
  for (let i = 0; i < cols.reac.length; ++i) {
    assert.ok(Math.abs(cols.reac[i] - cols.lambda[i] / 2) < 1e-9 * 600, `increment ${i}`);
    const w = -cols.u[i], L2 = 2500 + (10 - w) ** 2;
    assert.ok(Math.abs(cols.force[i] - (2e5 * (L2 - 2600)) / 5200) < 1e-6 * 4000, `force ${i}`);
  }
  await p.selectOption('#yq', 'reac1z');
  assert.match(await p.locator('#path').textContent(), /reac1z, z-reaction at node 1/);
  await p.close();
});

test('no console errors, page errors or network requests', () => {
  assert.deepEqual(errors, []);
});
