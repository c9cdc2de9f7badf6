// The quantities of the page's path axes, for the menus: the load factor and the increment,
// a bar's variables (displacement, load, reaction, sign flipped or not) and axial force, a
// truss's monitored displacements; and the default horizontal axis, chosen as barpath's
// plots choose it.
'use strict';
const nlbarQuantities = (function () {
  const VARS = ['x of node 1', 'x of node 2', 'z of node 1', 'z of node 2', 'extra variable 5'];
  const { isTruss } = nlbarRuns,
    { extent } = nlbarPlot;
  // The quantities of `runs`, their index by key, and the default horizontal axis.
  function of(runs) {
    // A truss (bartruss) has its monitored displacements, named as the trace names them (u13z:
    // node 13, z), in place of the bar's variables and force.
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
    return { quantities, byKey, best };
  }
  return { of };
})();
