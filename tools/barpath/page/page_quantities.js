// The quantities of the page's path axes, for the menus: the load factor and the increment,
// a bar's variables (displacement, load, reaction, sign flipped or not) and axial force, a
// truss's monitored displacements and the quantities its fields file gave; and the default
// horizontal axis, chosen as barpath's plots choose it.
'use strict';
const nlbarQuantities = (function () {
  const VARS = ['x of node 1', 'x of node 2', 'z of node 1', 'z of node 2', 'extra variable 5'];
  const { isTruss } = nlbarRuns,
    { extent } = nlbarPlot;
  // A quantity's values with their sign flipped (a missing value stays missing).
  const flipped = (get) => (r, i) => {
    const d = get(r, i);
    return d === null ? null : -d;
  };
  // A truss's monitored displacement m (u13z: node 13, z), as it is and sign flipped.
  function monitorQuantities(m) {
    const what = `${m.slice(-1)} of node ${m.slice(1, -1)}`,
      u = (r, i) => (r.c[m] ? r.c[m][i] : null);
    return [
      { key: m, label: `${m}, ${what}`, get: u },
      { key: '-' + m, label: `-${m}, ${what}, sign flipped`, get: flipped(u) },
    ];
  }
  // A truss's quantity from its fields file: any node's displacement (u5x) as a monitored one,
  // a reaction (reac1x: node 1, x) or a bar's axial force (force7).
  function fieldQuantities(f) {
    const get = (r, i) => (r.c[f] ? r.c[f][i] : null),
      reac = /^reac(\d+)([xyz])$/.exec(f),
      bar = /^force(\d+)$/.exec(f);
    if (reac) return [{ key: f, label: `${f}, ${reac[2]}-reaction at node ${reac[1]}`, get }];
    if (bar) return [{ key: f, label: `${f}, axial force of bar ${bar[1]}`, get }];
    return monitorQuantities(f);
  }
  // A bar's variable v: its displacement as it is and sign flipped, its load and its reaction;
  // a run with fewer variables has none of them.
  function variableQuantities(v) {
    const dt = (r, i) => (r.c['dt' + v] ? r.c['dt' + v][i] : null);
    return [
      { key: 'dt' + v, label: 'DT(' + v + '), ' + VARS[v - 1], get: dt },
      { key: '-dt' + v, label: '-DT(' + v + '), ' + VARS[v - 1], get: flipped(dt) },
      {
        key: 'load' + v,
        label: 'load at ' + v + ' (load factor × QFI(' + v + '))',
        get: (r, i) => (v <= r.nv ? r.c.lambda[i] * r.qfi[v - 1] : null),
      },
      {
        key: 'reac' + v,
        label: 'REAC(' + v + '), reaction at ' + VARS[v - 1],
        get: (r, i) => (r.c['reac' + v] ? r.c['reac' + v][i] : null),
      },
    ];
  }
  // Default horizontal axis: the free variable that moves most over all runs, its sign
  // flipped when it moves mostly the negative way, so that the path runs the way the
  // structure moves (as barpath's plots do).
  function defaultX(runs, maxNv) {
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
    return best;
  }
  // The quantities of `runs`, their index by key, and the default horizontal axis.
  function of(runs) {
    // A truss (bartruss) has its monitored displacements, named as the trace names them, in
    // place of the bar's variables and force.
    const bars = runs.filter((r) => !isTruss(r));
    const maxNv = bars.length ? Math.max(4, ...bars.map((r) => r.nv)) : 0;
    const monitors = [...new Set(runs.flatMap((r) => r.monitors || []))];
    const quantities = [
      { key: 'lambda', label: 'load factor', get: (r, i) => r.c.lambda[i] },
      { key: 'inc', label: 'increment', get: (r, i) => (r.c.inc ? r.c.inc[i] : i + 1) },
    ];
    for (const m of monitors) quantities.push(...monitorQuantities(m));
    // The quantities asked for from a fields file (barpath --x, --y), after the monitored ones.
    const fields = [...new Set(runs.flatMap((r) => r.fields || []))];
    for (const f of fields) if (!monitors.includes(f)) quantities.push(...fieldQuantities(f));
    for (let v = 1; v <= maxNv; ++v) quantities.push(...variableQuantities(v));
    if (bars.length)
      quantities.push({
        key: 'force',
        label: 'axial force',
        get: (r, i) => (r.c.force ? r.c.force[i] : null),
      });
    const byKey = Object.fromEntries(quantities.map((q) => [q.key, q]));
    return { quantities, byKey, best: defaultX(runs, maxNv) };
  }
  return { of };
})();
