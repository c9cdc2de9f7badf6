// What the browser tests share: finding the system chromium and playwright-core (or reporting
// the test SKIPPED, exit code 77, naming what is missing; under CI, where the tests must run,
// a failure instead), launching it headless with no network of its own, opening a page and
// waiting until its script has drawn it, recording every console error, and decoding a PNG
// screenshot so that its pixels can be counted.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import assert from 'node:assert/strict';

const here = path.dirname(fileURLToPath(import.meta.url));

export function missing(what) {
  if (process.env.CI) {
    console.error(`FAILED: ${what}; CI must run the browser tests`);
    process.exit(1);
  }
  console.log(`SKIPPED: ${what}`);
  process.exit(77);
}

// The browser, or an exit (77 or, under CI, 1) when chromium or playwright-core is missing.
export async function launch() {
  const chromiumPath = (process.env.PATH || '').split(path.delimiter)
    .flatMap((d) => ['chromium', 'chromium-browser'].map((n) => path.join(d, n)))
    .find((f) => { try { fs.accessSync(f, fs.constants.X_OK); return true; } catch { return false; } });
  if (!chromiumPath) missing('chromium is not on PATH (Debian: apt-get install chromium)');
  if (!fs.existsSync(path.join(here, 'node_modules', 'playwright-core'))) missing('playwright-core is not installed (run npm ci in tests/browser)');
  const { chromium } = await import('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A new page that records its console errors and warnings, page errors and any request that
// leaves the disk into `errors`.
export async function newPage(browser, errors) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (!r.url().startsWith('file:')) errors.push('network request: ' + r.url()); });
  return page;
}

export async function open(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
}

// Where the page drew the nodes, in page pixels, and the drawing's scale and origin: node 2 of
// a bar at (x, z) belongs at left + ox + s x, top + oy - s z.
export async function drawnBar(page) {
  return page.evaluate(() => {
    const svg = document.getElementById('bar'), box = svg.getBoundingClientRect();
    const centre = (id) => { const b = document.getElementById(id).getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; };
    return { left: box.left, top: box.top, width: box.width, height: box.height, s: Number(svg.dataset.scale),
      ox: Number(svg.dataset.ox), oy: Number(svg.dataset.oy), n1: centre('node1'), n2: centre('node2') };
  });
}

// A PNG screenshot decoded here (8-bit RGB or RGBA, not interlaced) so that its pixels can be counted.
export function pixels(png) {
  const w = png.readUInt32BE(16), h = png.readUInt32BE(20), bpp = png[25] === 6 ? 4 : 3;
  assert.equal(png[24], 8);
  const idat = [];
  for (let at = 8; at < png.length;) {
    const len = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') idat.push(png.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), out = Buffer.alloc(w * h * bpp), row = w * bpp;
  for (let y = 0; y < h; ++y) {
    const f = raw[y * (row + 1)];
    for (let x = 0; x < row; ++x) {
      const v = raw[y * (row + 1) + 1 + x], a = x >= bpp ? out[y * row + x - bpp] : 0, b = y ? out[(y - 1) * row + x] : 0;
      const c = x >= bpp && y ? out[(y - 1) * row + x - bpp] : 0, p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      out[y * row + x] = (v + [0, a, b, (a + b) >> 1, paeth][f]) & 255;
    }
  }
  return { w, h, bpp, out };
}

// Milliseconds a slider step takes on `page` over 200 steps spread over its increments, each
// waiting for the next frame (about 16.7 ms when nothing lags).
export async function stepTime(page) {
  return page.evaluate(async () => {
    const s = document.getElementById('slider'), n = Number(s.max) + 1, t0 = performance.now();
    for (let k = 0; k < 200; ++k) {
      s.value = String((k * 97) % n);
      s.dispatchEvent(new Event('input'));
      document.getElementById('node2').getBoundingClientRect();  // forces layout
      await new Promise((r) => requestAnimationFrame(r));
    }
    return (performance.now() - t0) / 200;
  });
}
