// Opens the pages make_page writes from disk (file://) in headless Chromium and checks what a
// user sees: where the bar is drawn, how many points the plots have, that the controls act.
// The expected values are those of the hand-made runs described in make_page.cpp, written out
// here as plain numbers: run "arc" drops node 2 by 0.75 per increment, run "spring" moves it
// by (0.2, -0.6) per increment, run "incremental" drops it by 0.4 per increment.
//
//   node page_test.mjs PATH/TO/make_page
//
// Exit code 77 (SKIPPED) when playwright-core is not installed (npm ci here) or no chromium
// is on PATH; under CI (CI set) that is a failure instead, as CI must run these tests.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, newPage, open, drawnBar, pixels, stepTime } from './browser.mjs';

const makePage = process.argv[2];
if (!makePage) { console.error('usage: node page_test.mjs PATH/TO/make_page'); process.exit(2); }
const launched = launch();

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nlbar-page-'));
execFileSync(makePage, [dir]);
const snapUrl = pathToFileURL(path.join(dir, 'snap.html')).href;
const longFile = path.join(dir, 'long.html');

let browser, page;
const errors = [];
before(async () => {
  browser = await launched;
  page = await newPage(browser, errors);
  await open(page, snapUrl);
});
after(async () => {
  await browser?.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

const selectRun = (k) => page.selectOption('#run', String(k));
const slide = (i) => page.locator('#slider').fill(String(i));
const sliderValue = async () => Number(await page.inputValue('#slider'));

test('the page states each run: program, input file and date, and escapes names', async () => {
  const info = await page.locator('#runs-info li').allTextContents();
  assert.equal(info.length, 3);
  assert.match(info[0], /^arc: bararc, input arc\.dat, run 2024-05-17 10:30, 16 increments$/);
  assert.match(info[2], /^incremental <\/script><b>: barinc, input spring\.dat/);
  assert.equal(await page.locator('h1').textContent(), 'Snap-through <shallow bar> & springs');
  assert.equal(await page.title(), 'Snap-through <shallow bar> & springs');
  // The path runs the way the structure moves: node 2 of arc goes down 12, so -DT(4).
  assert.equal(await page.inputValue('#xq'), '-dt4');
});

test('node 2 is drawn where the increment\'s displacements put it, to a pixel', async () => {
  // [run, slider position (increment - 1), x and z of node 2 after the displacements]
  const cases = [[0, 0, 100, 5 - 0.75], [0, 6, 100, 5 - 5.25], [0, 15, 100, 5 - 12], [1, 3, 100.8, 5 - 2.4],
    [1, 9, 102, 5 - 6], [2, 7, 100, 5 - 3.2]];
  for (const [run, i, x, z] of cases) {
    await selectRun(run);
    await slide(i);
    const got = await drawnBar(page);
    const where = `run ${run}, increment ${i + 1}`;
    assert.ok(got.s > 0, where);
    const at = (px, pz) => [got.left + got.ox + got.s * px, got.top + got.oy - got.s * pz];
    for (const [drawn, [ex, ey]] of [[got.n2, at(x, z)], [got.n1, at(0, 0)]]) {
      assert.ok(Math.abs(drawn[0] - ex) <= 1 && Math.abs(drawn[1] - ey) <= 1, `${where}: drawn at ${drawn}, expected ${ex},${ey}`);
    }
    // Drawn to scale and inside the frame.
    assert.ok(got.n2[0] - got.left < got.width && got.n2[1] - got.top < got.height && got.n2[1] > got.top, where);
  }
  await selectRun(0);
});

test('the convergence plot: every shown run\'s passes of the increment in its legend colour, on one scale', async () => {
  // [run, slider position, passes, of them at the floor (a factor of exactly 0)]
  for (const [run, i, n, zero] of [[0, 6, 3, 0], [0, 4, 10, 0], [0, 1, 4, 1], [1, 0, 3, 0]]) {
    await selectRun(run);
    await slide(i);
    const g = page.locator(`#conv g[data-run="${run}"]`);
    assert.equal(await g.locator('circle.cpt').count(), n, `run ${run}, increment ${i + 1}`);
    assert.equal(await g.locator('circle.floor').count(), zero);
  }
  // Increment 7: arc (3 passes from 0.5, BETOK 1e-6) and spring (3 passes from 0.1, BETOK
  // 1e-5) together whichever is the current run; incremental has no passes.
  for (const run of [0, 1, 2]) {
    await selectRun(run);
    await slide(6);
    assert.equal(await page.locator('#conv').isVisible(), true, `current run ${run}`);
    assert.deepEqual(await page.locator('#conv g[data-run]').evaluateAll((gs) => gs.map((g) => g.dataset.run)), ['0', '1']);
    assert.equal(await page.locator('#conv line.tol').count(), 2);
  }
  const look = await page.evaluate(() => {
    const rgb = (e, prop) => getComputedStyle(e)[prop];
    const groups = [0, 1].map((k) => document.querySelector(`#conv g[data-run="${k}"]`));
    const swatches = [0, 1].map((k) => document.querySelector(`#legend button[data-run="${k}"] .swatch`));
    const cy = (k) => Number(groups[k].querySelector('circle.cpt').getAttribute('cy'));
    const decades = [...document.querySelectorAll('#conv text')].filter((t) => /^1e-?\d+$/.test(t.textContent))
      .map((t) => [Number(t.textContent.slice(2)), Number(t.getAttribute('y'))]);
    return { fills: groups.map((g) => rgb(g.querySelector('circle.cpt'), 'fill')), swatches: swatches.map((w) => rgb(w, 'backgroundColor')),
      y05: cy(0), y01: cy(1), decades };
  });
  assert.deepEqual(look.fills, look.swatches, 'each run in its legend colour');
  assert.notEqual(look.fills[0], look.fills[1]);
  // One scale: 0.5 and 0.1 lie log10(5) decades apart on the axis the decade labels mark.
  const [[ea, ya], [eb, yb]] = [look.decades[0], look.decades.at(-1)], perDecade = (ya - yb) / (eb - ea);
  assert.ok(Math.abs((look.y01 - look.y05) - Math.log10(5) * perDecade) < 1, `${look.y01 - look.y05} px for log10(5) of ${perDecade} px`);
  // Hidden runs leave the panel; with none left that has passes it says so.
  for (const k of [0, 1]) await page.locator(`#legend button[data-run="${k}"]`).click();
  assert.equal(await page.locator('#conv').isVisible(), false);
  assert.match(await page.locator('#noconv').textContent(), /no pass data/);
  for (const k of [0, 1]) await page.locator(`#legend button[data-run="${k}"]`).click();
  await selectRun(0);
  assert.equal(await page.locator('#conv').isVisible(), true);
});

test('the path: failed increments as crosses apart from the line, the quantities of the menus', async () => {
  await page.selectOption('#xq', 'inc');
  await page.selectOption('#yq', '-dt4');
  const d = await page.locator('g.series[data-run="0"] path.line').getAttribute('d');
  const pts = [...d.matchAll(/[ML](-?[\d.]+) (-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  assert.equal(pts.length, 15, 'sixteen increments, one failed');
  // -DT(4) = 0.75 inc, so the points lie on one straight line, rising to the right.
  const [a, b] = [pts[0], pts[14]];
  for (const p of pts) assert.ok(Math.abs((p[1] - a[1]) * (b[0] - a[0]) - (p[0] - a[0]) * (b[1] - a[1])) / Math.hypot(b[0] - a[0], b[1] - a[1]) < 0.2);
  assert.ok(b[0] > a[0] && b[1] < a[1]);
  const cross = await page.locator('g.series[data-run="0"] path.failed').getAttribute('d');
  assert.equal(cross.match(/M/g).length, 1);
  await page.selectOption('#xq', 'dt4');
  await page.selectOption('#yq', 'lambda');
});

test('a run toggled in the legend hides its series and comes back', async () => {
  const series = (k) => page.locator(`#path g.series[data-run="${k}"]`);
  assert.equal(await series(1).count(), 1);
  await page.locator('#legend button[data-run="1"]').click();
  assert.equal(await series(1).count(), 0);
  assert.equal(await series(0).count(), 1);
  assert.equal(await page.locator('#legend button[data-run="1"]').getAttribute('aria-pressed'), 'false');
  await page.locator('#legend button[data-run="1"]').click();
  assert.equal(await series(1).count(), 1);
});

test('keys and play step through the increments; the path marks the current one', async () => {
  await selectRun(0);
  await slide(3);
  await page.locator('h1').click();
  for (const [key, want] of [['ArrowRight', 4], ['ArrowRight', 5], ['ArrowLeft', 4], ['End', 15], ['ArrowRight', 15], ['Home', 0]]) {
    await page.keyboard.press(key);
    assert.equal(await sliderValue(), want, key);
  }
  await page.locator('#slider').focus();
  await page.keyboard.press('ArrowRight');
  assert.equal(await sliderValue(), 1, 'one step with the slider focused, not two');
  // The marker sits on the point of increment 2; hovering it names that increment.
  const m = await page.locator('#marker').boundingBox();
  await page.mouse.move(m.x + m.width / 2, m.y + m.height / 2);
  assert.equal(await page.locator('#tip').isVisible(), true);
  assert.match(await page.locator('#tip').textContent(), /^arc: increment 2, converged\n/);
  await page.locator('#play').click();
  await page.waitForFunction(() => Number(document.getElementById('slider').value) >= 3, null, { timeout: 5000 });
  await page.locator('#play').click();
  const stopped = await sliderValue();
  await page.waitForTimeout(700);
  assert.equal(await sliderValue(), stopped, 'pause stops the run');
});

test('drag on the path zooms to the box, a double click resets, a click still picks a point', async () => {
  await selectRun(0);
  const d0 = await page.locator('g.series[data-run="0"] path.line').getAttribute('d');
  const pts = (d) => [...d.matchAll(/[ML](-?[\d.]+) (-?[\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  const [a, b] = pts(d0);  // increments 1 and 2 of arc
  const box = await page.locator('#path').boundingBox();
  const lo = [Math.min(a[0], b[0]) - 8, Math.min(a[1], b[1]) - 8], hi = [Math.max(a[0], b[0]) + 8, Math.max(a[1], b[1]) + 8];
  await page.mouse.move(box.x + lo[0], box.y + lo[1]);
  await page.mouse.down();
  await page.mouse.move(box.x + hi[0], box.y + hi[1], { steps: 5 });
  await page.mouse.up();
  const [za, zb] = pts(await page.locator('g.series[data-run="0"] path.line').getAttribute('d'));
  const before = Math.hypot(b[0] - a[0], b[1] - a[1]), after = Math.hypot(zb[0] - za[0], zb[1] - za[1]);
  assert.ok(after > 4 * before, `increments 1 and 2 ${before.toFixed(1)} px apart, zoomed ${after.toFixed(1)} px`);
  assert.equal(await page.locator('#path .zoomnote').count(), 1);
  assert.equal(await page.locator('#path .zoombox').count(), 0, 'the box goes with the release');
  await page.locator('#path').dblclick({ position: { x: 300, y: 200 } });
  assert.equal(await page.locator('g.series[data-run="0"] path.line').getAttribute('d'), d0);
  assert.equal(await page.locator('#path .zoomnote').count(), 0);
  // A click in place on increment 3's point makes it the current one.
  const c = pts(d0)[2];
  await slide(0);
  await page.mouse.click(box.x + c[0], box.y + c[1]);
  assert.equal(await sliderValue(), 2);
});

test('the bar: supports at their nodes as the increment moves them, the force label clear of the dashed bar', async () => {
  for (const [run, i] of [[0, 0], [0, 6], [0, 15], [1, 0], [1, 9], [2, 7]]) {
    await selectRun(run);
    await slide(i);
    const where = `run ${run}, slider ${i}`;
    const got = await page.evaluate(() => {
      const q = (s) => document.querySelector(s);
      const centre = (id) => [Number(q('#' + id).getAttribute('cx')), Number(q('#' + id).getAttribute('cy'))];
      const supports = [...document.querySelectorAll('#bar path.support[data-node]')].map((e) => [Number(e.dataset.node), e.getAttribute('d').match(/^M(-?[\d.]+) (-?[\d.]+)/).slice(1).map(Number)]);
      const u = q('#bar line.undeformed'), b = q('#forcelabel').getBBox();
      return { nodes: [centre('node1'), centre('node2')], supports, dashed: ['x1', 'y1', 'x2', 'y2'].map((k) => Number(u.getAttribute(k))), label: [b.x, b.y, b.width, b.height] };
    });
    // arc and incremental: node 1 pinned, node 2 on a roller held in x; spring: rollers at both.
    assert.ok(got.supports.length >= 1, where);
    for (const [n, [x, y]] of got.supports) {
      const [cx, cy] = got.nodes[n - 1];
      assert.ok(Math.abs(x - cx) < 0.5 && Math.abs(y - cy) < 0.5, `${where}: support of node ${n} at ${x},${y}, node at ${cx},${cy}`);
    }
    // No point of the dashed bar (sampled every half pixel) inside the label's box.
    const [x1, y1, x2, y2] = got.dashed, [bx, by, bw, bh] = got.label, steps = Math.ceil(2 * Math.hypot(x2 - x1, y2 - y1));
    for (let k = 0; k <= steps; ++k) {
      const x = x1 + (x2 - x1) * k / steps, y = y1 + (y2 - y1) * k / steps;
      assert.ok(!(x >= bx && x <= bx + bw && y >= by && y <= by + bh), `${where}: the dashed bar at ${x.toFixed(1)},${y.toFixed(1)} under the force label`);
    }
  }
  await selectRun(0);
});

test('the tooltip names each quantity once', async () => {
  await selectRun(0);
  for (const [x, y] of [['dt4', 'lambda'], ['force', 'lambda'], ['inc', 'force']]) {
    await page.selectOption('#xq', x);
    await page.selectOption('#yq', y);
    const m = await page.locator('#marker').boundingBox();
    await page.mouse.move(m.x + m.width / 2, m.y + m.height / 2);
    const lines = (await page.locator('#tip').textContent()).split('\n');
    const names = lines.slice(1).map((l) => l.split(' = ')[0]);
    assert.equal(new Set(names).size, names.length, `${x}, ${y}: ${lines.join(' | ')}`);
    assert.ok(names.includes('load factor') && names.includes('axial force'), lines.join(' | '));
  }
  await page.mouse.move(0, 0);
  await page.selectOption('#xq', 'dt4');
  await page.selectOption('#yq', 'lambda');
});

test('a screenshot of the page is not blank', async () => {
  await slide(8);
  const { w, h, bpp, out } = pixels(await page.screenshot({ fullPage: true }));
  const counts = new Map();
  for (let i = 0; i < w * h; ++i) { const k = out.readUIntBE(i * bpp, 3); counts.set(k, (counts.get(k) || 0) + 1); }
  const top = Math.max(...counts.values());
  assert.ok(counts.size > 50, `${counts.size} colours`);
  assert.ok(top / (w * h) < 0.97, 'more than the background');
  for (const colour of [0x0072b2, 0xd55e00]) assert.ok((counts.get(colour) || 0) > 100, `colour ${colour.toString(16)} drawn`);
});

test('a 20,000-increment run: under 3 MB, and the slider moves without lag', async () => {
  assert.ok(fs.statSync(longFile).size < 3_000_000, `${fs.statSync(longFile).size} bytes`);
  const p = await newPage(browser, errors);
  await open(p, pathToFileURL(longFile).href);
  assert.equal(await p.locator('#slider').getAttribute('max'), '19999');
  const ms = await stepTime(p);
  // A frame is 16.7 ms; a step that also waits for the next frame takes about that when nothing lags.
  assert.ok(ms < 50, `${ms.toFixed(1)} ms a step`);
  assert.equal(await p.locator('#conv circle.cpt').count(), 3);
  await p.close();
});

test('no console errors, page errors or network requests', () => {
  assert.deepEqual(errors, []);
});
