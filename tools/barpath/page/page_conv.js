// The convergence panel of the page: the convergence factor per pass of the current
// increment, for every shown run that has that increment, each in its legend colour on one
// logarithmic scale, with each run's tolerance BETOK drawn; or why there is nothing to draw.
'use strict';
const nlbarConv = (function () {
  const { NS, el, fmt, drawFrame, WIDTH: PLOT_WIDTH } = nlbarPlot;
  const $ = (id) => document.getElementById(id);
  // The runs, the current run and its index, and that index's increment number.
  function draw({ runs, current, index, inc }) {
    const svg = $('conv'),
      CONV_HEIGHT = 260,
      convMargin = { left: 64, right: 16, top: 12, bottom: 40 };
    svg.replaceChildren();
    const series = [];
    for (const r of runs) {
      if (!r.shown || !r.pass) continue;
      const i = r === current ? index : r.c.inc ? r.c.inc.indexOf(inc) : inc - 1;
      if (i < 0 || i >= r.n || !r.pass.count[i]) continue;
      const at = r.pass.start[i];
      series.push({
        r,
        first: r.pass.first[i] ?? 0,
        f: r.pass.conv.slice(at, at + r.pass.count[i]),
      });
    }
    if (!series.length) {
      svg.style.display = 'none';
      $('noconv').hidden = false;
      $('noconv').textContent =
        inc === 0
          ? 'Increment 0 is the state the run started from: it has no passes.'
          : !current.pass
            ? `${current.name} has no pass data (${current.program} makes no iterations ` +
              'or the source held none).'
            : `No shown run has passes in increment ${inc}.`;
      return;
    }
    svg.style.display = '';
    $('noconv').hidden = true;
    svg.setAttribute('width', PLOT_WIDTH);
    svg.setAttribute('height', CONV_HEIGHT);
    svg.setAttribute('viewBox', `0 0 ${PLOT_WIDTH} ${CONV_HEIGHT}`);
    const tols = [...new Set(series.map((s) => s.r.betok).filter((b) => b > 0))];
    const pos = [...tols];
    for (const s of series) for (const v of s.f) if (v > 0 && isFinite(v)) pos.push(v);
    let lo = Infinity,
      hi = -Infinity;
    for (const v of pos) {
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
    let e0 = Math.floor(Math.log10(Math.min(lo, 1))) - 1,
      e1 = Math.ceil(Math.log10(Math.max(hi, 1)));
    if (e1 - e0 > 24) e0 = e1 - 24;
    const first = Math.min(...series.map((s) => s.first)),
      last = Math.max(1, ...series.map((s) => s.first + s.f.length - 1)) - first;
    const X = (k) =>
      convMargin.left +
      ((k - first + 0.25) / (last + 0.5)) * (PLOT_WIDTH - convMargin.left - convMargin.right);
    const Y = (v) =>
      CONV_HEIGHT -
      convMargin.bottom -
      ((Math.log10(v) - e0) / (e1 - e0)) * (CONV_HEIGHT - convMargin.top - convMargin.bottom);
    const estep = Math.ceil((e1 - e0) / 8);
    for (let e = e0; e <= e1; e += estep) {
      el(svg, 'line', {
        class: 'grid',
        x1: convMargin.left,
        x2: PLOT_WIDTH - convMargin.right,
        y1: Y(10 ** e),
        y2: Y(10 ** e),
      });
      el(
        svg,
        'text',
        { x: convMargin.left - 6, y: Y(10 ** e) + 4, 'text-anchor': 'end' },
        '1e' + e,
      );
    }
    for (let k = first; k <= first + last; k += Math.ceil((last + 1) / 12))
      el(
        svg,
        'text',
        { x: X(k), y: CONV_HEIGHT - convMargin.bottom + 16, 'text-anchor': 'middle' },
        String(k),
      );
    drawFrame(svg, convMargin, CONV_HEIGHT, {
      x: `pass of increment ${inc}`,
      y: 'convergence factor',
      yMid: CONV_HEIGHT / 2,
    });
    tols.forEach((b, k) => {
      el(svg, 'line', {
        class: 'tol',
        x1: convMargin.left,
        x2: PLOT_WIDTH - convMargin.right,
        y1: Y(b),
        y2: Y(b),
      });
      el(
        svg,
        'text',
        { x: PLOT_WIDTH - convMargin.right - 4 - 120 * k, y: Y(b) - 4, 'text-anchor': 'end' },
        'BETOK = ' + fmt(b),
      );
    });
    // A factor of zero (an exact solution) has no logarithm: it sits on the floor, hollow.
    const floor = 10 ** e0;
    for (const { r, first: f0, f } of series) {
      const g = el(svg, 'g', { 'data-run': r.index, stroke: r.colour, fill: r.colour });
      const pts = f.map((v, k) => [
        X(f0 + k),
        Y(v > 0 && isFinite(v) ? Math.max(v, floor) : floor),
        !(v > 0),
      ]);
      el(g, 'path', {
        class: 'cline',
        d: pts.map((q, k) => (k ? 'L' : 'M') + q[0] + ' ' + q[1]).join(''),
      });
      pts.forEach(
        ([a, b, z], k) =>
          (el(g, 'circle', {
            class: 'cpt' + (z ? ' floor' : ''),
            cx: a,
            cy: b,
            r: 3.5,
          }).appendChild(document.createElementNS(NS, 'title')).textContent =
            `${r.name}, pass ${f0 + k}: ${fmt(f[k], 8)}`),
      );
    }
  }
  return { draw };
})();
