// The bar panel of the page: the bar in the x-z plane at one increment, to scale (one scale for
// x and z, fixed over the run so that the frame stays still), with the undeformed bar dashed,
// the supports at their nodes, the springs, the loads and the axial force. page.js gives it the
// run, the increment and its SVG helpers.
'use strict';
const nlbarBar = (function () {
  const WIDTH = 640,
    MARGIN = 100; // room beside the nodes for supports, springs and load labels
  function frame(r, extent) {
    const dt = (v, i) => (r.c['dt' + v] ? r.c['dt' + v][i] : 0),
      xs = [...r.x],
      zs = [...r.z];
    for (let i = 0; i < r.n; ++i) {
      xs.push(r.x[0] + dt(1, i), r.x[1] + dt(2, i));
      zs.push(r.z[0] + dt(3, i), r.z[1] + dt(4, i));
    }
    const [xa, xb] = extent(xs),
      [za, zb] = extent(zs);
    const span = Math.max(xb - xa, zb - za, 1e-9);
    const s = Math.min(
      (WIDTH - 2 * MARGIN) / Math.max(xb - xa, span * 1e-3),
      360 / Math.max(zb - za, span * 1e-3),
    );
    const height = Math.max(200, (zb - za) * s + 2 * MARGIN);
    // Pixels per length unit, the drawing's height, and the screen position of x = z = 0.
    return {
      scale: s,
      height,
      originX: WIDTH / 2 - (s * (xa + xb)) / 2,
      originY: height / 2 + (s * (za + zb)) / 2,
    };
  }
  // Screen positions of the two nodes, before and after increment i's displacements.
  function nodePositions(r, i, f) {
    const X = (x) => f.originX + f.scale * x,
      Z = (z) => f.originY - f.scale * z,
      dt = (v) => (r.c['dt' + v] ? r.c['dt' + v][i] : 0);
    const undeformed = [
      [X(r.x[0]), Z(r.z[0])],
      [X(r.x[1]), Z(r.z[1])],
    ];
    const deformed = [
      [X(r.x[0] + dt(1)), Z(r.z[0] + dt(3))],
      [X(r.x[1] + dt(2)), Z(r.z[1] + dt(4))],
    ];
    return { undeformed, deformed };
  }
  // Supports at the nodes where the increment puts them (a prescribed displacement moves a
  // held node): a pin when both directions are held, a roller otherwise.
  function drawSupports(svg, r, deformed, el) {
    for (const n of [0, 1]) {
      const heldX = r.ibc[n] !== 0,
        heldZ = r.ibc[2 + n] !== 0,
        [x, y] = deformed[n],
        node = { 'data-node': n + 1 };
      if (heldX && heldZ)
        el(svg, 'path', {
          class: 'support',
          ...node,
          d: `M${x} ${y}l-10 17h20z M${x - 14} ${y + 21}h28`,
        });
      else if (heldZ)
        el(svg, 'path', {
          class: 'support',
          ...node,
          d: `M${x} ${y}l-9 14h18z M${x - 12} ${y + 19}h24`,
        });
      else if (heldX) {
        const side = n === 0 ? -1 : 1;
        el(svg, 'path', {
          class: 'support',
          ...node,
          d: `M${x} ${y}l${side * 14} -9v18z M${x + side * 18} ${y - 12}v24`,
        });
      }
    }
  }
  // Springs to ground, drawn from a fixed ground point to the moving node as a zigzag of 8
  // segments whose corners stand off the straight line by 6 pixels.
  function drawSprings(svg, r, { undeformed, deformed }, { el, fmt }) {
    for (const [v, k] of r.springs) {
      const n = (v - 1) % 2,
        alongX = v <= 2,
        [x, y] = deformed[n],
        [rx, ry] = undeformed[n];
      const [groundX, groundY] = alongX ? [rx + (n === 0 ? -50 : 50), ry] : [rx, ry + 50];
      const spanX = x - groundX,
        spanY = y - groundY,
        length = Math.hypot(spanX, spanY) || 1,
        offX = (-spanY / length) * 6,
        offY = (spanX / length) * 6;
      let d = `M${groundX} ${groundY}`;
      for (let j = 1; j < 8; ++j) {
        const side = j % 2 ? 1 : -1;
        const cornerX = groundX + (spanX * j) / 8 + side * offX,
          cornerY = groundY + (spanY * j) / 8 + side * offY;
        d += `L${cornerX} ${cornerY}`;
      }
      el(svg, 'path', { class: 'spring', d: d + `L${x} ${y}` });
      el(svg, 'path', {
        class: 'support',
        d: alongX ? `M${groundX} ${groundY - 10}v20` : `M${groundX - 10} ${groundY}h20`,
      });
      const label = { x: groundX, y: groundY + 26, 'text-anchor': 'middle' };
      el(svg, 'text', label, 'k = ' + fmt(k, 4));
    }
  }
  // The load's direction at each free variable that carries a load (its sign follows the
  // load factor): an arrow of 44 pixels from the node, its head two strokes of 8 by 4.
  function drawLoads(svg, r, i, deformed, { el, fmt }) {
    const lam = r.c.lambda[i];
    for (let v = 1; v <= 4; ++v) {
      const q = r.qfi[v - 1] || 0;
      if (q === 0 || r.ibc[v - 1] === 1) continue; // a variable held at zero carries no load
      const n = (v - 1) % 2,
        alongX = v <= 2,
        dir = Math.sign(q) * (lam < 0 ? -1 : 1),
        [x, y] = deformed[n];
      const prescribed = r.ibc[v - 1] === -1,
        length = 44;
      const [tipX, tipY] = alongX ? [x + dir * length, y] : [x, y - dir * length];
      const [headX, headY] = alongX ? [-dir * 8, 4] : [4, dir * 8];
      const [otherX, otherY] = alongX ? [headX, -headY] : [-headX, headY];
      el(svg, 'path', {
        class: 'load',
        d:
          `M${x} ${y}L${tipX} ${tipY}` +
          `M${tipX} ${tipY}l${headX} ${headY}M${tipX} ${tipY}l${otherX} ${otherY}`,
        fill: 'none',
      });
      el(
        svg,
        'text',
        { x: tipX, y: tipY + (alongX ? -8 : dir > 0 ? -6 : 16), 'text-anchor': 'middle' },
        (prescribed ? 'prescribed ' : 'load ') + fmt(lam * q, 4),
      );
    }
  }
  // The deformed bar coloured by the sign of its axial force, its nodes, and the force's label;
  // gives the force and its kind.
  function drawBar(svg, r, i, { undeformed, deformed }, { el, fmt }) {
    const force = r.c.force[i],
      kind = force > 0 ? 'tension' : force < 0 ? 'compression' : 'no force';
    el(svg, 'line', {
      class: 'bar ' + (force < 0 ? 'compression' : 'tension'),
      x1: deformed[0][0],
      y1: deformed[0][1],
      x2: deformed[1][0],
      y2: deformed[1][1],
    });
    deformed.forEach(([x, y], n) =>
      el(svg, 'circle', { class: 'node', id: 'node' + (n + 1), cx: x, cy: y, r: 4 }),
    );
    placeForceLabel(
      svg,
      el(
        svg,
        'text',
        { id: 'forcelabel', 'text-anchor': 'middle' },
        `N = ${fmt(force, 5)} (${kind})`,
      ),
      undeformed,
      deformed,
    );
    return { force, kind };
  }
  // Increment i of run r in `svg`, at the run's frame f (frame()); h: the page's el and fmt.
  // The undeformed bar goes first, under everything; the deformed bar and its nodes last.
  function draw(svg, r, i, f, h) {
    svg.replaceChildren();
    svg.setAttribute('width', WIDTH);
    svg.setAttribute('height', f.height);
    svg.setAttribute('viewBox', `0 0 ${WIDTH} ${f.height}`);
    Object.assign(svg.dataset, { scale: f.scale, ox: f.originX, oy: f.originY });
    const nodes = nodePositions(r, i, f);
    const [[ux1, uy1], [ux2, uy2]] = nodes.undeformed;
    h.el(svg, 'line', { class: 'undeformed', x1: ux1, y1: uy1, x2: ux2, y2: uy2 });
    drawSupports(svg, r, nodes.deformed, h.el);
    drawSprings(svg, r, nodes, h);
    drawLoads(svg, r, i, nodes.deformed, h);
    return drawBar(svg, r, i, nodes, h);
  }

  // The force label beside the middle of the deformed bar, on the side away from the undeformed
  // one, moved out until its box touches neither bar (nor leaves the drawing).
  function crosses(box, [[x1, y1], [x2, y2]]) {
    const inside = (x, y) =>
      x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
    if (inside(x1, y1) || inside(x2, y2)) return true;
    const side = (x, y) => Math.sign((x2 - x1) * (y - y1) - (y2 - y1) * (x - x1));
    const corners = [
      [box.x, box.y],
      [box.x + box.width, box.y],
      [box.x, box.y + box.height],
      [box.x + box.width, box.y + box.height],
    ];
    const s = corners.map(([x, y]) => side(x, y));
    if (s.every((v) => v > 0) || s.every((v) => v < 0)) return false;
    return !(
      Math.max(x1, x2) < box.x ||
      Math.min(x1, x2) > box.x + box.width ||
      Math.max(y1, y2) < box.y ||
      Math.min(y1, y2) > box.y + box.height
    );
  }
  function placeForceLabel(svg, t, undeformed, deformed) {
    const midX = (deformed[0][0] + deformed[1][0]) / 2,
      midY = (deformed[0][1] + deformed[1][1]) / 2,
      undeformedMidX = (undeformed[0][0] + undeformed[1][0]) / 2,
      undeformedMidY = (undeformed[0][1] + undeformed[1][1]) / 2;
    const alongX = deformed[1][0] - deformed[0][0],
      alongY = deformed[1][1] - deformed[0][1],
      length = Math.hypot(alongX, alongY) || 1;
    // The unit normal of the deformed bar, turned to the side away from the undeformed one.
    let normalX = -alongY / length,
      normalY = alongX / length;
    const awayX = midX - undeformedMidX,
      awayY = midY - undeformedMidY;
    if (
      normalX * awayX + normalY * awayY < 0 ||
      (Math.abs(awayX) + Math.abs(awayY) < 1 && normalY > 0)
    ) {
      normalX = -normalX;
      normalY = -normalY;
    }
    const height = Number(svg.getAttribute('height'));
    for (const dist of [14, 24, 36, 52, 72, 96, 124])
      for (const sgn of [1, -1]) {
        t.setAttribute('x', midX + sgn * normalX * dist);
        t.setAttribute('y', midY + sgn * normalY * dist + 4);
        const b = t.getBBox(),
          pad = { x: b.x - 2, y: b.y - 2, width: b.width + 4, height: b.height + 4 };
        if (
          !crosses(pad, undeformed) &&
          !crosses(pad, deformed) &&
          b.x >= 0 &&
          b.y >= 0 &&
          b.x + b.width <= WIDTH &&
          b.y + b.height <= height
        )
          return;
      }
    t.setAttribute('x', midX + normalX * 14);
    t.setAttribute('y', midY + normalY * 14 + 4);
  }

  return { frame, draw };
})();
