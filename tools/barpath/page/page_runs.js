// The runs of the page's data: their columns back into numbers (null where a row lacks the
// quantity), each run's colour and the start of each increment's passes, and the names of the
// increments' status codes. page.js decodes the data once; every panel reads these runs.
'use strict';
const nlbarRuns = (function () {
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
  function decode(data) {
    return data.runs.map((r, index) => {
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
  }
  // A truss (bartruss) has its monitored displacements in place of the bar's variables.
  const isTruss = (r) => r.program === 'bartruss';
  return { STATUS, decode, isTruss };
})();
