// The report page: decodes the run's data, draws the curves and lanes with
// the charting library, and replays the cab panel at the cursor's frame.
(function () {
  'use strict';

  const D = JSON.parse(document.getElementById('run-data').textContent);
  const N = D.frames;
  let frame = 0; // the frame the panel shows
  let ready = false; // the charts call back while they are being built
  let notchFrames = []; // the frames at which the lanes change
  let modeFrames = [];
  const $ = (id) => document.getElementById(id);
  const el = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const fmt = (v, digits) => (v === null || v === undefined || !isFinite(v) ? '–' : v.toFixed(digits));

  // ---- the data: columns of deltas and lists of changes ----

  function deltaColumn(c) {
    const out = new Float64Array(N);
    if (c.period !== undefined) {
      for (let i = 0; i < N; i++) out[i] = i * c.period;
      return out;
    }
    let acc = 0;
    let k = 0;
    for (const d of c.deltas) {
      if (Array.isArray(d)) {
        for (let r = 0; r < d[0]; r++) {
          acc += d[1];
          out[k++] = acc / c.scale;
        }
      } else {
        acc += d;
        out[k++] = acc / c.scale;
      }
    }
    return out;
  }

  function stepColumn(list) {
    const m = list.length / 2;
    const f = new Int32Array(m);
    const v = new Int32Array(m);
    let frame = 0;
    for (let i = 0; i < m; i++) {
      frame += list[2 * i];
      f[i] = frame;
      v[i] = list[2 * i + 1];
    }
    return { f, v };
  }

  // The index of the last change at or before frame.
  function changeIndex(s, frame) {
    let lo = 0;
    let hi = s.f.length - 1;
    if (hi < 0 || frame < s.f[0]) return -1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (s.f[mid] <= frame) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }
  function at(s, frame) {
    const i = changeIndex(s, frame);
    return i < 0 ? (s.v.length ? s.v[0] : 0) : s.v[i];
  }

  const T = deltaColumn(D.time);
  // The pattern braking curve the plug-in held in each frame (negative where
  // it held none): where the train's speed reaches it, the protection brakes.
  const BC = D.brakingCurve ? deltaColumn(D.brakingCurve) : null;
  const P = deltaColumn(D.position);
  const V = deltaColumn(D.speed);
  const S = {};
  for (const k of Object.keys(D.steps)) S[k] = stepColumn(D.steps[k]);
  // Along the route the axis must not run back when the train rolls back:
  // the chart's position is the furthest the train has been.
  const PX = new Float64Array(N);
  for (let i = 0, m = -Infinity; i < N; i++) PX[i] = m = Math.max(m, P[i]);

  // Every frame at which one of the columns changes, in order.
  function changeFrames(cols) {
    const set = new Set([0]);
    for (const c of cols) for (const f of c.f) set.add(f);
    return Array.from(set).sort((a, b) => a - b);
  }

  // ---- what the panel elements are ----

  const MODES = ['pattern', 'signal code', 'restricted speed', 'section'];
  const MODE_COLOURS = ['#5b8def', '#2e9e6a', '#e0a100', '#9c5bd6'];
  const GREEN = '#5ee07a', AMBER = '#ffb300', RED = '#ff5252', WHITE = '#eceff1', CYAN = '#4dd0e1';
  const LAMP_GROUPS = [
    ['Pattern mode', [
      [2, 'pattern on', GREEN], [6, 'track data', GREEN], [3, 'approach', AMBER],
      [5, 'brake', RED], [8, 'emergency', RED], [7, 'not ready', AMBER], [4, 'override', WHITE]]],
    ['Signal code and restricted speed', [
      [52, 'code mode', GREEN], [53, 'code active', GREEN], [54, 'restricted', AMBER],
      [56, 'low speed', AMBER], [57, 'code brake', RED], [58, 'code emergency', RED],
      [59, 'cut out', WHITE], [70, 'code lamp 0', RED], [71, 'code lamp 1', AMBER]]],
    ['Section mode', [
      [78, 'warning', AMBER], [76, 'alarm', RED], [77, 'speed 0', RED]]],
    ['Mode lamps', [[36, 'modes 1–2', CYAN], [37, 'mode 3', CYAN]]],
  ];
  const SOUNDS = [
    [4, 'code bell'], [5, 'pattern bell'], [6, 'section bell'], [25, 'section entry'],
    [26, 'pattern entry'], [27, 'restricted entry'], [28, 'code entry'],
    [29, 'channels disagree'], [30, 'emergency alarm']];
  const soundState = (idx, v) =>
    v === 1 ? 'start' : idx === 30 && v === 0 ? 'on' : v === -10000 ? 'silenced' : v === 2 ? 'none' : 'value ' + v;
  const p = (idx, f) => at(S['p' + idx], f);
  const intervening = (f) => at(S.brake, f) !== at(S.driverBrake, f) || at(S.power, f) !== at(S.driverPower, f);
  // The speed the panel shows as the limit: the code display in the code
  // modes, the section display in section mode; blanks are negative.
  function shownLimit(f) {
    const mode = p(254, f);
    const v = mode === 3 ? p(74, f) : mode === 1 || mode === 2 ? p(72, f) : -1;
    return v >= 0 ? v : null;
  }

  // ---- the header ----

  $('title').textContent = D.title || 'cabguard run';
  $('source').textContent = D.source;
  const verdict = $('verdict');
  if (D.passed === true) {
    verdict.textContent = 'PASS';
    verdict.className = 'verdict pass';
  } else if (D.passed === false) {
    verdict.textContent = 'FAIL';
    verdict.className = 'verdict fail';
  } else {
    verdict.textContent = D.recorded ? 'recorded drive: no verdict' : 'no verdict';
    verdict.className = 'verdict none';
    verdict.title = D.recorded
      ? 'a drive recorded in the simulator has no scenario, so no expectations to judge'
      : 'the scenario states no expectations';
  }
  for (const lines of [D.verdict, D.remarks || []]) {
    if (!lines.length) continue;
    const ul = el('ul', lines === D.verdict ? 'verdict-lines' : 'remark-lines');
    for (const line of lines) ul.appendChild(el('li', '', line));
    $('head').appendChild(ul);
  }
  let top = 0;
  for (let i = 0; i < N; i++) top = Math.max(top, Math.abs(V[i]));
  const figures = [
    [fmt(N ? T[N - 1] : 0, 1) + ' s', 'time'],
    [fmt(N ? (P[N - 1] - P[0]) / 1000 : 0, 3) + ' km', 'distance'],
    [fmt(top, 1) + ' km/h', 'top speed'],
    [String(D.interventions.length), 'interventions'],
    [String(N), 'frames'],
    [fmt(N ? P[N - 1] : 0, 1) + ' m', 'ends at'],
  ];
  for (const [v, k] of figures) {
    const f = el('div', 'figure');
    f.appendChild(el('b', '', v));
    f.appendChild(el('span', '', k));
    $('figures').appendChild(f);
  }
  $('summary').textContent = D.summary;
  // Each file key by key as the plug-in read it, never the file's own text.
  for (const s of D.settings) {
    if (!s.read) {
      const d = el('div', '', '');
      d.appendChild(el('b', '', s.name + ': '));
      const why = s.path === '' ? 'none given' : 'not read (' + s.path + ')';
      d.appendChild(el('span', 'muted', why + ', the plug-in\u2019s defaults'));
      $('settings').appendChild(d);
      continue;
    }
    const d = el('details');
    d.open = true;
    d.appendChild(el('summary', '', s.name + '  (' + s.path + ')'));
    const table = el('table');
    const head = el('tr');
    for (const h of ['section', 'key', 'read', 'in use', 'line']) head.appendChild(el('th', '', h));
    table.appendChild(head);
    for (const k of s.settings) {
      const row = el('tr');
      const inFile = k.line > 0;
      for (const v of [k.section, k.key, inFile ? k.text : '', k.value, inFile ? String(k.line) : 'default']) {
        row.appendChild(el('td', '', v));
      }
      table.appendChild(row);
    }
    d.appendChild(table);
    $('settings').appendChild(d);
  }
  $('about').textContent =
    'Charts drawn with ' + D.chart + ' (MIT licence), inlined in this page; nothing is fetched from the network.';

  // ---- the horizontal axis: time or position ----

  let xMode = 'position';
  const X = () => (xMode === 'time' ? T : PX);

  // The frame nearest to x on the current axis (the first of the frames at
  // the same position while the train stands).
  function frameAt(x) {
    const a = X();
    if (N === 0) return 0;
    let lo = 0;
    let hi = N - 1;
    if (x <= a[0]) return 0;
    if (x >= a[hi]) return hi;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (a[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0 && x - a[lo - 1] < a[lo] - x) {
      let k = lo - 1;
      while (k > 0 && a[k - 1] === a[k]) k--;
      return k;
    }
    return lo;
  }
  // Where the train was at a position, for objects drawn on the time axis.
  function timeAtPosition(x) {
    if (N === 0 || x > PX[N - 1]) return null;
    let lo = 0;
    let hi = N - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (PX[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    return T[lo];
  }

  // The route's objects on the current axis.
  function objects() {
    const out = [];
    const place = (time, position) => (xMode === 'time' ? time : position);
    for (const s of D.signals) {
      const x = place(timeAtPosition(s.position), s.position);
      if (x === null) continue;
      const aspects = s.aspects.map(([t, a]) => 'aspect ' + a + (s.aspects.length > 1 ? ' from ' + fmt(t, 1) + ' s' : ''));
      out.push({ x, kind: 'signal', label: s.label || 'signal', colour: '#c62828',
        html: '<b>signal ' + esc(s.label) + '</b> at ' + fmt(s.position, 1) + ' m<br>' + aspects.join('<br>') });
    }
    for (const m of D.marks) {
      const x = place(timeAtPosition(m.position), m.position);
      if (x === null) continue;
      out.push({ x, kind: 'mark', label: m.label, colour: '#1f5fbf',
        html: '<b>mark ' + esc(m.label) + '</b> at ' + fmt(m.position, 1) + ' m' });
    }
    for (const c of D.calls) {
      const x = place(c.time, c.position);
      if (c.type !== undefined) {
        out.push({ x, kind: 'beacon', label: String(c.type), colour: '#6b7686',
          html: '<b>beacon ' + c.type + '</b> at ' + fmt(c.position, 1) + ' m, ' + fmt(c.time, 2) + ' s<br>' +
            esc(c.text) + '<br>data word ' + c.data + ' · aspect ' + c.aspect + ' · distance ' + fmt(c.distance, 1) + ' m' });
      } else {
        out.push({ x, kind: 'aspect', label: 'a' + c.signal, colour: '#c62828',
          html: '<b>aspect ' + c.signal + '</b> handed over at ' + fmt(c.time, 2) + ' s, ' + fmt(c.position, 1) + ' m (the signal ahead)' });
      }
    }
    return out.sort((a, b) => a.x - b.x);
  }
  function esc(s) {
    return String(s).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
  }
  function interventionSpan(iv) {
    return xMode === 'time'
      ? [iv.time, iv.endTime + D.framePeriod]
      : [iv.position, Math.max(iv.endPosition, iv.position)];
  }
  function interventionText(iv) {
    const n = iv.notches;
    let notches = n.length > 6
      ? 'notches ' + Math.min(...n) + ' to ' + Math.max(...n) + ', ' + (n.length - 1) + ' changes'
      : 'notch ' + n.map((k) => (k > D.brakeNotches ? k + ' (emergency)' : String(k))).join(' → ');
    return (iv.cause ? iv.cause + ': ' : '') + notches;
  }

  function fullRange() {
    const a = X();
    let lo = N ? a[0] : 0;
    let hi = N ? a[N - 1] : 1;
    if (xMode === 'position') {
      for (const s of D.signals) hi = Math.max(hi, s.position + 20); // as the permitted speed
      for (const m of D.marks) hi = Math.max(hi, m.position + 20);
    }
    if (hi <= lo) hi = lo + 1;
    return [lo, hi];
  }

  // ---- the charts ----

  const AXIS = 104; // room for the timeline's row names, so every plot starts at one x
  const width = () => Math.max(300, $('charts').clientWidth - 20);
  const grid = { stroke: '#edf0f4', width: 1 };
  const axisX = () => ({ stroke: '#5d6878', grid, ticks: { stroke: '#d5dbe3' }, size: 34 });
  const axisY = (label, extra) => Object.assign({ stroke: '#5d6878', grid, ticks: { stroke: '#d5dbe3' }, size: AXIS, label, labelSize: 18 }, extra || {});
  // The speed axis holds every line drawn on it: the train's speed, the
  // limit the panel shows, the permitted speed and the braking curve.
  let axisTop = top;
  for (const f of changeFrames([S.p254, S.p72, S.p74])) axisTop = Math.max(axisTop, shownLimit(f) ?? 0);
  for (const [, , speed] of D.permitted) axisTop = Math.max(axisTop, speed);
  for (let i = 0; BC && i < N; i++) axisTop = Math.max(axisTop, BC[i]);
  const topSpeed = Math.max(20, axisTop * 1.12);
  let cursorLock = false;
  let scaleLock = false;
  const charts = [];

  // Speed, thinned for the view: the lowest and highest speed of every
  // pixel column, so no peak is lost; every frame when zoomed in enough.
  function thinned(lo, hi) {
    const a = X();
    let i0 = Math.max(0, frameAt(lo) - 1);
    let i1 = Math.min(N - 1, frameAt(hi) + 1);
    while (i0 > 0 && a[i0] >= lo) i0--;
    while (i1 < N - 1 && a[i1] <= hi) i1++;
    const count = i1 - i0 + 1;
    const columns = Math.max(100, Math.round(width()));
    if (count <= columns * 4) return [Array.from(a.subarray(i0, i1 + 1)), Array.from(V.subarray(i0, i1 + 1))];
    const xs = [];
    const vs = [];
    const per = count / columns;
    for (let c = 0; c < columns; c++) {
      const s = i0 + Math.floor(c * per);
      const e = Math.min(i1 + 1, i0 + Math.floor((c + 1) * per));
      if (e <= s) continue;
      let mn = s;
      let mx = s;
      for (let k = s + 1; k < e; k++) {
        if (V[k] < V[mn]) mn = k;
        if (V[k] > V[mx]) mx = k;
      }
      const first = Math.min(mn, mx);
      const second = Math.max(mn, mx);
      xs.push(a[first]);
      vs.push(V[first]);
      if (second !== first) {
        xs.push(a[second]);
        vs.push(V[second]);
      }
    }
    return [xs, vs];
  }

  function clip(u, ctx) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
  }
  const px = (u, x) => u.valToPos(x, 'x', true);
  const py = (u, y, key) => u.valToPos(y, key || 'y', true);
  const dpr = () => window.devicePixelRatio || 1;

  function shadeInterventions(u) {
    const ctx = u.ctx;
    clip(u, ctx);
    const r = dpr();
    ctx.font = 10.5 * r + 'px system-ui, sans-serif';
    ctx.textBaseline = 'top';
    for (const iv of D.interventions) {
      const [a, b] = interventionSpan(iv);
      const x0 = px(u, a);
      const x1 = Math.max(px(u, b), x0 + 2 * r);
      ctx.fillStyle = 'rgba(198, 40, 40, 0.10)';
      ctx.fillRect(x0, u.bbox.top, x1 - x0, u.bbox.height);
      // The cause (or the notches) where the shading is wide enough.
      const label = interventionText(iv);
      if (ctx.measureText(label).width + 8 * r < x1 - x0) {
        ctx.fillStyle = '#a61b1b';
        ctx.fillText(label, x0 + 4 * r, u.bbox.top + 32 * r);
      }
    }
    ctx.restore();
  }

  let routeObjects = [];
  function drawRoute(u) {
    const ctx = u.ctx;
    clip(u, ctx);
    const r = dpr();
    ctx.font = 11 * r + 'px system-ui, sans-serif';
    ctx.textBaseline = 'top';
    const rowEnds = [-Infinity, -Infinity, -Infinity];
    for (const o of routeObjects) {
      const x = Math.round(px(u, o.x)) + 0.5;
      if (x < u.bbox.left - 2 || x > u.bbox.left + u.bbox.width + 2) continue;
      ctx.strokeStyle = o.colour;
      if (o.kind === 'beacon' || o.kind === 'aspect') {
        ctx.globalAlpha = 0.7;
        ctx.lineWidth = r;
        const y0 = o.kind === 'beacon' ? u.bbox.top + u.bbox.height - 14 * r : u.bbox.top;
        ctx.beginPath();
        ctx.moveTo(x, y0);
        ctx.lineTo(x, y0 + 14 * r);
        ctx.stroke();
        ctx.globalAlpha = 1;
        continue;
      }
      ctx.lineWidth = (o.kind === 'signal' ? 2 : 1.5) * r;
      ctx.setLineDash(o.kind === 'mark' ? [6 * r, 4 * r] : []);
      ctx.beginPath();
      ctx.moveTo(x, u.bbox.top);
      ctx.lineTo(x, u.bbox.top + u.bbox.height);
      ctx.stroke();
      ctx.setLineDash([]);
      // Labels are staggered over three rows when objects crowd together.
      const w = ctx.measureText(o.label).width;
      const right = x + 3 * r + w > u.bbox.left + u.bbox.width;
      const start = right ? x - 3 * r - w : x + 3 * r;
      let row = rowEnds.findIndex((end) => start > end + 6 * r);
      if (row < 0) row = rowEnds.indexOf(Math.min(...rowEnds));
      rowEnds[row] = start + w;
      ctx.fillStyle = o.colour;
      ctx.fillText(o.label, start, u.bbox.top + (4 + row * 14) * r);
    }
    // Beacon types when they have room.
    ctx.fillStyle = '#6b7686';
    ctx.font = 9.5 * r + 'px system-ui, sans-serif';
    ctx.textBaseline = 'bottom';
    let last = -Infinity;
    for (const o of routeObjects) {
      if (o.kind !== 'beacon') continue;
      const x = px(u, o.x);
      const w = ctx.measureText(o.label).width + 6 * r;
      if (x - last < w) continue;
      last = x;
      ctx.fillText(o.label, x + 2 * r, u.bbox.top + u.bbox.height - 15 * r);
    }
    ctx.restore();
  }

  // The limit the panel shows, drawn from its changes so every step is exact.
  let limitSteps = [];
  function buildLimitSteps() {
    const frames = changeFrames([S.p254, S.p72, S.p74]);
    limitSteps = frames.map((f) => [f, shownLimit(f)]);
  }
  // The permitted speed the scenario's beacons and stop signals announce,
  // drawn where the train met each stretch on the time axis.
  function drawPermitted(u) {
    const ctx = u.ctx;
    const r = dpr();
    clip(u, ctx);
    ctx.strokeStyle = '#2e7d32';
    ctx.lineWidth = 1.5 * r;
    ctx.setLineDash([5 * r, 3 * r]);
    ctx.beginPath();
    for (const [from, to, speed] of D.permitted) {
      let a = from;
      let b = to;
      if (xMode === 'time') {
        a = timeAtPosition(from);
        if (a === null) continue;
        b = timeAtPosition(to);
        if (b === null) b = N ? T[N - 1] : a;
      }
      const y = py(u, speed);
      ctx.moveTo(px(u, a), y);
      ctx.lineTo(px(u, b), y);
    }
    ctx.stroke();
    ctx.setLineDash([]);
    ctx.restore();
  }
  let curvePoints = 0;
  function drawBrakingCurve(u) {
    curvePoints = 0;
    if (!BC || N === 0) return;
    const ctx = u.ctx;
    const a = X();
    const { min, max } = u.scales.x;
    const first = frameAt(min);
    const last = frameAt(max);
    // About two frames per pixel column are enough for a line.
    const step = Math.max(1, Math.floor((last - first) / (2 * u.bbox.width)));
    clip(u, ctx);
    ctx.strokeStyle = '#8e24aa';
    ctx.lineWidth = 1.5 * dpr();
    ctx.beginPath();
    let pen = false;
    for (let i = first; i <= last; i += step) {
      if (!(BC[i] >= 0)) {
        pen = false;
        continue;
      }
      const x = px(u, a[i]);
      const y = py(u, BC[i]);
      if (pen) ctx.lineTo(x, y);
      else ctx.moveTo(x, y);
      pen = true;
      curvePoints++;
    }
    ctx.stroke();
    ctx.restore();
  }
  function drawLimit(u) {
    drawPermitted(u);
    drawBrakingCurve(u);
    const ctx = u.ctx;
    const a = X();
    clip(u, ctx);
    ctx.strokeStyle = getComputedStyle(document.documentElement).getPropertyValue('--limit') || '#e07b00';
    ctx.lineWidth = 2 * dpr();
    ctx.beginPath();
    for (let i = 0; i < limitSteps.length; i++) {
      const [f, v] = limitSteps[i];
      if (v === null) continue;
      const end = i + 1 < limitSteps.length ? limitSteps[i + 1][0] : N - 1;
      const x0 = px(u, a[f]);
      const x1 = px(u, a[end]);
      const y = py(u, v);
      ctx.moveTo(x0, y);
      ctx.lineTo(x1, y);
      if (i + 1 < limitSteps.length && limitSteps[i + 1][1] !== null) ctx.lineTo(x1, py(u, limitSteps[i + 1][1]));
    }
    ctx.stroke();
    ctx.restore();
  }

  function onScale(u, key) {
    if (key !== 'x' || scaleLock) return;
    scaleLock = true;
    const { min, max } = u.scales.x;
    for (const c of charts) {
      if (c === speedChart) c.setData(thinned(min, max), false);
      if (c === notchChart) c.setData(notchData(min, max), false);
      if (c === modeChart) c.setData(modeData(min, max), false);
      if (c !== u) c.setScale('x', { min, max });
    }
    scaleLock = false;
    drawTimeline();
  }
  function onCursor(u) {
    if (cursorLock || u.cursor.left === null || u.cursor.left < 0) return;
    setFrame(frameAt(u.posToVal(u.cursor.left, 'x')), u);
  }
  const cursor = () => ({ sync: { key: 'run' }, points: { show: false }, drag: { x: true, y: false, setScale: true }, y: false });
  const hooks = (extra) => Object.assign({ setScale: [onScale], setCursor: [onCursor] }, extra || {});

  notchFrames = laneFrames([S.driverBrake, S.brake, S.power, S.driverPower]);
  modeFrames = laneFrames([S.p254]);
  const [lo0, hi0] = fullRange();
  const speedChart = new uPlot({
    width: width(), height: 330,
    scales: { x: { time: false, min: lo0, max: hi0 }, y: { range: [Math.min(0, ...[-5]), topSpeed] } },
    axes: [axisX(), axisY('speed (km/h)')],
    series: [
      { label: 'x', value: (u, v) => fmt(v, 1) },
      { label: 'speed', stroke: '#1f5fbf', width: 2, value: (u, v) => fmt(v, 1) + ' km/h' },
    ],
    legend: { show: false },
    cursor: cursor(),
    hooks: hooks({ drawClear: [(u) => { shadeInterventions(u); drawRoute(u); }], draw: [drawLimit] }),
  }, thinned(lo0, hi0), $('speed-chart'));
  charts.push(speedChart);

  // Lanes: data at every change of the columns they show, plus the last
  // frame so each step runs to the end of the run. Where the view holds more
  // changes than pixels, each pixel column keeps its lowest and highest
  // values, as the speed does.
  function laneData(frames, values, lo, hi) {
    const a = X();
    const first = (x) => {
      let l = 0;
      let h = frames.length - 1;
      while (l < h) {
        const m = (l + h) >> 1;
        if (a[frames[m]] < x) l = m + 1;
        else h = m;
      }
      return l;
    };
    const i0 = Math.max(0, first(lo) - 1);
    const i1 = Math.min(frames.length - 1, first(hi) + 1);
    const columns = Math.max(100, Math.round(width()));
    const xs = [];
    const ys = values.map(() => []);
    const push = (f, pick) => {
      xs.push(a[f]);
      values.forEach((fn, k) => ys[k].push(pick ? pick[k] : fn(f)));
    };
    if (i1 - i0 <= columns * 4) {
      for (let i = i0; i <= i1; i++) push(frames[i]);
      return [xs, ...ys];
    }
    const per = (i1 - i0 + 1) / columns;
    for (let c = 0; c < columns; c++) {
      const s0 = i0 + Math.floor(c * per);
      const e0 = Math.min(i1 + 1, i0 + Math.floor((c + 1) * per));
      if (e0 <= s0) continue;
      const low = values.map(() => Infinity);
      const high = values.map(() => -Infinity);
      for (let i = s0; i < e0; i++) {
        values.forEach((fn, k) => {
          const v = fn(frames[i]);
          if (v < low[k]) low[k] = v;
          if (v > high[k]) high[k] = v;
        });
      }
      push(frames[s0], high);
      push(frames[e0 - 1], low);
    }
    push(frames[i1]);
    return [xs, ...ys];
  }
  function laneFrames(cols) {
    const frames = changeFrames(cols);
    if (N > 0 && frames[frames.length - 1] !== N - 1) frames.push(N - 1);
    return frames;
  }
  function notchData(lo, hi) {
    return laneData(notchFrames, [(f) => at(S.driverBrake, f), (f) => at(S.driverPower, f)], lo, hi);
  }
  function modeData(lo, hi) {
    return laneData(modeFrames, [(f) => p(254, f)], lo, hi);
  }

  // The imposed notch as filled blocks, so the lane shows at a glance where
  // and how hard the protection braked.
  let imposedRuns = [];
  function buildImposed() {
    imposedRuns = [];
    const frames = changeFrames([S.driverBrake, S.brake, S.power, S.driverPower]);
    for (let i = 0; i < frames.length; i++) {
      const f = frames[i];
      const end = i + 1 < frames.length ? frames[i + 1] : N;
      if (intervening(f)) imposedRuns.push([f, end, at(S.brake, f)]);
    }
  }
  function drawImposed(u) {
    const ctx = u.ctx;
    const a = X();
    clip(u, ctx);
    ctx.fillStyle = 'rgba(198, 40, 40, 0.75)';
    const y0 = py(u, 0);
    const { min, max } = u.scales.x;
    for (const [f, end, notch] of imposedRuns) {
      if (a[Math.min(end, N - 1)] < min) continue;
      if (a[f] > max) break;
      const x0 = px(u, a[f]);
      const x1 = Math.max(px(u, a[Math.min(end, N - 1)]), x0 + dpr());
      const y = py(u, notch);
      ctx.fillRect(x0, y, x1 - x0, y0 - y);
    }
    ctx.restore();
  }
  const emergency = D.brakeNotches + 1;
  const notchChart = new uPlot({
    width: width(), height: 130,
    scales: { x: { time: false, min: lo0, max: hi0 }, y: { range: [-0.3, emergency + 0.6] } },
    axes: [axisX(), axisY('notch', { splits: () => [0, Math.round(emergency / 2), emergency], values: (u, s) => s.map((v) => (v === emergency ? 'EB' : v)) })],
    series: [
      {},
      { label: 'driver brake', stroke: '#59636f', width: 1.5, paths: uPlot.paths.stepped({ align: 1 }) },
      { label: 'driver power', stroke: '#2e8b57', width: 1.2, dash: [4, 3], paths: uPlot.paths.stepped({ align: 1 }) },
    ],
    legend: { show: false },
    cursor: cursor(),
    hooks: hooks({ drawClear: [drawImposed] }),
  }, notchData(lo0, hi0), $('notch-chart'));
  charts.push(notchChart);

  function drawModes(u) {
    const ctx = u.ctx;
    const a = X();
    const s = S.p254;
    clip(u, ctx);
    const r = dpr();
    ctx.font = 11 * r + 'px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    for (let i = 0; i < s.f.length; i++) {
      const m = s.v[i];
      const x0 = px(u, a[s.f[i]]);
      const x1 = px(u, a[i + 1 < s.f.length ? s.f[i + 1] : N - 1]);
      const yTop = py(u, m + 0.4);
      const yBot = py(u, m - 0.4);
      ctx.fillStyle = MODE_COLOURS[m] || '#888';
      ctx.globalAlpha = 0.85;
      ctx.fillRect(x0, yTop, Math.max(x1 - x0, r), yBot - yTop);
      ctx.globalAlpha = 1;
      const label = MODES[m] || 'mode ' + m;
      if (x1 - x0 > ctx.measureText(label).width + 10 * r) {
        ctx.fillStyle = '#fff';
        ctx.fillText(label, Math.max(x0, u.bbox.left) + 5 * r, (yTop + yBot) / 2);
      }
    }
    ctx.restore();
  }
  const modeChart = new uPlot({
    width: width(), height: 110,
    scales: { x: { time: false, min: lo0, max: hi0 }, y: { range: [-0.6, 3.6] } },
    axes: [axisX(), axisY('', { splits: () => [0, 1, 2, 3], values: (u, s) => s.map((v) => ['pattern', 'code', 'restricted', 'section'][v]) })],
    series: [{}, { label: 'mode', stroke: 'rgba(0,0,0,0)', width: 0, paths: uPlot.paths.stepped({ align: 1 }) }],
    legend: { show: false },
    cursor: cursor(),
    hooks: hooks({ drawClear: [drawModes] }),
  }, modeData(lo0, hi0), $('mode-chart'));
  charts.push(modeChart);

  function rebuild(keepFrames) {
    const [f0, f1] = keepFrames;
    routeObjects = objects();
    const a = X();
    let lo = a[f0];
    let hi = a[f1];
    if (!(hi > lo)) [lo, hi] = fullRange();
    notchChart.setData(notchData(lo, hi), false);
    modeChart.setData(modeData(lo, hi), false);
    speedChart.setData(thinned(lo, hi), false);
    speedChart.setScale('x', { min: lo, max: hi });
    setFrame(frame, null, true);
  }
  function setXMode(mode) {
    if (mode === xMode) return;
    const { min, max } = speedChart.scales.x;
    const keep = [frameAt(min), frameAt(max)];
    xMode = mode;
    $('x-time').classList.toggle('on', mode === 'time');
    $('x-position').classList.toggle('on', mode === 'position');
    rebuild(keep);
  }
  function zoomTo(lo, hi) {
    if (!(hi > lo)) return;
    speedChart.setScale('x', { min: lo, max: hi });
  }

  // ---- the cab panel ----

  const panel = $('panel');
  const readout = el('div', 'readout');
  const readouts = {};
  for (const [k, label] of [['time', 'time s'], ['position', 'position m'], ['speed', 'speed km/h'],
    ['brake', 'brake notch'], ['power', 'power notch'], ['mode', 'mode']]) {
    const d = el('div');
    d.appendChild(el('span', '', label));
    readouts[k] = el('b', '', '–');
    readouts[k].id = 'readout-' + k;
    d.appendChild(readouts[k]);
    readout.appendChild(d);
  }
  panel.appendChild(readout);
  const frameLine = el('div', 'raw');
  frameLine.id = 'frame';
  panel.appendChild(frameLine);

  const lamps = [];
  const displayEls = [];
  for (const [title, list] of LAMP_GROUPS) {
    const g = el('div', 'pgroup');
    g.appendChild(el('h3', '', title));
    const box = el('div', 'lamps');
    for (const [idx, label, colour] of list) {
      const l = el('span', 'lamp', label);
      l.appendChild(el('small', '', String(idx)));
      l.dataset.panel = idx;
      l.style.setProperty('--glow', colour);
      l.title = 'panel element ' + idx;
      box.appendChild(l);
      lamps.push([idx, l]);
    }
    g.appendChild(box);
    if (title.startsWith('Signal')) g.appendChild(displays([[72, 'code speed km/h']]));
    if (title.startsWith('Section')) g.appendChild(displays([[74, 'section speed km/h'], [29, 'section display']]));
    panel.appendChild(g);
  }
  function displays(list) {
    const box = el('div', 'displays');
    for (const [idx, label] of list) {
      const d = el('div', 'display');
      d.appendChild(el('span', '', label + ' · ' + idx));
      const b = el('b', '', '');
      b.dataset.panel = idx;
      d.appendChild(b);
      box.appendChild(d);
      displayEls.push([idx, b]);
    }
    return box;
  }

  // Distances: the target-distance bars, the section bars, the crossing
  // markers and the stop-distance bar over the 1000 m ahead, and the digits.
  const dist = el('div', 'pgroup');
  dist.appendChild(el('h3', '', 'Distance ahead (section mode)'));
  const digitsBox = displays([[65, 'target distance m']]);
  const digitsEl = displayEls.pop()[1];
  digitsEl.dataset.panel = '65-69';
  digitsEl.id = 'digits';
  dist.appendChild(digitsBox);
  const gauge = el('div', 'gauge');
  const row = (label, content) => {
    gauge.appendChild(el('span', '', label));
    gauge.appendChild(content);
  };
  const blocks = (cls, first) => {
    const bar = el('div', 'bar ' + cls);
    const out = [];
    for (let b = 0; b < 5; b++) {
      const block = el('div', 'block');
      const fill = el('div', 'fill');
      block.appendChild(fill);
      block.title = 200 * b + '–' + 200 * (b + 1) + ' m · panel element ' + first(b);
      bar.appendChild(block);
      out.push([first(b), fill]);
    }
    return [bar, out];
  };
  // Target bar i covers 800 − 200·i to 1000 − 200·i m; element 18 − i.
  const [targetBar, targetFills] = blocks('target', (b) => 14 + b);
  const [sectionBar, sectionFills] = blocks('sections', (b) => 60 + b);
  const markerTrack = el('div', 'track');
  const markerEls = [];
  for (let k = 0; k < 4; k++) {
    const m = el('div', 'marker');
    m.title = 'crossing marker · panel element ' + (31 + k);
    markerTrack.appendChild(m);
    markerEls.push(m);
  }
  const stopTrack = el('div', 'track');
  const stopFill = el('div', 'fill');
  stopTrack.title = 'stop-distance bar · panel element 28';
  stopTrack.appendChild(stopFill);
  row('target', targetBar);
  row('sections', sectionBar);
  row('crossings', markerTrack);
  row('stop bar', stopTrack);
  const scale = el('div', 'scale');
  for (const m of ['0', '200', '400', '600', '800', '1000 m']) scale.appendChild(el('span', '', m));
  gauge.appendChild(el('span'));
  gauge.appendChild(scale);
  dist.appendChild(gauge);
  const rawDist = el('div', 'raw');
  rawDist.id = 'distance-raw';
  dist.appendChild(rawDist);
  panel.appendChild(dist);

  const sg = el('div', 'pgroup');
  sg.appendChild(el('h3', '', 'Sounds in this frame'));
  const soundBox = el('div', 'sounds');
  const soundEls = [];
  for (const [idx, label] of SOUNDS) {
    const s = el('span', 'sound', label);
    s.dataset.sound = idx;
    soundBox.appendChild(s);
    soundEls.push([idx, s]);
  }
  sg.appendChild(soundBox);
  panel.appendChild(sg);

  const clamp01 = (v) => (v > 1 ? 1 : v > 0 ? v : 0);
  const sc = D.scales;
  function showPanel(f) {
    const set = (e, text, value) => {
      e.textContent = text;
      e.dataset.value = value;
    };
    set(readouts.time, fmt(T[f], 3), T[f]);
    set(readouts.position, fmt(P[f], 1), P[f]);
    set(readouts.speed, fmt(V[f], 2), V[f]);
    const brake = at(S.brake, f);
    const imposed = intervening(f);
    set(readouts.brake, (brake > D.brakeNotches ? 'EB' : String(brake)) + (imposed ? ' ⚠' : ''), brake);
    readouts.brake.dataset.imposed = imposed ? 1 : 0;
    readouts.brake.title = imposed ? 'imposed by the protection; the driver has ' + at(S.driverBrake, f) : 'the driver\u2019s';
    set(readouts.power, String(at(S.power, f)), at(S.power, f));
    const mode = p(254, f);
    set(readouts.mode, mode + ' ' + (['pattern', 'code', 'restricted', 'section'][mode] || ''), mode);
    readouts.mode.title = MODES[mode] ? MODES[mode] + ' mode' : 'mode ' + mode;
    frameLine.textContent = 'frame ' + f + ' of ' + N + ' · driver brake ' + at(S.driverBrake, f) +
      ', power ' + at(S.driverPower, f) + ' · reverser ' + at(S.reverser, f);
    frameLine.dataset.frame = f;
    for (const [idx, l] of lamps) {
      const v = p(idx, f);
      l.dataset.value = v;
      l.classList.toggle('lit', v !== 0);
    }
    for (const [idx, b] of displayEls) {
      const v = p(idx, f);
      b.dataset.value = v;
      const blank = idx !== 29 && v < 0;
      b.textContent = blank ? '- -' : idx === 29 ? ['off', 'forward', 'reverse ok'][v] || String(v) : String(v);
      b.classList.toggle('blank', blank);
    }
    const digits = [65, 66, 67, 68, 69].map((i) => p(i, f));
    digitsEl.dataset.value = digits.join(',');
    const dark = digits.every((d) => d === 10);
    digitsEl.textContent = dark ? '- - - -' : digits.slice(0, 4).map((d) => (d === 10 ? '\u2007' : d < 0 ? '-' + -d : d)).join('') +
      '.' + (digits[4] === 10 ? '\u2007' : digits[4]);
    digitsEl.classList.toggle('blank', dark);
    for (let b = 0; b < 5; b++) {
      const [idx, fill] = targetFills[b];
      const share = clamp01(p(idx, f) / sc.sections);
      // Element 14 is the nearest block, filled from its near end.
      fill.style.left = '0';
      fill.style.width = share * 100 + '%';
    }
    for (let b = 0; b < 5; b++) {
      const [idx, fill] = sectionFills[b];
      const v = p(idx, f);
      const from = v > sc.sections ? clamp01((v - sc.sections) / sc.sections) : 0;
      const to = v > sc.sections ? 1 : clamp01(v / sc.sections);
      fill.style.left = from * 100 + '%';
      fill.style.width = Math.max(0, to - from) * 100 + '%';
    }
    const markers = [31, 32, 33, 34].map((i) => p(i, f));
    markers.forEach((v, k) => {
      markerEls[k].style.display = v > 0 ? '' : 'none';
      markerEls[k].style.left = clamp01(v / sc.crossings) * 100 + '%';
    });
    const stop = p(28, f);
    const step = sc.stopDistance > 0 ? Math.trunc(1000 / sc.stopDistance) : 0;
    stopFill.style.width = clamp01((stop * step) / 1000) * 100 + '%';
    rawDist.textContent = 'target ' + [14, 15, 16, 17, 18].map((i) => p(i, f)).join(' ') +
      ' · sections ' + [60, 61, 62, 63, 64].map((i) => p(i, f)).join(' ') +
      ' · markers ' + markers.join(' ') + ' · stop ' + stop;
    for (const [idx, s] of soundEls) {
      const v = at(S['s' + idx], f);
      const state = soundState(idx, v);
      s.dataset.value = v;
      s.className = 'sound ' + state;
      s.title = 'sound ' + idx + ': ' + state;
    }
  }

  // ---- the lamp timeline ----

  const ROW = 13;
  const timelineRows = [];
  for (const [, list] of LAMP_GROUPS) for (const [idx, label, colour] of list) timelineRows.push({ key: 'p' + idx, label, colour, kind: 'lamp' });
  timelineRows.push({ key: 'imposed', label: 'imposed brake', colour: '#c62828', kind: 'imposed' });
  for (const [idx, label] of SOUNDS) timelineRows.push({ key: 's' + idx, label, colour: idx === 30 ? '#ef5350' : '#f0b400', kind: 'sound', idx });
  const canvas = $('timeline');

  function drawTimeline() {
    if (!ready) return;
    const u = speedChart;
    const r = dpr();
    const w = $('timeline-wrap').clientWidth;
    const h = timelineRows.length * ROW + 8;
    if (canvas.width !== Math.round(w * r) || canvas.height !== Math.round(h * r)) {
      canvas.width = Math.round(w * r);
      canvas.height = Math.round(h * r);
      canvas.style.height = h + 'px';
    }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(r, 0, 0, r, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const left = u.bbox.left / r;
    const plotW = u.bbox.width / r;
    const a = X();
    const { min, max } = u.scales.x;
    const xOf = (x) => left + ((x - min) / (max - min)) * plotW;
    ctx.font = '10.5px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    timelineRows.forEach((rowInfo, k) => {
      const y = 4 + k * ROW;
      if (k % 2 === 0) {
        ctx.fillStyle = '#f6f8fb';
        ctx.fillRect(left, y, plotW, ROW);
      }
      ctx.fillStyle = '#5d6878';
      ctx.textAlign = 'right';
      ctx.fillText(rowInfo.label, left - 6, y + ROW / 2);
      ctx.textAlign = 'left';
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, y, plotW, ROW);
      ctx.clip();
      ctx.fillStyle = rowInfo.colour;
      if (rowInfo.kind === 'imposed') {
        for (const [f, end] of imposedRuns) spanRect(ctx, xOf(a[f]), xOf(a[Math.min(end, N - 1)]), y);
      } else {
        const s = S[rowInfo.key];
        const first = Math.max(0, changeIndex(s, frameAt(min)));
        for (let i = first; i < s.f.length; i++) {
          const x0 = xOf(a[s.f[i]]);
          if (x0 > left + plotW) break;
          const x1 = xOf(a[i + 1 < s.f.length ? s.f[i + 1] : N - 1]);
          const v = s.v[i];
          const lit = rowInfo.kind === 'sound' ? (rowInfo.idx === 30 ? v === 0 : v === 1) : v !== 0;
          if (!lit) continue;
          if (rowInfo.kind === 'sound' && rowInfo.idx !== 30) ctx.fillRect(x0 - 1, y + 2, 2.5, ROW - 4);
          else spanRect(ctx, x0, x1, y);
        }
      }
      ctx.restore();
    });
    const cx = xOf(a[frame]);
    if (cx >= left && cx <= left + plotW) {
      ctx.strokeStyle = '#1d2430';
      ctx.lineWidth = 1.5;
      ctx.beginPath();
      ctx.moveTo(cx, 2);
      ctx.lineTo(cx, h - 2);
      ctx.stroke();
    }
  }
  function spanRect(ctx, x0, x1, y) {
    ctx.fillRect(x0, y + 2, Math.max(x1 - x0, 1.5), ROW - 4);
  }

  // ---- the cursor's frame, scrubbing and playing ----

  function setFrame(f, from, force) {
    if (!ready) return;
    f = Math.max(0, Math.min(N - 1, f | 0));
    if (f === frame && !force) return;
    frame = f;
    showPanel(f);
    drawTimeline();
    if (from === undefined || from === null || from === 'play') {
      // Move the charts' cursor too when the frame came from elsewhere.
      cursorLock = true;
      const x = X()[f];
      for (const c of charts) {
        const left = c.valToPos(x, 'x');
        if (left >= 0 && left <= c.bbox.width / dpr()) c.setCursor({ left, top: 10 });
      }
      cursorLock = false;
    }
  }

  function timelineFrame(ev) {
    const rect = canvas.getBoundingClientRect();
    const u = speedChart;
    const left = u.bbox.left / dpr();
    const share = (ev.clientX - rect.left - left) / (u.bbox.width / dpr());
    const { min, max } = u.scales.x;
    return frameAt(min + Math.max(0, Math.min(1, share)) * (max - min));
  }
  let scrubbing = false;
  canvas.addEventListener('mousedown', (ev) => {
    scrubbing = true;
    setFrame(timelineFrame(ev));
  });
  window.addEventListener('mousemove', (ev) => {
    if (scrubbing) setFrame(timelineFrame(ev));
  });
  window.addEventListener('mouseup', () => (scrubbing = false));

  let playing = false;
  let playClock = 0;
  let playTime = 0;
  function play(on) {
    playing = on && N > 1;
    $('play').innerHTML = playing ? '&#10074;&#10074; pause' : '&#9654; play';
    if (!playing) return;
    if (frame >= N - 1) setFrame(0);
    playTime = T[frame];
    playClock = performance.now();
    requestAnimationFrame(tick);
  }
  function tick(now) {
    if (!playing) return;
    playTime += ((now - playClock) / 1000) * Number($('rate').value);
    playClock = now;
    let lo = frame;
    let hi = N - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (T[mid] < playTime) lo = mid + 1;
      else hi = mid;
    }
    setFrame(lo);
    // Keep the cursor in view, turning the page as it reaches the edge.
    const { min, max } = speedChart.scales.x;
    const x = X()[lo];
    if (x > max || x < min) zoomTo(x - (max - min) * 0.1, x + (max - min) * 0.9);
    if (lo >= N - 1) play(false);
    else requestAnimationFrame(tick);
  }
  $('play').addEventListener('click', () => play(!playing));
  document.addEventListener('keydown', (ev) => {
    if (ev.target.tagName === 'SELECT') return;
    if (ev.key === 'ArrowRight') setFrame(frame + (ev.shiftKey ? 60 : 1));
    else if (ev.key === 'ArrowLeft') setFrame(frame - (ev.shiftKey ? 60 : 1));
    else if (ev.key === ' ') play(!playing);
    else return;
    ev.preventDefault();
  });

  // ---- zoom, pan, reset and hover ----

  for (const c of charts) {
    c.over.addEventListener('wheel', (ev) => {
      ev.preventDefault();
      const { min, max } = c.scales.x;
      const span = max - min;
      if (ev.shiftKey || Math.abs(ev.deltaX) > Math.abs(ev.deltaY)) {
        const d = ((ev.shiftKey ? ev.deltaY : ev.deltaX) / c.over.clientWidth) * span;
        zoomTo(min + d, max + d);
        return;
      }
      const at = c.posToVal(ev.offsetX, 'x');
      const k = ev.deltaY > 0 ? 1.25 : 0.8;
      zoomTo(at - (at - min) * k, at + (max - at) * k);
    }, { passive: false });
    c.over.addEventListener('dblclick', () => zoomTo(...fullRange()));
  }
  $('reset-zoom').addEventListener('click', () => zoomTo(...fullRange()));
  $('x-time').addEventListener('click', () => setXMode('time'));
  $('x-position').addEventListener('click', () => setXMode('position'));

  const tip = $('tip');
  speedChart.over.addEventListener('mousemove', (ev) => {
    const u = speedChart;
    const r = dpr();
    let best = null;
    let bestD = 6;
    for (const o of routeObjects) {
      const d = Math.abs(u.valToPos(o.x, 'x') - ev.offsetX);
      if (d < bestD) {
        best = o;
        bestD = d;
      }
    }
    let html = best ? best.html : '';
    if (!best) {
      const x = u.posToVal(ev.offsetX, 'x');
      for (const iv of D.interventions) {
        const [a, b] = interventionSpan(iv);
        const slack = (2 * r * (u.scales.x.max - u.scales.x.min)) / u.bbox.width;
        if (x >= a - slack && x <= b + slack) {
          html = '<b>intervention</b> from ' + fmt(iv.time, 2) + ' s (' + fmt(iv.position, 1) + ' m, ' +
            fmt(iv.speed, 1) + ' km/h) to ' + fmt(iv.endTime + D.framePeriod, 2) + ' s<br>' + esc(interventionText(iv));
          break;
        }
      }
    }
    if (!html) {
      tip.hidden = true;
      return;
    }
    tip.innerHTML = html;
    tip.hidden = false;
    const w = tip.offsetWidth;
    tip.style.left = Math.min(ev.clientX + 14, window.innerWidth - w - 8) + 'px';
    tip.style.top = ev.clientY + 16 + 'px';
  });
  speedChart.over.addEventListener('mouseleave', () => (tip.hidden = true));

  // ---- the interventions table ----

  (function () {
    const box = $('interventions');
    if (!D.interventions.length) {
      box.appendChild(el('p', 'muted', 'The protection never replaced the driver\u2019s notches.'));
      return;
    }
    const table = el('table');
    const head = el('tr');
    for (const h of ['#', 'from', 'until', 'at', 'what', '']) head.appendChild(el('th', '', h));
    table.appendChild(head);
    D.interventions.forEach((iv, k) => {
      const tr = el('tr', 'pick');
      tr.title = 'show this intervention';
      for (const c of [String(k + 1), fmt(iv.time, 2) + ' s · ' + fmt(iv.position, 1) + ' m',
        fmt(iv.endTime + D.framePeriod, 2) + ' s · ' + fmt(iv.endPosition, 1) + ' m',
        fmt(iv.speed, 1) + ' km/h', interventionText(iv), '→']) tr.appendChild(el('td', '', c));
      tr.addEventListener('click', () => {
        const [a, b] = interventionSpan(iv);
        const pad = Math.max((b - a) * 0.6, xMode === 'time' ? 10 : 150);
        zoomTo(a - pad, b + pad);
        setFrame(frameAt(a));
        $('charts').scrollIntoView({ behavior: 'smooth', block: 'start' });
      });
      table.appendChild(tr);
    });
    box.appendChild(table);
  })();

  // ---- start ----

  buildLimitSteps();
  buildImposed();
  routeObjects = objects();
  $('x-position').classList.add('on');
  window.addEventListener('resize', () => {
    for (const c of charts) c.setSize({ width: width(), height: c.height });
    drawTimeline();
  });
  ready = true;
  speedChart.redraw();
  setFrame(0, null, true);

  // For tests and for the curious: where a value of the axis lies on the
  // page, and which frame the panel shows.
  window.cabguardReport = {
    frames: N,
    get frame() { return frame; },
    get axis() { return xMode; },
    setAxis: setXMode,
    pageX(x) {
      const r = speedChart.over.getBoundingClientRect();
      return r.left + speedChart.valToPos(x, 'x');
    },
    // How many points of the braking curve the last drawing of the speed
    // chart drew.
    get curvePoints() { return curvePoints; },
    curveAt(f) { return BC ? BC[f] : null; },
    speedAxis() {
      return { min: speedChart.scales.y.min, max: speedChart.scales.y.max };
    },
    plotBox() {
      const r = speedChart.over.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    },
  };
})();
