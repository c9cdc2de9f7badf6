// The bar panel of the page: the bar in the x-z plane at one increment, to scale (one scale for
// x and z, fixed over the run so that the frame stays still), with the undeformed bar dashed,
// the supports at their nodes, the springs, the loads and the axial force. page.js gives it the
// run, the increment and its SVG helpers.
'use strict';
const nlbarBar = (function () {
  const BW = 640, BM = 100;  // room beside the nodes for supports, springs and load labels
  function frame(r, extent) {
    const dt = (v, i) => (r.c['dt' + v] ? r.c['dt' + v][i] : 0), xs = [...r.x], zs = [...r.z];
    for (let i = 0; i < r.n; ++i) {
      xs.push(r.x[0] + dt(1, i), r.x[1] + dt(2, i)); zs.push(r.z[0] + dt(3, i), r.z[1] + dt(4, i));
    }
    const [xa, xb] = extent(xs), [za, zb] = extent(zs);
    const span = Math.max(xb - xa, zb - za, 1e-9);
    const s = Math.min((BW - 2 * BM) / Math.max(xb - xa, span * 1e-3), 360 / Math.max(zb - za, span * 1e-3));
    const H = Math.max(200, (zb - za) * s + 2 * BM);
    return { s, H, ox: BW / 2 - s * (xa + xb) / 2, oy: H / 2 + s * (za + zb) / 2 };
  }
  function draw(svg, r, i, f, { el, fmt }) {
    svg.replaceChildren();
    svg.setAttribute('width', BW); svg.setAttribute('height', f.H); svg.setAttribute('viewBox', `0 0 ${BW} ${f.H}`);
    Object.assign(svg.dataset, { scale: f.s, ox: f.ox, oy: f.oy });
    const X = (x) => f.ox + f.s * x, Z = (z) => f.oy - f.s * z, dt = (v) => (r.c['dt' + v] ? r.c['dt' + v][i] : 0);
    const u = [[X(r.x[0]), Z(r.z[0])], [X(r.x[1]), Z(r.z[1])]];
    const p = [[X(r.x[0] + dt(1)), Z(r.z[0] + dt(3))], [X(r.x[1] + dt(2)), Z(r.z[1] + dt(4))]];
    el(svg, 'line', { class: 'undeformed', x1: u[0][0], y1: u[0][1], x2: u[1][0], y2: u[1][1] });
    // Supports at the nodes where the increment puts them (a prescribed displacement moves a
    // held node): a pin when both directions are held, a roller otherwise.
    for (const n of [0, 1]) {
      const hx = r.ibc[n] !== 0, hz = r.ibc[2 + n] !== 0, [a, b] = p[n], node = { 'data-node': n + 1 };
      if (hx && hz) el(svg, 'path', { class: 'support', ...node, d: `M${a} ${b}l-10 17h20z M${a - 14} ${b + 21}h28` });
      else if (hz) el(svg, 'path', { class: 'support', ...node, d: `M${a} ${b}l-9 14h18z M${a - 12} ${b + 19}h24` });
      else if (hx) { const side = n === 0 ? -1 : 1; el(svg, 'path', { class: 'support', ...node, d: `M${a} ${b}l${side * 14} -9v18z M${a + side * 18} ${b - 12}v24` }); }
    }
    // Springs to ground, drawn from a fixed ground point to the moving node.
    for (const [v, k] of r.springs) {
      const n = (v - 1) % 2, alongX = v <= 2, [a, b] = p[n];
      const g = alongX ? [u[n][0] + (n === 0 ? -50 : 50), u[n][1]] : [u[n][0], u[n][1] + 50];
      const dx = a - g[0], dz = b - g[1], len = Math.hypot(dx, dz) || 1, nx = -dz / len * 6, nz = dx / len * 6;
      let d = `M${g[0]} ${g[1]}`;
      for (let j = 1; j < 8; ++j) d += `L${g[0] + dx * j / 8 + (j % 2 ? nx : -nx)} ${g[1] + dz * j / 8 + (j % 2 ? nz : -nz)}`;
      el(svg, 'path', { class: 'spring', d: d + `L${a} ${b}` });
      el(svg, 'path', { class: 'support', d: alongX ? `M${g[0]} ${g[1] - 10}v20` : `M${g[0] - 10} ${g[1]}h20` });
      el(svg, 'text', { x: g[0], y: g[1] + 26, 'text-anchor': 'middle' }, 'k = ' + fmt(k, 4));
    }
    // The load's direction at each free variable that carries a load (its sign follows the load factor).
    const lam = r.c.lambda[i];
    for (let v = 1; v <= 4; ++v) {
      const q = r.qfi[v - 1] || 0;
      if (q === 0 || r.ibc[v - 1] === 1) continue;  // a variable held at zero carries no load
      const n = (v - 1) % 2, dir = Math.sign(q) * (lam < 0 ? -1 : 1), [a, b] = p[n];
      const prescribed = r.ibc[v - 1] === -1, len = 44;
      const [ex, ez] = v <= 2 ? [a + dir * len, b] : [a, b - dir * len];
      const [tx, tz] = v <= 2 ? [a + dir * len, b] : [a, b - dir * len];
      const [hx, hz] = v <= 2 ? [-dir * 8, 4] : [4, dir * 8];
      el(svg, 'path', { class: 'load', d: `M${a} ${b}L${ex} ${ez}M${tx} ${tz}l${hx} ${hz}M${tx} ${tz}l${v <= 2 ? hx : -hx} ${v <= 2 ? -hz : hz}`, fill: 'none' });
      el(svg, 'text', { x: ex, y: ez + (v <= 2 ? -8 : dir > 0 ? -6 : 16), 'text-anchor': 'middle' }, (prescribed ? 'prescribed ' : 'load ') + fmt(lam * q, 4));
    }
    const force = r.c.force[i], kind = force > 0 ? 'tension' : force < 0 ? 'compression' : 'no force';
    el(svg, 'line', { class: 'bar ' + (force < 0 ? 'compression' : 'tension'), x1: p[0][0], y1: p[0][1], x2: p[1][0], y2: p[1][1] });
    p.forEach(([a, b], n) => el(svg, 'circle', { class: 'node', id: 'node' + (n + 1), cx: a, cy: b, r: 4 }));
    placeForceLabel(svg, el(svg, 'text', { id: 'forcelabel', 'text-anchor': 'middle' }, `N = ${fmt(force, 5)} (${kind})`), u, p);
    return { force, kind };
  }

  // The force label beside the middle of the deformed bar, on the side away from the undeformed
  // one, moved out until its box touches neither bar (nor leaves the drawing).
  function crosses(box, [[x1, y1], [x2, y2]]) {
    const inside = (x, y) => x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
    if (inside(x1, y1) || inside(x2, y2)) return true;
    const side = (x, y) => Math.sign((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1));
    const corners = [[box.x, box.y], [box.x + box.width, box.y], [box.x, box.y + box.height], [box.x + box.width, box.y + box.height]];
    const s = corners.map(([x, y]) => side(x, y));
    if (s.every((v) => v > 0) || s.every((v) => v < 0)) return false;
    return !(Math.max(x1, x2) < box.x || Math.min(x1, x2) > box.x + box.width || Math.max(y1, y2) < box.y || Math.min(y1, y2) > box.y + box.height);
  }
  function placeForceLabel(svg, t, u, p) {
    const mx = (p[0][0] + p[1][0]) / 2, my = (p[0][1] + p[1][1]) / 2, ux = (u[0][0] + u[1][0]) / 2, uy = (u[0][1] + u[1][1]) / 2;
    const dx = p[1][0] - p[0][0], dy = p[1][1] - p[0][1], len = Math.hypot(dx, dy) || 1;
    let nx = -dy / len, ny = dx / len;
    if (nx * (mx - ux) + ny * (my - uy) < 0 || (Math.abs(mx - ux) + Math.abs(my - uy) < 1 && ny > 0)) { nx = -nx; ny = -ny; }
    const H = Number(svg.getAttribute('height'));
    for (const dist of [14, 24, 36, 52, 72, 96, 124]) for (const sgn of [1, -1]) {
      t.setAttribute('x', mx + sgn * nx * dist); t.setAttribute('y', my + sgn * ny * dist + 4);
      const b = t.getBBox(), pad = { x: b.x - 2, y: b.y - 2, width: b.width + 4, height: b.height + 4 };
      if (!crosses(pad, u) && !crosses(pad, p) && b.x >= 0 && b.y >= 0 && b.x + b.width <= BW && b.y + b.height <= H) return;
    }
    t.setAttribute('x', mx + nx * 14); t.setAttribute('y', my + ny * 14 + 4);
  }

  return { frame, draw };
})();
