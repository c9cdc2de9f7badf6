// The structure view of the page: a truss in orthographic projection at one state of its fields
// file, the undeformed truss dashed under the deformed one, bars coloured by axial force on a
// diverging scale (and told apart without colour by width: tension thick, compression thin),
// supports, springs and loads as glyphs. Drag rotates (a plane truss stays flat in x-z), the
// wheel zooms, Reset returns to the first view. page.js calls show() for every increment.
'use strict';
const nlbarTruss = (function () {
  const W = 640,
    H = 480;
  const TENSION = [178, 24, 43],
    COMPRESSION = [33, 102, 172],
    ZERO = [200, 200, 200];
  let run = null, // the run shown, with its decoded view in run.truss
    state = 0, // the state drawn (index into the fields file's states)
    yaw = 0,
    pitch = 0,
    // Displacements are drawn times this: 1 draws them to scale.
    mag = 1,
    zoom = 1;
  const $ = (id) => document.getElementById(id);

  function bytes(text) {
    const bin = atob(text),
      out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) out[i] = bin.charCodeAt(i);
    return out.buffer;
  }
  function decode(v) {
    const t = {
      v,
      xyz: new Float64Array(bytes(v.xyz)),
      bars: new Int32Array(bytes(v.bars)),
      u: new Float32Array(bytes(v.u)),
      force: new Float32Array(bytes(v.force)),
    };
    // One size and one force scale for the run, so that the picture keeps still as it moves.
    let nmax = 0;
    for (let i = 0; i < t.force.length; ++i)
      if (Math.abs(t.force[i]) > nmax) nmax = Math.abs(t.force[i]);
    t.nmax = nmax || 1;
    const lo = [Infinity, Infinity, Infinity],
      hi = [-Infinity, -Infinity, -Infinity];
    for (let s = 0; s < v.inc.length; ++s)
      for (let n = 0; n < v.nn; ++n)
        for (let a = 0; a < 3; ++a) {
          const c = t.xyz[3 * n + a] + t.u[3 * (s * v.nn + n) + a];
          if (c < lo[a]) lo[a] = c;
          if (c > hi[a]) hi[a] = c;
        }
    t.centre = lo.map((l, a) => (l + hi[a]) / 2);
    t.radius = Math.max(1e-9, Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2);
    return t;
  }

  // Screen position of a point: turned by yaw about the vertical z, then tilted by pitch about
  // the screen's horizontal; x to the right, z up.
  function projector() {
    const t = run.truss,
      s = (zoom * 0.45 * Math.min(W, H)) / t.radius;
    const cy = Math.cos(yaw),
      sy = Math.sin(yaw),
      cp = Math.cos(pitch),
      sp = Math.sin(pitch);
    return (x, y, z) => {
      const dx = x - t.centre[0],
        dy = y - t.centre[1],
        dz = z - t.centre[2];
      const rx = cy * dx - sy * dy,
        ry = sy * dx + cy * dy;
      const up = cp * dz - sp * ry;
      return [W / 2 + s * rx, H / 2 - s * up];
    };
  }
  function point(p, n, s) {
    const t = run.truss,
      k = 3 * n,
      u = s < 0 ? [0, 0, 0] : t.u.subarray(3 * (s * t.v.nn + n), 3 * (s * t.v.nn + n) + 3);
    return p(t.xyz[k] + mag * u[0], t.xyz[k + 1] + mag * u[1], t.xyz[k + 2] + mag * u[2]);
  }

  // The diverging scale: blue for compression through grey to red for tension.
  function colour(f) {
    const r = Math.max(-1, Math.min(1, f / run.truss.nmax)),
      to = r < 0 ? COMPRESSION : TENSION,
      a = Math.abs(r);
    const c = ZERO.map((z, i) => Math.round(z + (to[i] - z) * a));
    return `rgb(${c[0]},${c[1]},${c[2]})`;
  }
  const BINS = 10;
  const binOf = (f) => Math.round(Math.max(-1, Math.min(1, f / run.truss.nmax)) * BINS);

  function drawBars(g, p, s) {
    const t = run.truss,
      nb = t.v.nb;
    g.setLineDash([4, 4]);
    g.strokeStyle = '#999';
    g.lineWidth = 1;
    g.beginPath();
    for (let b = 0; b < nb; ++b) {
      const a = point(p, t.bars[2 * b], -1),
        c = point(p, t.bars[2 * b + 1], -1);
      g.moveTo(a[0], a[1]);
      g.lineTo(c[0], c[1]);
    }
    g.stroke();
    g.setLineDash([]);
    // One path per colour bin, so that a large truss is a few strokes.
    const paths = new Map();
    for (let b = 0; b < nb; ++b) {
      const k = binOf(t.force[s * nb + b]);
      if (!paths.has(k)) paths.set(k, new Path2D());
      const a = point(p, t.bars[2 * b], s),
        c = point(p, t.bars[2 * b + 1], s),
        path = paths.get(k);
      path.moveTo(a[0], a[1]);
      path.lineTo(c[0], c[1]);
    }
    for (const [k, path] of paths) {
      g.strokeStyle = colour((k / BINS) * t.nmax);
      g.lineWidth = k > 0 ? 3 : k < 0 ? 1.2 : 0.8;
      g.stroke(path);
    }
  }

  function arrow(g, from, dir, len) {
    const d = Math.hypot(dir[0], dir[1]);
    if (d < 1e-12) return;
    const ux = dir[0] / d,
      uy = dir[1] / d,
      tip = [from[0] + ux * len, from[1] + uy * len];
    g.beginPath();
    g.moveTo(from[0], from[1]);
    g.lineTo(tip[0], tip[1]);
    g.moveTo(tip[0] - 6 * ux - 4 * uy, tip[1] - 6 * uy + 4 * ux);
    g.lineTo(tip[0], tip[1]);
    g.lineTo(tip[0] - 6 * ux + 4 * uy, tip[1] - 6 * uy - 4 * ux);
    g.stroke();
  }
  // Supports: a filled triangle under a restrained node, a hollow one where a displacement is
  // prescribed; springs: a short line in their direction ending in a ring; loads: arrows along
  // the reference load, scaled to the largest.
  function drawGlyphs(g, p, s) {
    const v = run.truss.v,
      o = p(0, 0, 0),
      axis = [p(1, 0, 0), p(0, 1, 0), p(0, 0, 1)].map((q) => [q[0] - o[0], q[1] - o[1]]);
    // Smaller glyphs where there are many, so that they do not hide the bars.
    const k = v.supports.length > 50 ? 0.4 : 1;
    for (const [n, cx, cy, cz] of v.supports) {
      const [x, y] = point(p, n - 1, s),
        prescribed = cx < 0 || cy < 0 || cz < 0;
      g.beginPath();
      g.moveTo(x, y);
      g.lineTo(x - 6 * k, y + 10 * k);
      g.lineTo(x + 6 * k, y + 10 * k);
      g.closePath();
      g.fillStyle = prescribed ? '#fff' : '#333';
      g.strokeStyle = '#333';
      g.lineWidth = 1;
      g.fill();
      g.stroke();
    }
    g.strokeStyle = '#2a7';
    g.lineWidth = 1.5;
    for (const [n, dir] of v.springs) {
      const at = point(p, n - 1, s),
        d = axis[dir - 1],
        len = Math.hypot(d[0], d[1]) || 1,
        e = [at[0] - (14 * d[0]) / len, at[1] - (14 * d[1]) / len];
      g.beginPath();
      g.moveTo(at[0], at[1]);
      g.lineTo(e[0], e[1]);
      g.stroke();
      g.beginPath();
      g.arc(e[0], e[1], 3, 0, 2 * Math.PI);
      g.stroke();
    }
    let qmax = 0;
    for (const [, qx, qy, qz] of v.loads) qmax = Math.max(qmax, Math.hypot(qx, qy, qz));
    g.strokeStyle = '#000';
    for (const [n, qx, qy, qz] of v.loads) {
      const at = point(p, n - 1, s),
        d = [0, 1].map((i) => qx * axis[0][i] + qy * axis[1][i] + qz * axis[2][i]),
        len = (30 * Math.hypot(qx, qy, qz)) / (qmax || 1);
      arrow(
        g,
        [at[0] - (d[0] / Math.hypot(...d)) * len, at[1] - (d[1] / Math.hypot(...d)) * len],
        d,
        len,
      );
    }
  }

  function legend() {
    const nmax = run.truss.nmax,
      bar = $('truss-scale');
    const stops = [-nmax, 0, nmax].map(colour).join(', ');
    bar.style.background = `linear-gradient(to right, ${stops})`;
    $('truss-lo').textContent = (-nmax).toPrecision(4);
    $('truss-hi').textContent = nmax.toPrecision(4);
  }

  // The state of increment inc: the last converged state up to it.
  function stateOf(inc) {
    const incs = run.truss.v.inc;
    let s = 0;
    for (let i = 0; i < incs.length; ++i) if (incs[i] <= inc) s = i;
    return s;
  }

  function values(s) {
    const t = run.truss,
      nb = t.v.nb,
      nn = t.v.nn;
    let tb = -1,
      cb = -1,
      un = 0,
      umax = -1;
    for (let b = 0; b < nb; ++b) {
      const f = t.force[s * nb + b];
      if (f > 0 && (tb < 0 || f > t.force[s * nb + tb])) tb = b;
      if (f < 0 && (cb < 0 || f < t.force[s * nb + cb])) cb = b;
    }
    for (let n = 0; n < nn; ++n) {
      const k = 3 * (s * nn + n),
        d = Math.hypot(t.u[k], t.u[k + 1], t.u[k + 2]);
      if (d > umax) [umax, un] = [d, n];
    }
    const f = (b) => (b < 0 ? 'none' : `${t.force[s * nb + b].toPrecision(5)} (bar ${b + 1})`);
    return (
      `State of increment ${t.v.inc[s]}, load factor ${Number(t.v.lambda[s]).toPrecision(6)}: ` +
      `largest tension ${f(tb)}, largest compression ${f(cb)}, largest displacement ` +
      `${umax.toPrecision(5)} (node ${un + 1}). Dashed: the undeformed truss; thick bars are in ` +
      `tension, thin ones in compression; ${mag === 1 ? 'displacements to scale' : `displacements drawn ${mag} times their size`}.`
    );
  }

  function draw() {
    const g = $('truss').getContext('2d');
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, W, H);
    const p = projector();
    drawBars(g, p, state);
    drawGlyphs(g, p, state);
  }

  function reset() {
    const plane = run.truss.v.ndim === 2;
    yaw = plane ? 0 : -0.6;
    pitch = plane ? 0 : 0.45;
    zoom = 1;
    draw();
  }

  let drag = null;
  function listen() {
    const c = $('truss');
    c.addEventListener('mousedown', (ev) => {
      drag = { x: ev.clientX, y: ev.clientY, yaw, pitch };
      ev.preventDefault();
    });
    window.addEventListener('mousemove', (ev) => {
      if (!drag || !run || run.truss.v.ndim === 2) return;
      yaw = drag.yaw + (ev.clientX - drag.x) * 0.01;
      pitch = Math.max(-1.57, Math.min(1.57, drag.pitch + (ev.clientY - drag.y) * 0.01));
      draw();
    });
    window.addEventListener('mouseup', () => (drag = null));
    c.addEventListener(
      'wheel',
      (ev) => {
        ev.preventDefault();
        zoom = Math.max(0.1, Math.min(50, zoom * Math.exp(-ev.deltaY * 0.001)));
        draw();
      },
      { passive: false },
    );
    $('truss-reset').addEventListener('click', reset);
    $('truss-mag').addEventListener('change', () => {
      mag = Number($('truss-mag').value);
      draw();
      $('truss-values').textContent = values(state);
    });
  }
  let listening = false;

  // The view of run r at increment inc; the panel hides for a run without a view.
  function show(r, inc) {
    $('truss-panel').hidden = !r.view;
    if (!r.view) return;
    if (!listening) listen();
    listening = true;
    if (run !== r) {
      if (!r.truss) r.truss = decode(r.view);
      run = r;
      legend();
      state = stateOf(inc);
      reset();
    }
    state = stateOf(inc);
    draw();
    $('truss-values').textContent = values(state);
  }

  // The screen position of node n (1-based) as drawn, and the colour of bar b: for the tests.
  const screen = (n) => point(projector(), n - 1, state);
  const barColour = (b) =>
    colour((binOf(run.truss.force[state * run.truss.v.nb + b - 1]) / BINS) * run.truss.nmax);
  return { show, screen, barColour, state: () => state };
})();
