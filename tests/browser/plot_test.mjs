// barpath's SVG plots as Chromium renders them: increments of a convergence plot told apart,
// a family of runs labelled by numbers coloured in order with a colour bar, a steps plot
// without the series a run lacks, and a default horizontal axis that runs the way the
// structure moves. Expected colours and positions come from the fixtures' values (quoted
// below) and from what the browser draws, never from barpath's own arithmetic.
//
//   node plot_test.mjs PATH/TO/barpath PATH/TO/bararc SOURCE_DIR
//
// Exit code 77 (SKIPPED) as for page_test.mjs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, newPage, pixels } from './browser.mjs';

const [barpath, bararc, source] = process.argv.slice(2).map((a) => path.resolve(a));
if (process.argv.length < 5) { console.error('usage: node plot_test.mjs PATH/TO/barpath PATH/TO/bararc SOURCE_DIR'); process.exit(2); }
const launched = launch();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nlbar-plot-'));
const at = (f) => path.join(dir, f);
const run = (exe, args) => execFileSync(exe, args, { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
for (const f of ['arc.trace.csv', 'disp.trace.csv', 'bararc_failed.txt']) fs.copyFileSync(path.join(source, 'tests/data/barpath', f), at(f));
fs.copyFileSync(path.join(source, 'examples/bararc/snap_arc.dat'), at('snap_arc.dat'));
run(bararc, ['snap_arc.dat', 'snap.txt']);
// --plot before the one --svg of the call.
run(barpath, ['arc.trace.csv', '--plot', 'convergence', '--svg', 'one.svg']);
run(barpath, ['arc.trace.csv', 'disp.trace.csv', '--svg', 'two.svg', '--plot', 'convergence']);
const K = [0.5, 1, 2, 4];
run(barpath, [...K.map(() => 'arc.trace.csv'), ...K.flatMap((k) => ['--label', `K = ${k}`]), '--svg', 'sweep.svg']);
run(barpath, ['bararc_failed.txt', 'arc.trace.csv', '--svg', 'steps.svg', '--plot', 'steps']);
run(barpath, ['snap.txt', '--svg', 'snap.svg']);

let browser, page;
const errors = [];
before(async () => {
  browser = await launched;
  page = await newPage(browser, errors);
});
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// What the browser drew of a plot: per series its stroke colour (as rgb) and whether it is
// dashed; every text with its box; the colour bar's box and its tick labels; the title.
async function look(file) {
  await page.goto(pathToFileURL(at(file)).href);
  return page.evaluate(() => {
    const box = (e) => { const b = e.getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; };
    const svg = document.documentElement;
    const bar = document.querySelector('.colourbarbox');
    return {
      width: Number(svg.getAttribute('width')), height: Number(svg.getAttribute('height')),
      series: [...document.querySelectorAll('g.series')].map((g) => ({
        stroke: getComputedStyle(g).stroke, title: g.querySelector('title').textContent,
        dashed: !!g.querySelector('polyline[stroke-dasharray]'),
        points: [...g.querySelectorAll('polyline.path')].map((p) => p.getAttribute('points').split(' ').map((q) => q.split(',').map(Number))),
      })),
      texts: [...document.querySelectorAll('text')].filter((t) => t.textContent).map((t) => ({ text: t.textContent, cls: t.getAttribute('class') || '', ...box(t) })),
      bar: bar && box(bar),
      barTicks: [...document.querySelectorAll('text.colourbartick')].map((t) => ({ v: Number(t.textContent), y: Number(t.getAttribute('y')) - 4 })),
    };
  });
}
const rgb = (s) => s.match(/\d+/g).slice(0, 3).map(Number);
// CIE L* of an sRGB colour: how light it looks.
function lightness(c) {
  const [r, g, b] = rgb(c).map((v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
  const y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return y > 0.008856 ? 116 * Math.cbrt(y) - 16 : 903.3 * y;
}
// Every text inside the drawing, and no two texts of `classes` overlapping.
function readable(l, where) {
  for (const t of l.texts) assert.ok(t.x >= 0 && t.y >= 0 && t.x + t.w <= l.width + 0.5 && t.y + t.h <= l.height + 0.5, `${where}: "${t.text}" outside the drawing`);
  const legend = l.texts.filter((t) => /^(legendtext|colourbar)|^$/.test(t.cls) && t.x > 84 + 560);
  for (let i = 0; i < legend.length; ++i) for (let j = i + 1; j < legend.length; ++j) {
    const a = legend[i], b = legend[j];
    const apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
    assert.ok(apart, `${where}: "${a.text}" and "${b.text}" overlap`);
  }
}

test('one run\'s increments: a colour each, darker the later, with a colour bar of the increments', async () => {
  const l = await look('one.svg');
  assert.equal(l.texts.find((t) => t.cls === 'title').text, 'Convergence, increments 1-4: arc.trace');
  assert.equal(l.series.length, 4, 'increments 1 to 4 of arc.trace.csv');
  const L = l.series.map((s) => lightness(s.stroke));
  for (let k = 1; k < L.length; ++k) assert.ok(L[k] < L[k - 1] - 5, `increment ${k + 1}: L* ${L[k]} after ${L[k - 1]}`);
  assert.ok(l.bar && l.bar.h > 100, 'a colour bar');
  assert.deepEqual(l.barTicks.map((t) => t.v), [1, 2, 3, 4]);
  assert.equal(l.texts.find((t) => t.cls === 'colourbartitle').text, 'Increment');
  readable(l, 'one.svg');
});

test('several runs\' increments: shades of each run\'s colour, lighter the earlier, the runs in the legend', async () => {
  const l = await look('two.svg');
  assert.equal(l.series.length, 7, 'arc.trace.csv: 4 increments, disp.trace.csv: 3');
  for (const [from, to] of [[0, 4], [4, 7]]) {
    const L = l.series.slice(from, to).map((s) => lightness(s.stroke));
    for (let k = 1; k < L.length; ++k) assert.ok(L[k] < L[k - 1] - 3, `series ${from + k}: L* ${L[k]} after ${L[k - 1]}`);
  }
  assert.notDeepEqual(rgb(l.series[3].stroke), rgb(l.series[6].stroke), 'the runs apart');
  const legend = l.texts.filter((t) => t.x > 84 + 560).map((t) => t.text);
  assert.deepEqual(legend.slice(0, 2), ['arc.trace', 'disp.trace']);
  assert.ok(legend.includes('shade: lighter, the earlier increment'));
  readable(l, 'two.svg');
});

test('a sweep labelled by numbers: colours in the order of the values, matching the colour bar', async () => {
  const l = await look('sweep.svg');
  assert.equal(l.series.length, 4);
  assert.deepEqual(l.series.map((s) => s.title), K.map((k) => `K = ${k}`));
  const L = l.series.map((s) => lightness(s.stroke));
  for (let k = 1; k < L.length; ++k) assert.ok(L[k] < L[k - 1], `K = ${K[k]} darker than K = ${K[k - 1]}`);
  assert.equal(l.texts.find((t) => t.cls === 'colourbartitle').text, 'K');
  assert.ok(!l.texts.some((t) => t.text.startsWith('K = ')), 'the colour bar, not a legend entry per run');
  readable(l, 'sweep.svg');
  // The rendered bar at each run's value has the run's colour: the bar runs from 0.5 at its
  // foot to 4 at its head, its ticks mark the values in between.
  const shot = pixels(await page.screenshot());
  const [t0, t1] = [l.barTicks[0], l.barTicks.at(-1)];
  for (const [k, s] of l.series.entries()) {
    const y = Math.round(t0.y + (K[k] - t0.v) / (t1.v - t0.v) * (t1.y - t0.y));
    const yy = Math.min(Math.max(y, Math.ceil(l.bar.y) + 2), Math.floor(l.bar.y + l.bar.h) - 2);
    const x = Math.round(l.bar.x + l.bar.w / 2), i = (yy * shot.w + x) * shot.bpp;
    const drawn = [shot.out[i], shot.out[i + 1], shot.out[i + 2]], want = rgb(s.stroke);
    assert.ok(drawn.every((v, c) => Math.abs(v - want[c]) <= 12), `K = ${K[k]}: bar ${drawn} at y ${yy}, series ${want}`);
  }
});

test('the steps plot leaves out the arc length of a run under load control', async () => {
  const l = await look('steps.svg');
  // bararc_failed.txt: automatic load increments, IARC = 0; arc.trace.csv: IARC = 1.
  assert.deepEqual(l.series.map((s) => [s.title, s.dashed]), [['bararc_failed: load step', false],
    ['arc.trace: load step', false], ['arc.trace: arc length', true]]);
  assert.ok(!l.texts.some((t) => t.text === 'bararc_failed: arc length'));
  readable(l, 'steps.svg');
});

test('the default horizontal axis runs the way the structure moves', async () => {
  // snap_arc.dat pushes node 2 down: DT(4) falls from 0 to -13, so the axis is -DT(4) and the
  // path starts at the left (increment 0) and moves right.
  const l = await look('snap.svg');
  assert.equal(l.texts.find((t) => t.cls === 'xlabel').text, '-DT(4), z-displacement of node 2, sign flipped');
  const p = l.series[0].points[0];
  assert.ok(p.length > 20);
  for (let k = 1; k < p.length; ++k) assert.ok(p[k][0] > p[k - 1][0], `point ${k} right of point ${k - 1}`);
});

test('no console errors, page errors or network requests', () => {
  assert.deepEqual(errors, []);
});
