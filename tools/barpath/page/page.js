// The page's script: reads the embedded runs and keeps the path (page_path.js), the bar
// (page_bar.js) or the truss (page_truss.js), the convergence of the chosen increment
// (page_conv.js) and its values in step with the slider, the arrow keys and the run menu.
'use strict';
(function () {
  const { el, fmt, extent } = nlbarPlot;
  const { STATUS, isTruss } = nlbarRuns;
  const $ = (id) => document.getElementById(id);
  const data = JSON.parse($('data').textContent);
  const runs = nlbarRuns.decode(data);
  if (data.precision !== 'exact') $('precision').hidden = false;

  if (!runs.length) {
    $('runs-info').textContent = 'No runs.';
    return;
  }

  // --- State ---
  let current = runs[0],
    index = 0,
    timer = null;
  const { quantities, byKey, best } = nlbarQuantities.of(runs);
  const path = nlbarPath.create({
    runs,
    quantities,
    byKey,
    best,
    at: () => ({ run: current, index }),
    pick: (k, i) => {
      selectRun(k);
      go(i);
    },
    toggled: () => drawConv(),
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

  // --- Convergence of the current increment (page_conv.js) ---
  function drawConv() {
    nlbarConv.draw({ runs, current, index, inc: byKey.inc.get(current, index) });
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
      path.placeMarker();
      return;
    }
    index = Math.max(0, Math.min(current.n - 1, i));
    $('slider').value = index;
    const inc = byKey.inc.get(current, index);
    $('incno').textContent =
      `increment ${inc}${inc === 0 ? ', the start' : ''} (${index + 1} of ${current.n})`;
    path.placeMarker();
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
  path.drawLegend();
  path.draw();
  if (runs.length) selectRun(0);
  document.body.dataset.ready = '1';
})();
