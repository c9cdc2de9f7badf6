// The convergence panel of the page: the convergence factor per pass of the current
// increment, for every shown run that has that increment, each in its legend colour on one
// logarithmic scale, with each run's tolerance BETOK drawn; or why there is nothing to draw.
'use strict';
const nlbarConv = (function () {
  const { NS, el, fmt, drawFrame, WIDTH: PLOT_WIDTH } = nlbarPlot;
  const $ = (id) => document.getElementById(id);
  // The plot's height and the room its axes keep around it.
  const CONV_HEIGHT = 260,
    CONV_MARGIN = { left: 64, right: 16, top: 12, bottom: 40 };
  // The factors of every shown run's passes in the increment numbered `inc`: the current run's
  // at the current index, another's at its increment of that number (its place when the run
  // keeps no numbers).
  function passSeries(runs, current, index, inc) {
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
    return series;
  }
  // The plot hidden and a line in its place saying why no run has passes to draw.
  function explainEmpty(svg, current, inc) {
    svg.style.display = 'none';
    $('noconv').hidden = false;
    $('noconv').textContent =
      inc === 0
        ? 'Increment 0 is the state the run started from: it has no passes.'
        : !current.pass
          ? `${current.name} has no pass data (${current.program} makes no iterations ` +
            'or the source held none).'
          : `No shown run has passes in increment ${inc}.`;
  }
  // The logarithmic axis spans whole decades from below the smallest positive factor or
  // tolerance (and below 1) to above the largest (and 1), at most 24 of them; the passes axis
  // spans the passes drawn, with half a pass to spare either side.
  function scales(series, tols) {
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
      CONV_MARGIN.left +
      ((k - first + 0.25) / (last + 0.5)) * (PLOT_WIDTH - CONV_MARGIN.left - CONV_MARGIN.right);
    const Y = (v) =>
      CONV_HEIGHT -
      CONV_MARGIN.bottom -
      ((Math.log10(v) - e0) / (e1 - e0)) * (CONV_HEIGHT - CONV_MARGIN.top - CONV_MARGIN.bottom);
    return { e0, e1, first, last, X, Y };
  }
  // Grid lines with their labels at whole decades, nine at most, labels under at most twelve
  // of the passes, and the frame with its titles.
  function drawAxes(svg, { e0, e1, first, last, X, Y }, inc) {
    const estep = Math.ceil((e1 - e0) / 8);
    for (let e = e0; e <= e1; e += estep) {
      el(svg, 'line', {
        class: 'grid',
        x1: CONV_MARGIN.left,
        x2: PLOT_WIDTH - CONV_MARGIN.right,
        y1: Y(10 ** e),
        y2: Y(10 ** e),
      });
      el(
        svg,
        'text',
        { x: CONV_MARGIN.left - 6, y: Y(10 ** e) + 4, 'text-anchor': 'end' },
        '1e' + e,
      );
    }
    for (let k = first; k <= first + last; k += Math.ceil((last + 1) / 12))
      el(
        svg,
        'text',
        { x: X(k), y: CONV_HEIGHT - CONV_MARGIN.bottom + 16, 'text-anchor': 'middle' },
        String(k),
      );
    drawFrame(svg, CONV_MARGIN, CONV_HEIGHT, {
      x: `pass of increment ${inc}`,
      y: 'convergence factor',
      yMid: CONV_HEIGHT / 2,
    });
  }
  // Each distinct tolerance a line across the plot, labelled at its right, the labels of
  // several side by side.
  function drawTolerances(svg, tols, Y) {
    tols.forEach((b, k) => {
      el(svg, 'line', {
        class: 'tol',
        x1: CONV_MARGIN.left,
        x2: PLOT_WIDTH - CONV_MARGIN.right,
        y1: Y(b),
        y2: Y(b),
      });
      el(
        svg,
        'text',
        { x: PLOT_WIDTH - CONV_MARGIN.right - 4 - 120 * k, y: Y(b) - 4, 'text-anchor': 'end' },
        'BETOK = ' + fmt(b),
      );
    });
  }
  // Each run's factors as a line and points in its colour, each point titled with its value.
  // A factor of zero (an exact solution) has no logarithm: it sits on the floor, hollow.
  function drawPasses(svg, series, { e0, X, Y }) {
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
  // The runs, the current run and its index, and that index's increment number.
  function draw({ runs, current, index, inc }) {
    const svg = $('conv');
    svg.replaceChildren();
    const series = passSeries(runs, current, index, inc);
    if (!series.length) return explainEmpty(svg, current, inc);
    svg.style.display = '';
    $('noconv').hidden = true;
    svg.setAttribute('width', PLOT_WIDTH);
    svg.setAttribute('height', CONV_HEIGHT);
    svg.setAttribute('viewBox', `0 0 ${PLOT_WIDTH} ${CONV_HEIGHT}`);
    const tols = [...new Set(series.map((s) => s.r.betok).filter((b) => b > 0))];
    const sc = scales(series, tols);
    drawAxes(svg, sc, inc);
    drawTolerances(svg, tols, sc.Y);
    drawPasses(svg, series, sc);
  }
  return { draw };
})();
