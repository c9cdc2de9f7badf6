// The page's script: reads the embedded runs, draws the path, the bar, the convergence of
// the chosen increment and its values as SVG, and keeps them in step with the slider.
'use strict';
(function () {
  const NS = 'http://www.w3.org/2000/svg';
  const COLOURS = [
    '#0072B2',
    '#D55E00',
    '#009E73',
    '#CC79A7',
    '#E69F00',
    '#56B4E9',
    '#000000',
    '#F0E442',
  ];
  const STATUS = ['converged', 'failed (set back)', 'converged only in the last pass (set back)'];
  const VARS = ['x of node 1', 'x of node 2', 'z of node 1', 'z of node 2', 'extra variable 5'];
  const $ = (id) => document.getElementById(id);
  const data = JSON.parse($('data').textContent);

  // --- Columns back into numbers (null where a row lacks the quantity) ---
  const num = (v) =>
    typeof v === 'string' ? (v === 'nan' ? NaN : v === 'inf' ? Infinity : -Infinity) : v;
  function column(c, n) {
    if (c === undefined) return null;
    if (Array.isArray(c)) return c.map(num);
    if ('c' in c) return new Array(n).fill(num(c.c));
    const bin = atob(c.f64 || c.f32),
      w = c.f64 ? 8 : 4,
      view = new DataView(new ArrayBuffer(bin.length));
    for (let i = 0; i < bin.length; ++i) view.setUint8(i, bin.charCodeAt(i));
    const out = new Array(bin.length / w);
    for (let i = 0; i < out.length; ++i)
      out[i] = w === 8 ? view.getFloat64(8 * i, true) : view.getFloat32(4 * i, true);
    return out;
  }
  const runs = data.runs.map((r, index) => {
    const c = {};
    for (const k in r.cols) c[k] = column(r.cols[k], r.n);
    if (!c.status) c.status = new Array(r.n).fill(0);
    const run = Object.assign({}, r, {
      index,
      c,
      colour: COLOURS[index % COLOURS.length],
      shown: true,
    });
    if (r.passes) {
      const count = column(r.passes.count, r.n),
        first = column(r.passes.first, r.n) || [];
      const conv = column(r.passes.conv, 0);
      run.pass = { start: [], count, first, conv };
      let at = 0;
      for (let i = 0; i < r.n; ++i) {
        run.pass.start.push(at);
        at += count[i];
      }
    }
    return run;
  });
  if (data.precision !== 'exact') $('precision').hidden = false;

  if (!runs.length) {
    $('runs-info').textContent = 'No runs.';
    return;
  }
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

  // --- Quantities for the path axes ---
  // A truss (bartruss) has its monitored displacements, named as the trace names them (u13z:
  // node 13, z), in place of the bar's variables and force.
  const isTruss = (r) => r.program === 'bartruss';
  const bars = runs.filter((r) => !isTruss(r));
  const maxNv = bars.length ? Math.max(4, ...bars.map((r) => r.nv)) : 0;
  const monitors = [...new Set(runs.flatMap((r) => r.monitors || []))];
  const quantities = [
    { key: 'lambda', label: 'load factor', get: (r, i) => r.c.lambda[i] },
    { key: 'inc', label: 'increment', get: (r, i) => (r.c.inc ? r.c.inc[i] : i + 1) },
  ];
  for (const m of monitors) {
    const what = `${m.slice(-1)} of node ${m.slice(1, -1)}`,
      u = (r, i) => (r.c[m] ? r.c[m][i] : null);
    quantities.push({ key: m, label: `${m}, ${what}`, get: u });
    quantities.push({
      key: '-' + m,
      label: `-${m}, ${what}, sign flipped`,
      get: (r, i) => {
        const d = u(r, i);
        return d === null ? null : -d;
      },
    });
  }
  for (let v = 1; v <= maxNv; ++v) {
    const dt = (r, i) => (r.c['dt' + v] ? r.c['dt' + v][i] : null);
    quantities.push({ key: 'dt' + v, label: 'DT(' + v + '), ' + VARS[v - 1], get: dt });
    quantities.push({
      key: '-dt' + v,
      label: '-DT(' + v + '), ' + VARS[v - 1],
      get: (r, i) => {
        const d = dt(r, i);
        return d === null ? null : -d;
      },
    });
    quantities.push({
      key: 'load' + v,
      label: 'load at ' + v + ' (load factor × QFI(' + v + '))',
      get: (r, i) => (v <= r.nv ? r.c.lambda[i] * r.qfi[v - 1] : null),
    });
    quantities.push({
      key: 'reac' + v,
      label: 'REAC(' + v + '), reaction at ' + VARS[v - 1],
      get: (r, i) => (r.c['reac' + v] ? r.c['reac' + v][i] : null),
    });
  }
  if (bars.length)
    quantities.push({
      key: 'force',
      label: 'axial force',
      get: (r, i) => (r.c.force ? r.c.force[i] : null),
    });
  const byKey = Object.fromEntries(quantities.map((q) => [q.key, q]));
  // Default horizontal axis: the free variable that moves most over all runs, its sign
  // flipped when it moves mostly the negative way, so that the path runs the way the
  // structure moves (as barpath's plots do).
  let best = 'dt4',
    moved = -1;
  for (let v = 1; v <= maxNv; ++v)
    for (const r of runs) {
      const d = r.c['dt' + v];
      if (!d || r.ibc[v - 1] !== 0) continue;
      const [lo, hi] = extent(d),
        m = hi - lo;
      if (m > moved) {
        moved = m;
        best = (-lo > hi ? '-dt' : 'dt') + v;
      }
    }
  // A truss's default: its monitored displacement that moves most, as in barpath's plots.
  if (isTruss(runs[0])) {
    best = 'lambda';
    moved = -1;
    for (const m of runs[0].monitors || [])
      for (const r of runs) {
        if (!r.c[m]) continue;
        const [lo, hi] = extent(r.c[m]);
        if (hi - lo > moved) {
          moved = hi - lo;
          best = (-lo > hi ? '-' : '') + m;
        }
      }
  }
  for (const [id, value] of [
    ['xq', best],
    ['yq', 'lambda'],
  ]) {
    for (const q of quantities) $(id).add(new Option(q.label, q.key));
    $(id).value = value;
    $(id).addEventListener('change', () => {
      zoom = null;
      drawPath();
    });
  }

  // --- SVG helpers ---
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
  // The frame of a plot of the page's width: its axis box within `margin`, the horizontal
  // quantity's title under it and the vertical one's turned up at the left, centred on yMid.
  function drawFrame(svg, margin, height, titles) {
    el(svg, 'rect', {
      class: 'axis',
      x: margin.left,
      y: margin.top,
      width: PLOT_WIDTH - margin.left - margin.right,
      height: height - margin.top - margin.bottom,
    });
    const xMid = (margin.left + PLOT_WIDTH - margin.right) / 2;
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

  // --- State ---
  let current = runs[0],
    index = 0,
    timer = null;
  // The plots' width in pixels, the path plot's height and the room its axes keep around it.
  const PLOT_WIDTH = 640,
    PATH_HEIGHT = 400,
    PATH_MARGIN = { left: 70, right: 16, top: 12, bottom: 44 };

  // --- Path plot ---
  let screen = []; // per run the screen points of the current drawing, for hovering
  // A drag on the path zooms to the box it draws (in data units); a double click resets.
  let zoom = null,
    view = null,
    drag = null;
  function drawPath() {
    const svg = $('path'),
      xq = byKey[$('xq').value],
      yq = byKey[$('yq').value];
    svg.replaceChildren();
    svg.setAttribute('width', PLOT_WIDTH);
    svg.setAttribute('height', PATH_HEIGHT);
    svg.setAttribute('viewBox', `0 0 ${PLOT_WIDTH} ${PATH_HEIGHT}`);
    const shown = runs.filter((r) => r.shown),
      xs = [],
      ys = [];
    for (const r of shown)
      for (let i = 0; i < r.n; ++i) {
        xs.push(xq.get(r, i));
        ys.push(yq.get(r, i));
      }
    const [x0, x1] = zoom ? zoom.x : range(xs),
      [y0, y1] = zoom ? zoom.y : range(ys);
    const px = (x) =>
        PATH_MARGIN.left +
        ((x - x0) / (x1 - x0)) * (PLOT_WIDTH - PATH_MARGIN.left - PATH_MARGIN.right),
      py = (y) =>
        PATH_HEIGHT -
        PATH_MARGIN.bottom -
        ((y - y0) / (y1 - y0)) * (PATH_HEIGHT - PATH_MARGIN.top - PATH_MARGIN.bottom);
    view = { x0, x1, y0, y1 };
    el(el(svg, 'clipPath', { id: 'plotarea' }), 'rect', {
      x: PATH_MARGIN.left,
      y: PATH_MARGIN.top,
      width: PLOT_WIDTH - PATH_MARGIN.left - PATH_MARGIN.right,
      height: PATH_HEIGHT - PATH_MARGIN.top - PATH_MARGIN.bottom,
    });
    for (const [t, vertical] of [
      [ticks(x0, x1), true],
      [ticks(y0, y1), false],
    ])
      for (const v of t.values) {
        const label = fmt(Math.abs(v) < t.step * 1e-9 ? 0 : v, 4);
        if (vertical) {
          el(svg, 'line', {
            class: 'grid',
            x1: px(v),
            x2: px(v),
            y1: PATH_MARGIN.top,
            y2: PATH_HEIGHT - PATH_MARGIN.bottom,
          });
          el(
            svg,
            'text',
            { x: px(v), y: PATH_HEIGHT - PATH_MARGIN.bottom + 16, 'text-anchor': 'middle' },
            label,
          );
        } else {
          el(svg, 'line', {
            class: 'grid',
            x1: PATH_MARGIN.left,
            x2: PLOT_WIDTH - PATH_MARGIN.right,
            y1: py(v),
            y2: py(v),
          });
          el(svg, 'text', { x: PATH_MARGIN.left - 6, y: py(v) + 4, 'text-anchor': 'end' }, label);
        }
      }
    drawFrame(svg, PATH_MARGIN, PATH_HEIGHT, {
      x: xq.label,
      y: yq.label,
      yMid: (PATH_MARGIN.top + PATH_HEIGHT - PATH_MARGIN.bottom) / 2,
    });
    screen = runs.map(() => null);
    for (const r of shown) {
      const g = el(svg, 'g', {
        class: 'series',
        'data-run': r.index,
        stroke: r.colour,
        'clip-path': 'url(#plotarea)',
      });
      const pts = [];
      // Spans of increments whose tangent had negative pivots lie under the line as a broad
      // pale band; a switch to arc-length control is ringed (as in barpath's SVG plots).
      let d = '',
        cross = '',
        span = '',
        spen = 'M',
        rings = '',
        bif = '',
        pen = 'M';
      for (let i = 0; i < r.n; ++i) {
        const x = xq.get(r, i),
          y = yq.get(r, i);
        if (x === null || y === null || !isFinite(x) || !isFinite(y)) {
          pts.push(null);
          pen = spen = 'M';
          continue;
        }
        const X = px(x),
          Y = py(y);
        pts.push([X, Y]);
        if (r.c.status[i] !== 0) {
          cross += `M${X - 4} ${Y - 4}l8 8m0 -8l-8 8`;
          continue;
        }
        d += `${pen}${X.toFixed(1)} ${Y.toFixed(1)}`;
        pen = 'L';
        if (r.n <= 60) d += 'm-3 0a3 3 0 1 0 6 0a3 3 0 1 0 -6 0m3 0';
        if (r.c.negpiv && r.c.negpiv[i] > 0) {
          span += `${spen}${X.toFixed(1)} ${Y.toFixed(1)}${spen === 'M' ? 'h0.1' : ''}`;
          spen = 'L';
        } else spen = 'M';
        if (r.c.switched && r.c.switched[i] === 1)
          rings += `M${X - 8} ${Y}a8 8 0 1 0 16 0a8 8 0 1 0 -16 0`;
        // A probable bifurcation point passed: an open diamond.
        if (r.c.bif && r.c.bif[i] === 1) bif += `M${X} ${Y - 8}l8 8l-8 8l-8 -8z`;
      }
      if (span) el(g, 'path', { class: 'negpiv', d: span });
      el(g, 'path', { class: 'line', d: d || 'M0 0' });
      if (cross) el(g, 'path', { class: 'failed', d: cross });
      if (rings) el(g, 'path', { class: 'switch', d: rings });
      if (bif) el(g, 'path', { class: 'bifurcation', d: bif });
      screen[r.index] = pts;
    }
    el(svg, 'circle', {
      id: 'marker',
      class: 'current',
      r: 6,
      cx: -99,
      cy: -99,
      'clip-path': 'url(#plotarea)',
    });
    if (zoom)
      el(
        svg,
        'text',
        {
          x: PLOT_WIDTH - PATH_MARGIN.right - 4,
          y: PATH_MARGIN.top + 14,
          'text-anchor': 'end',
          class: 'zoomnote',
        },
        'zoomed: double-click to reset',
      );
    placeMarker();
  }
  function placeMarker() {
    const p = screen[current.index] && screen[current.index][index],
      m = $('marker');
    m.setAttribute('cx', p ? p[0] : -99);
    m.setAttribute('cy', p ? p[1] : -99);
  }
  function drawLegend() {
    const box = $('legend');
    box.replaceChildren();
    const key = (cls, text) => {
      const k = box.appendChild(document.createElement('span'));
      k.className = 'key ' + cls;
      k.textContent = text;
    };
    const any = (col, test) => runs.some((r) => r.c[col] && r.c[col].some(test));
    if (any('status', (v) => v !== 0)) key('failed', 'failed increment, set back');
    if (any('switched', (v) => v === 1)) key('switch', 'switch to arc-length control');
    if (any('negpiv', (v) => v > 0)) key('negpiv', 'negative pivots');
    if (any('bif', (v) => v === 1)) key('bifurcation', 'probable bifurcation point passed');
    for (const r of runs) {
      const b = document.createElement('button');
      b.type = 'button';
      b.dataset.run = r.index;
      b.setAttribute('aria-pressed', String(r.shown));
      b.innerHTML = `<span class="swatch" style="background:${r.colour}"></span>`;
      b.append(r.name);
      b.addEventListener('click', () => {
        r.shown = !r.shown;
        b.setAttribute('aria-pressed', String(r.shown));
        drawPath();
        drawConv();
      });
      box.insertBefore(b, box.querySelector('.key'));
    }
  }
  // Hovering shows the nearest point within a few pixels; a click makes it the current one.
  function nearest(ev) {
    const box = $('path').getBoundingClientRect(),
      X = ev.clientX - box.left,
      Y = ev.clientY - box.top;
    let hit = null,
      dist = 100;
    for (const r of runs)
      if (r.shown && screen[r.index])
        screen[r.index].forEach((p, i) => {
          if (
            !p ||
            p[0] < PATH_MARGIN.left ||
            p[0] > PLOT_WIDTH - PATH_MARGIN.right ||
            p[1] < PATH_MARGIN.top ||
            p[1] > PATH_HEIGHT - PATH_MARGIN.bottom
          )
            return;
          const d = (p[0] - X) ** 2 + (p[1] - Y) ** 2;
          if (d < dist) {
            dist = d;
            hit = { r, i };
          }
        });
    return hit;
  }
  $('path').addEventListener('mousemove', (ev) => {
    const hit = nearest(ev),
      tip = $('tip');
    if (!hit) {
      tip.hidden = true;
      return;
    }
    const { r, i } = hit,
      xq = byKey[$('xq').value],
      yq = byKey[$('yq').value];
    // The axes' quantities, then the load factor and the force unless an axis shows them.
    const lines = [`${r.name}: increment ${byKey.inc.get(r, i)}, ${STATUS[r.c.status[i]]}`];
    for (const q of [xq, yq, byKey.lambda, byKey.force]) {
      if (!q || q.get(r, i) === null) continue;
      const line = `${q.label} = ${fmt(q.get(r, i), 8)}`;
      if (!lines.includes(line)) lines.push(line);
    }
    tip.textContent = lines.join('\n');
    tip.style.left = ev.clientX + 14 + 'px';
    tip.style.top = ev.clientY + 14 + 'px';
    tip.hidden = false;
  });
  $('path').addEventListener('mouseleave', () => {
    $('tip').hidden = true;
  });
  // A press and release in place is a click (the nearest point becomes the current one); a
  // drag of more than a few pixels both ways draws a box and zooms to it.
  const local = (ev) => {
    const b = $('path').getBoundingClientRect();
    return [ev.clientX - b.left, ev.clientY - b.top];
  };
  $('path').addEventListener('mousedown', (ev) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    drag = {
      from: local(ev),
      box: el($('path'), 'rect', { class: 'zoombox', x: 0, y: 0, width: 0, height: 0 }),
    };
  });
  window.addEventListener('mousemove', (ev) => {
    if (!drag) return;
    const [a, b] = drag.from,
      [c, d] = local(ev);
    Object.entries({
      x: Math.min(a, c),
      y: Math.min(b, d),
      width: Math.abs(c - a),
      height: Math.abs(d - b),
    }).forEach(([k, v]) => drag.box.setAttribute(k, v));
  });
  window.addEventListener('mouseup', (ev) => {
    if (!drag) return;
    const [a, b] = drag.from,
      [c, d] = local(ev);
    drag.box.remove();
    drag = null;
    if (Math.abs(c - a) > 5 && Math.abs(d - b) > 5) {
      const X = (p) =>
        view.x0 +
        ((p - PATH_MARGIN.left) / (PLOT_WIDTH - PATH_MARGIN.left - PATH_MARGIN.right)) *
          (view.x1 - view.x0);
      const Y = (p) =>
        view.y0 +
        ((PATH_HEIGHT - PATH_MARGIN.bottom - p) /
          (PATH_HEIGHT - PATH_MARGIN.top - PATH_MARGIN.bottom)) *
          (view.y1 - view.y0);
      zoom = {
        x: [X(Math.min(a, c)), X(Math.max(a, c))],
        y: [Y(Math.max(b, d)), Y(Math.min(b, d))],
      };
      drawPath();
      return;
    }
    const hit = nearest(ev);
    if (hit) {
      selectRun(hit.r.index);
      go(hit.i);
    }
  });
  $('path').addEventListener('dblclick', () => {
    if (zoom) {
      zoom = null;
      drawPath();
    }
  });

  // --- The bar (page_bar.js), in the frame of the current run ---
  let frame = null;
  function drawBar() {
    // A truss with its view has the view in this panel, under the slider; the bar's drawing
    // gives way to it, and the panel returns to its place for a bar.
    const truss = isTruss(current),
      inPanel = truss && Boolean(current.view);
    $('bar-title').textContent = inPanel ? 'Truss at the increment' : 'Bar in the x-z plane';
    $('bar').style.display = truss ? 'none' : '';
    if (inPanel) $('force').before($('truss-panel'));
    else $('bar-panel').after($('truss-panel'));
    if (truss) {
      $('bar').replaceChildren();
      $('force').textContent = inPanel
        ? ''
        : `${current.name} is a truss: the page draws no truss, only its monitored displacements.`;
      return;
    }
    const { force, kind } = nlbarBar.draw($('bar'), current, index, frame, { el, fmt });
    $('force').textContent = `Axial force ${fmt(force, 8)}: ${kind}. Dashed: the undeformed bar.`;
  }

  // --- Convergence of the current increment: the factor per pass of every shown run that has
  // that increment, each in its legend colour on one scale, BETOK drawn ---
  function drawConv() {
    const svg = $('conv'),
      CONV_HEIGHT = 260,
      convMargin = { left: 64, right: 16, top: 12, bottom: 40 },
      inc = byKey.inc.get(current, index);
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

  // --- The increment's values ---
  function drawTable() {
    const r = current,
      i = index,
      c = r.c,
      rows = [
        ['run', r.name],
        ['increment', byKey.inc.get(r, i)],
        ['status', STATUS[c.status[i]]],
        ['load factor', fmt(c.lambda[i], 8)],
      ];
    const opt = (label, col, d = 8) => {
      if (c[col] && c[col][i] !== null) rows.push([label, fmt(c[col][i], d)]);
    };
    opt('load step', 'step');
    opt('arc length', 'arc');
    opt('passes', 'passes');
    opt('last factor', 'conv', 5);
    opt('stiffness factor', 'stiff');
    opt('negative pivots', 'negpiv');
    if (c.switched && c.switched[i] !== null)
      rows.push(['switched to arc length', c.switched[i] ? 'yes' : 'no']);
    opt('sign of load step', 'sign');
    opt('axial force', 'force');
    for (let v = 1; v <= r.nv; ++v) opt(`DT(${v})`, 'dt' + v);
    for (const m of r.monitors || []) opt(m, m);
    if (c.bif && c.bif[i] !== null)
      rows.push(['probable bifurcation point passed', c.bif[i] ? 'yes' : 'no']);
    const t = $('values');
    t.replaceChildren();
    for (const [k, v] of rows) {
      const tr = t.insertRow();
      tr.appendChild(document.createElement('th')).textContent = k;
      tr.insertCell().textContent = v;
    }
  }

  // --- Moving through the increments ---
  function go(i) {
    if (!current.n) {
      // a run that stopped before its first increment was complete
      index = 0;
      $('slider').value = 0;
      $('incno').textContent = 'no complete increment';
      for (const id of ['bar', 'conv', 'values']) $(id).replaceChildren();
      $('conv').style.display = 'none';
      $('noconv').hidden = true;
      $('force').textContent = `${current.name} has no complete increment to draw.`;
      $('truss-panel').hidden = true;
      placeMarker();
      return;
    }
    index = Math.max(0, Math.min(current.n - 1, i));
    $('slider').value = index;
    const inc = byKey.inc.get(current, index);
    $('incno').textContent =
      `increment ${inc}${inc === 0 ? ', the start' : ''} (${index + 1} of ${current.n})`;
    placeMarker();
    drawBar();
    nlbarTruss.show(current, inc);
    drawConv();
    drawTable();
  }
  function selectRun(k) {
    current = runs[k];
    $('run').value = k;
    frame = isTruss(current) ? null : nlbarBar.frame(current, extent);
    $('slider').max = Math.max(0, current.n - 1);
    go(Math.min(index, current.n - 1));
  }
  function play() {
    if (timer) {
      clearInterval(timer);
      timer = null;
      $('play').textContent = 'Play';
      return;
    }
    if (index >= current.n - 1) go(0);
    // A steady rate that shows any run in about eight seconds.
    const every = Math.min(400, Math.max(40, 8000 / current.n)),
      step = Math.max(1, Math.round((current.n * every) / 8000));
    timer = setInterval(() => {
      if (index >= current.n - 1) play();
      else go(index + step);
    }, every);
    $('play').textContent = 'Pause';
  }
  $('slider').addEventListener('input', () => go(Number($('slider').value)));
  $('play').addEventListener('click', play);
  $('run').addEventListener('change', () => selectRun(Number($('run').value)));
  document.addEventListener('keydown', (ev) => {
    if (ev.target.tagName === 'SELECT' || ev.altKey || ev.ctrlKey || ev.metaKey) return;
    const big = Math.max(1, Math.round(current.n / 10));
    const to = {
      ArrowRight: index + 1,
      ArrowUp: index + 1,
      ArrowLeft: index - 1,
      ArrowDown: index - 1,
      PageUp: index + big,
      PageDown: index - big,
      Home: 0,
      End: current.n - 1,
    }[ev.key];
    if (to === undefined) return;
    ev.preventDefault();
    go(to);
  });

  // --- Start ---
  const info = $('runs-info');
  for (const r of runs) {
    const li = info.appendChild(document.createElement('li'));
    // Increment 0, the state the run started from, is no increment the run made.
    const made = r.c.inc ? r.c.inc.filter((v) => v > 0).length : r.n;
    const what = [
      r.program,
      r.input ? 'input ' + r.input : '',
      r.source ? 'read from ' + r.source : '',
      r.date ? 'run ' + r.date : '',
      r.of
        ? `${r.of} increments, ${made} of them on this page (thinned; limit points, ` +
          'failed increments and sign changes all kept)'
        : made + ' increments',
    ];
    li.textContent = `${r.name}: ${what.filter((t) => t).join(', ')}`;
    if (r.stop) {
      const span = li.appendChild(document.createElement('span'));
      span.className = 'stop';
      span.textContent = `; stopped early: ${r.stop}`;
    }
    $('run').add(new Option(r.name, r.index));
  }
  drawLegend();
  drawPath();
  if (runs.length) selectRun(0);
  document.body.dataset.ready = '1';
})();
