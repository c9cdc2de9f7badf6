// The path panel of the page: the path of every shown run in the quantities the menus choose,
// with its legend (a click shows or hides a run), a tooltip of the nearest point, a drag that
// zooms to a box (a double click resets) and a click that makes a point the current one.
// page.js creates it with the runs, their quantities and how to reach the current increment.
'use strict';
const nlbarPath = (function () {
  const { el, fmt, ticks, range, drawFrame, WIDTH: PLOT_WIDTH } = nlbarPlot;
  const { STATUS } = nlbarRuns;
  const $ = (id) => document.getElementById(id);
  // The path plot's height and the room its axes keep around it.
  const PATH_HEIGHT = 400,
    PATH_MARGIN = { left: 70, right: 16, top: 12, bottom: 44 };
  // The data range of each axis (the zoom's box, else every shown point's, padded) and the maps
  // from data to screen co-ordinates.
  function scales(shown, xq, yq, zoom) {
    const xs = [],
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
    return { x0, x1, y0, y1, px, py };
  }
  // A grid line and a label at every tick of both axes; a tick at a rounding error from zero
  // is labelled 0.
  function drawGrid(svg, { x0, x1, y0, y1, px, py }) {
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
  }
  // One run's path data and its screen points (null where a quantity is missing or not
  // finite, which also breaks the line). Spans of increments whose tangent had negative pivots
  // lie under the line as a broad pale band; a switch to arc-length control is ringed (as in
  // barpath's SVG plots); a failed increment, set back, is a cross off the line.
  function seriesPaths(r, xq, yq, { px, py }) {
    const pts = [];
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
    return { pts, d, cross, span, rings, bif };
  }
  // One run's group of paths in its colour, clipped to the plot area; gives its screen points.
  function drawSeries(svg, r, xq, yq, sc) {
    const g = el(svg, 'g', {
      class: 'series',
      'data-run': r.index,
      stroke: r.colour,
      'clip-path': 'url(#plotarea)',
    });
    const { pts, d, cross, span, rings, bif } = seriesPaths(r, xq, yq, sc);
    if (span) el(g, 'path', { class: 'negpiv', d: span });
    el(g, 'path', { class: 'line', d: d || 'M0 0' });
    if (cross) el(g, 'path', { class: 'failed', d: cross });
    if (rings) el(g, 'path', { class: 'switch', d: rings });
    if (bif) el(g, 'path', { class: 'bifurcation', d: bif });
    return pts;
  }
  // The whole path plot again: its grid and frame, every shown run's series, the current
  // point's marker (placed last, above the series) and, when zoomed, how to reset.
  function drawPath(st) {
    const { runs, byKey } = st.ctx,
      svg = $('path'),
      xq = byKey[$('xq').value],
      yq = byKey[$('yq').value];
    svg.replaceChildren();
    svg.setAttribute('width', PLOT_WIDTH);
    svg.setAttribute('height', PATH_HEIGHT);
    svg.setAttribute('viewBox', `0 0 ${PLOT_WIDTH} ${PATH_HEIGHT}`);
    const shown = runs.filter((r) => r.shown),
      sc = scales(shown, xq, yq, st.zoom);
    st.view = { x0: sc.x0, x1: sc.x1, y0: sc.y0, y1: sc.y1 };
    el(el(svg, 'clipPath', { id: 'plotarea' }), 'rect', {
      x: PATH_MARGIN.left,
      y: PATH_MARGIN.top,
      width: PLOT_WIDTH - PATH_MARGIN.left - PATH_MARGIN.right,
      height: PATH_HEIGHT - PATH_MARGIN.top - PATH_MARGIN.bottom,
    });
    drawGrid(svg, sc);
    drawFrame(svg, PATH_MARGIN, PATH_HEIGHT, {
      x: xq.label,
      y: yq.label,
      yMid: (PATH_MARGIN.top + PATH_HEIGHT - PATH_MARGIN.bottom) / 2,
    });
    st.screen = runs.map(() => null);
    for (const r of shown) st.screen[r.index] = drawSeries(svg, r, xq, yq, sc);
    el(svg, 'circle', {
      id: 'marker',
      class: 'current',
      r: 6,
      cx: -99,
      cy: -99,
      'clip-path': 'url(#plotarea)',
    });
    if (st.zoom)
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
    placeMarker(st);
  }
  function placeMarker(st) {
    const { run, index } = st.ctx.at(),
      p = st.screen[run.index] && st.screen[run.index][index],
      m = $('marker');
    m.setAttribute('cx', p ? p[0] : -99);
    m.setAttribute('cy', p ? p[1] : -99);
  }
  // The axes' menus; a new choice draws the whole path again, unzoomed.
  function fillMenus(st) {
    const { quantities, best } = st.ctx;
    for (const [id, value] of [
      ['xq', best],
      ['yq', 'lambda'],
    ]) {
      for (const q of quantities) $(id).add(new Option(q.label, q.key));
      $(id).value = value;
      $(id).addEventListener('change', () => {
        st.zoom = null;
        drawPath(st);
      });
    }
  }
  // The keys of the marks some run shows, then a button per run that shows or hides it.
  function drawLegend(st) {
    const { runs } = st.ctx,
      box = $('legend');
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
        drawPath(st);
        st.ctx.toggled();
      });
      box.insertBefore(b, box.querySelector('.key'));
    }
  }
  // Hovering shows the nearest point within a few pixels; a click makes it the current one.
  function nearest(st, ev) {
    const box = $('path').getBoundingClientRect(),
      X = ev.clientX - box.left,
      Y = ev.clientY - box.top;
    let hit = null,
      dist = 100;
    for (const r of st.ctx.runs)
      if (r.shown && st.screen[r.index])
        st.screen[r.index].forEach((p, i) => {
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
  // The tooltip of increment i of run r: the axes' quantities, then the load factor and the
  // force unless an axis shows them.
  function tipText({ byKey }, r, i) {
    const xq = byKey[$('xq').value],
      yq = byKey[$('yq').value];
    const lines = [`${r.name}: increment ${byKey.inc.get(r, i)}, ${STATUS[r.c.status[i]]}`];
    for (const q of [xq, yq, byKey.lambda, byKey.force]) {
      if (!q || q.get(r, i) === null) continue;
      const line = `${q.label} = ${fmt(q.get(r, i), 8)}`;
      if (!lines.includes(line)) lines.push(line);
    }
    return lines.join('\n');
  }
  function listenHover(st) {
    $('path').addEventListener('mousemove', (ev) => {
      const hit = nearest(st, ev),
        tip = $('tip');
      if (!hit) {
        tip.hidden = true;
        return;
      }
      tip.textContent = tipText(st.ctx, hit.r, hit.i);
      tip.style.left = ev.clientX + 14 + 'px';
      tip.style.top = ev.clientY + 14 + 'px';
      tip.hidden = false;
    });
    $('path').addEventListener('mouseleave', () => {
      $('tip').hidden = true;
    });
  }
  // The data box under a screen box from (a, b) to (c, d), in the range drawn.
  function zoomBox(view, [a, b], [c, d]) {
    const X = (p) =>
      view.x0 +
      ((p - PATH_MARGIN.left) / (PLOT_WIDTH - PATH_MARGIN.left - PATH_MARGIN.right)) *
        (view.x1 - view.x0);
    const Y = (p) =>
      view.y0 +
      ((PATH_HEIGHT - PATH_MARGIN.bottom - p) /
        (PATH_HEIGHT - PATH_MARGIN.top - PATH_MARGIN.bottom)) *
        (view.y1 - view.y0);
    return {
      x: [X(Math.min(a, c)), X(Math.max(a, c))],
      y: [Y(Math.max(b, d)), Y(Math.min(b, d))],
    };
  }
  // A press and release in place is a click (the nearest point becomes the current one); a
  // drag of more than a few pixels both ways draws a box and zooms to it. The release is
  // followed on the whole window, so that a drag may end outside the plot.
  function listenDrag(st) {
    const local = (ev) => {
      const b = $('path').getBoundingClientRect();
      return [ev.clientX - b.left, ev.clientY - b.top];
    };
    $('path').addEventListener('mousedown', (ev) => {
      if (ev.button !== 0) return;
      ev.preventDefault();
      st.drag = {
        from: local(ev),
        box: el($('path'), 'rect', { class: 'zoombox', x: 0, y: 0, width: 0, height: 0 }),
      };
    });
    window.addEventListener('mousemove', (ev) => {
      if (!st.drag) return;
      const [a, b] = st.drag.from,
        [c, d] = local(ev);
      Object.entries({
        x: Math.min(a, c),
        y: Math.min(b, d),
        width: Math.abs(c - a),
        height: Math.abs(d - b),
      }).forEach(([k, v]) => st.drag.box.setAttribute(k, v));
    });
    window.addEventListener('mouseup', (ev) => {
      if (!st.drag) return;
      const [a, b] = st.drag.from,
        [c, d] = local(ev);
      st.drag.box.remove();
      st.drag = null;
      if (Math.abs(c - a) > 5 && Math.abs(d - b) > 5) {
        st.zoom = zoomBox(st.view, [a, b], [c, d]);
        drawPath(st);
        return;
      }
      const hit = nearest(st, ev);
      if (hit) st.ctx.pick(hit.r.index, hit.i);
    });
    $('path').addEventListener('dblclick', () => {
      if (st.zoom) {
        st.zoom = null;
        drawPath(st);
      }
    });
  }
  // ctx: runs, quantities, byKey and best (nlbarQuantities.of); at() gives the current run and
  // index, pick(run, i) makes increment i of run `run` the current one, toggled() follows a
  // run shown or hidden.
  function create(ctx) {
    // The panel's state, which its drawing and its handlers share: ctx, per run the screen
    // points of the current drawing (for hovering), the zoom's box in data units (null: all
    // of the path), the data range drawn, and the drag under way.
    const st = { ctx, screen: [], zoom: null, view: null, drag: null };
    fillMenus(st);
    listenHover(st);
    listenDrag(st);
    return {
      draw: () => drawPath(st),
      placeMarker: () => placeMarker(st),
      drawLegend: () => drawLegend(st),
    };
  }
  return { create };
})();
