// Pages made by the real command from real runs: bararc solves the snap-through example, the
// switch example, a run with failed increments and a long arc-length run here with --trace,
// barpath --html makes their pages, and headless Chromium opens them from disk. What the page
// shows is checked against the run's own files, read here with a few lines of CSV and text
// handling of the test's own: the trace's displacements, pass rows and increment columns, the
// report's "ITERN. NO." lines, the file's modification time.
//
//   node run_test.mjs PATH/TO/barpath PATH/TO/bararc SOURCE_DIR
//
// Exit code 77 (SKIPPED) as for page_test.mjs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, newPage, open, drawnBar, stepTime } from './browser.mjs';

const [barpath, bararc, source] = process.argv.slice(2).map((a) => path.resolve(a));
if (process.argv.length < 5) { console.error('usage: node run_test.mjs PATH/TO/barpath PATH/TO/bararc SOURCE_DIR'); process.exit(2); }
const launched = launch();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nlbar-run-'));
const at = (f) => path.join(dir, f);
const run = (exe, args) => execFileSync(exe, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
const example = fs.readFileSync(path.join(source, 'examples/bararc/snap_arc.dat'), 'latin1');
fs.writeFileSync(at('snap_arc.dat'), example);
run(bararc, ['--trace', 'snap.trace.csv', 'snap_arc.dat', 'snap.txt']);
for (const [from, to] of [['examples/bararc/switch.dat', 'switch.dat'], ['tests/data/barpath/bararc_failed.dat', 'failed.dat']]) {
  fs.copyFileSync(path.join(source, from), at(to));
  run(bararc, ['--trace', to.replace('.dat', '.trace.csv'), to, to.replace('.dat', '.txt')]);
}
// The long run: the same bar, 20,000 arc-length increments of 0.0006 (a drop of 12 in all).
const long = example.replace(/^1\.0  26  0 /m, '1.0  20000  0 ').replace(/^0\.5  0\.5  0\.05 /m, '0.0006  0.0006  0.0001 ');
assert.notEqual(long, example);
fs.writeFileSync(at('long.dat'), long);
run(bararc, ['--trace', 'long.trace.csv', 'long.dat', 'long.txt']);
run(barpath, ['snap.txt', 'snap.trace.csv', '--label', 'report', '--label', 'trace', '--html', 'snap.html', '--title', 'Snap-through']);
run(barpath, ['switch.trace.csv', 'failed.trace.csv', '--html', 'marks.html']);
run(barpath, ['long.trace.csv', '--html', 'long.html']);
// Two runs of 20,000 increments share the page's 20,000: each is thinned to 10,000 at most.
run(barpath, ['long.trace.csv', 'long.txt', '--html', 'thinned.html']);

// The trace, read by the test: the increment rows by their columns, each with its pass rows.
function readTrace(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l && !l.startsWith('# '));
  const head = lines[0].split(','), col = (row, name) => row[head.indexOf(name)];
  const incs = [];
  let passes = 0;
  for (const l of lines.slice(1)) {
    const row = l.split(',');
    if (row[0] === 'pass') ++passes;
    if (row[0] !== 'increment') continue;
    incs.push({ inc: Number(col(row, 'inc')), dt2: Number(col(row, 'dt2')), dt4: Number(col(row, 'dt4')), passes,
      status: col(row, 'status'), negpiv: Number(col(row, 'neg_pivots')), switched: col(row, 'switched') === '1' });
    passes = 0;
  }
  return incs;
}
// The report, read by the test: per increment the number of "ITERN. NO." lines.
function reportPasses(file) {
  return fs.readFileSync(file, 'latin1').split(' INCREMENT NO. =').slice(1).map((b) => (b.match(/^ ITERN\. NO\. =/gm) || []).length);
}
const trace = readTrace(at('snap.trace.csv'));
const report = reportPasses(at('snap.txt'));

let browser, page;
const errors = [];
before(async () => {
  browser = await launched;
  page = await newPage(browser, errors);
  await open(page, pathToFileURL(at('snap.html')).href);
});
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});
const selectRun = (k) => page.selectOption('#run', String(k));
const slide = (i) => page.locator('#slider').fill(String(i));

test('the page names each run: program, input file, the file read, and its modification time', async () => {
  const info = await page.locator('#runs-info li').allTextContents();
  const stamp = (f) => {
    const d = fs.statSync(at(f)).mtime, two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
  };
  assert.equal(info[0], `report: bararc, read from snap.txt, run ${stamp('snap.txt')}, 26 increments`);
  assert.equal(info[1], `trace: bararc, input snap_arc.dat, read from snap.trace.csv, run ${stamp('snap.trace.csv')}, ${trace.length} increments`);
  assert.equal(await page.title(), 'Snap-through');
});

test('node 2 is drawn where the run put it at each increment, to a pixel', async () => {
  // The report: the example moves node 2 straight down by the arc length, 0.5 an increment.
  // The trace: its own dt2, dt4 at full precision.
  // Increment 0, the unloaded start, comes first (slider position 0).
  const cases = [[0, 0, 0, 0], [0, 1, 0, -0.5], [0, 10, 0, -5], [0, 17, 0, -8.5], [0, 26, 0, -13]];
  trace.forEach((t, k) => cases.push([1, k + 1, t.dt2, t.dt4]));
  for (const [r, inc, u, w] of cases) {
    await selectRun(r);
    await slide(inc);
    const got = await drawnBar(page), where = `run ${r}, increment ${inc}`;
    const ex = got.left + got.ox + got.s * (100 + u), ey = got.top + got.oy - got.s * (5 + w);
    assert.ok(got.s > 0, where);
    assert.ok(Math.abs(got.n2[0] - ex) <= 1 && Math.abs(got.n2[1] - ey) <= 1, `${where}: drawn at ${got.n2}, expected ${ex},${ey}`);
    assert.match(await page.locator('#incno').textContent(), new RegExp(`^increment ${r && inc ? trace[inc - 1].inc : inc}[ ,]`));
  }
});

test('the convergence plot has as many points as the increment had passes', async () => {
  // Slider position i + 1 is increment i + 1, after increment 0, the start, which has none.
  for (const [r, counts] of [[0, [0, ...report]], [1, [0, ...trace.map((t) => t.passes)]]]) {
    await selectRun(r);
    for (const i of new Set([0, 1, Math.min(7, counts.length - 2), counts.length - 1])) {
      await slide(i);
      assert.equal(await page.locator(`#conv g[data-run="${r}"] circle.cpt`).count(), counts[i], `run ${r}, increment ${i}`);
    }
  }
});

test('the path marks negative pivots, the switch and failed increments of the run', async () => {
  const points = (d) => (d ? d.match(/[ML]/g).length : 0);
  const count = async (g, cls) => { const l = g.locator('path.' + cls); return (await l.count()) ? (await l.getAttribute('d')).match(/M/g).length : 0; };
  // The report: increments 6 to 16 have one negative pivot (the example says so), no switch.
  const series = (k) => page.locator(`#path g.series[data-run="${k}"]`);
  assert.equal(points(await series(0).locator('path.negpiv').getAttribute('d')), 11);
  assert.equal(await count(series(0), 'switch'), 0);
  // The switch example and the run with failed increments, against their traces.
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at('marks.html')).href);
  for (const [k, file] of [[0, 'switch.trace.csv'], [1, 'failed.trace.csv']]) {
    const t = readTrace(at(file)), g = p.locator(`#path g.series[data-run="${k}"]`);
    const on = t.filter((i) => i.status === 'converged'), where = file;
    assert.equal(await count(g, 'switch'), on.filter((i) => i.switched).length, where);
    assert.equal(await count(g, 'failed'), t.length - on.length, where);
    const spanned = on.filter((i) => i.negpiv > 0).length;
    assert.equal(spanned ? points(await g.locator('path.negpiv').getAttribute('d')) : 0, spanned, where);
  }
  // "switched to arc length" only in the table of a run that can switch: switch.dat asks for
  // the switch (ISWCH = 1), failed.dat does not (ISWCH = 0).
  const rowNames = async () => p.locator('#values th').allTextContents();
  for (const [k, can] of [[0, true], [1, false]]) {
    await p.selectOption('#run', String(k));
    await p.locator('#slider').fill('1');
    assert.equal((await rowNames()).includes('switched to arc length'), can, `run ${k}`);
  }
  assert.ok(readTrace(at('switch.trace.csv')).some((i) => i.switched), 'the switch example switches');
  assert.ok(readTrace(at('failed.trace.csv')).some((i) => i.status !== 'converged'), 'the failing run fails');
  await p.close();
});

test('the numbers in the page are the trace\'s, bit for bit', async () => {
  const data = JSON.parse(await page.locator('#data').textContent());
  const col = (c, n) => {
    if (Array.isArray(c)) return c;
    if ('c' in c) return new Array(n).fill(c.c);
    const b = Buffer.from(c.f64, 'base64');
    return Array.from({ length: b.length / 8 }, (_, i) => b.readDoubleLE(8 * i));
  };
  const r = data.runs[1];
  assert.equal(data.precision, 'exact');
  assert.deepEqual(col(r.cols.dt4, r.n), [0, ...trace.map((t) => t.dt4)]);
  assert.deepEqual(col(r.cols.inc, r.n), [0, ...trace.map((t) => t.inc)]);
});

test('a 20,000-increment run: page under 3 MB, slider without lag', async () => {
  assert.ok(fs.statSync(at('long.html')).size < 3_000_000, `${fs.statSync(at('long.html')).size} bytes`);
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at('long.html')).href);
  assert.equal(await p.locator('#slider').getAttribute('max'), '20000');  // increments 0 to 20000
  const ms = await stepTime(p);
  assert.ok(ms < 50, `${ms.toFixed(1)} ms a step`);
  await p.close();
});

test('a thinned run: how many increments it made and how many the page shows, increment 0 first', async () => {
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at('thinned.html')).href);
  const info = await p.locator('#runs-info li').allTextContents();
  assert.equal(info.length, 2);
  for (const k of [0, 1]) {
    await p.selectOption('#run', String(k));
    const max = Number(await p.locator('#slider').getAttribute('max'));  // positions 0 to max
    assert.ok(max > 1000 && max <= 10000, String(max));
    // Increment 0 is on the page but is no increment the run made: the page shows max of them.
    assert.ok(info[k].endsWith(`, 20000 increments, ${max} of them on this page (thinned; limit points, failed increments and sign changes all kept)`), info[k]);
    await p.locator('#slider').fill('0');
    assert.match(await p.locator('#incno').textContent(), /^increment 0, the start \(1 of /);
  }
  await p.close();
});

test('a run that stopped before its first increment: named, its start drawn, no error', async () => {
  // The trace fixture's constant lines and header, then only the stop row.
  const head = fs.readFileSync(path.join(source, 'tests/data/barpath/arc.trace.csv'), 'utf8').split('\n').filter((l) => l.startsWith('# ') || l.startsWith('kind,'));
  fs.writeFileSync(at('stopped.csv'), head.join('\n') + '\nstop,1' + ','.repeat(31) + 'ITER 100\n');
  run(barpath, ['stopped.csv', 'snap.txt', '--html', 'stopped.html']);
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(at('stopped.html')).href);
  assert.match(await p.locator('#runs-info li').first().textContent(), /, 0 increments; stopped early: ITER 100$/);
  assert.equal(await p.locator('#incno').textContent(), 'increment 0, the start (1 of 1)');
  await p.keyboard.press('ArrowRight');
  await p.selectOption('#run', '1');
  assert.equal(await p.locator('#node2').count(), 1, 'the other run is drawn');
  await p.close();
});

test('no console errors, page errors or network requests', () => {
  assert.deepEqual(errors, []);
});
