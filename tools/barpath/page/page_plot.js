// The plot helpers of the page's scripts: SVG elements, number formats, the finite extent of a
// column, axis ticks and padded ranges, and the frame of a plot of the page's width. The path
// plot (page_path.js), the convergence plot (page_conv.js) and the bar (page_bar.js, through
// page.js) draw with them.
'use strict';
const nlbarPlot = (function () {
  const NS = 'http://www.w3.org/2000/svg';
  // The plots' width in pixels.
  const WIDTH = 640;
  function el(parent, name, attrs, text) {
    const e = document.createElementNS(NS, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    parent.appendChild(e);
    return e;
  }
  const fmt = (v, d = 6) =>
    v === null || v === undefined
      ? ''
      : !isFinite(v)
        ? String(v)
        : v === 0
          ? '0'
          : String(Number(v.toPrecision(d)));
  // Smallest and largest finite value, without spreading long arrays into arguments.
  function extent(values) {
    let lo = Infinity,
      hi = -Infinity;
    for (const v of values)
      if (v !== null && isFinite(v)) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
    return [lo, hi];
  }
  // The frame of a plot of the page's width: its axis box within `margin`, the horizontal
  // quantity's title under it and the vertical one's turned up at the left, centred on yMid.
  function drawFrame(svg, margin, height, titles) {
    el(svg, 'rect', {
      class: 'axis',
      x: margin.left,
      y: margin.top,
      width: WIDTH - margin.left - margin.right,
      height: height - margin.top - margin.bottom,
    });
    const xMid = (margin.left + WIDTH - margin.right) / 2;
    el(svg, 'text', { x: xMid, y: height - 6, 'text-anchor': 'middle' }, titles.x);
    el(
      svg,
      'text',
      {
        x: 14,
        y: titles.yMid,
        'text-anchor': 'middle',
        transform: `rotate(-90 14 ${titles.yMid})`,
      },
      titles.y,
    );
  }

  function ticks(lo, hi) {
    const raw = (hi - lo) / 6,
      p = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * p).find((s) => s >= raw);
    const out = [];
    for (let k = Math.ceil(lo / step); k * step <= hi + step * 1e-9; ++k) out.push(k * step);
    return { step, values: out };
  }
  function range(values) {
    let [lo, hi] = extent(values);
    if (lo === Infinity) {
      lo = 0;
      hi = 1;
    }
    if (hi - lo < 1e-12 * Math.max(1, Math.abs(hi))) {
      lo -= 0.5 * Math.max(1, Math.abs(lo));
      hi += 0.5 * Math.max(1, Math.abs(hi));
    }
    const pad = 0.04 * (hi - lo);
    return [lo - pad, hi + pad];
  }
  return { NS, WIDTH, el, fmt, extent, drawFrame, ticks, range };
})();
