// md2d's page: the inputs, outputs, particle view, charts and measurements of a run that
// worker.js steps. This thread only draws and answers the user; see worker.js for the
// messages between the two.
/* global uPlot */

const $ = (id) => document.getElementById(id);

const fields = {
  particles: $('in-particles'),
  density: $('in-density'),
  dt: $('in-dt'),
  vmax: $('in-vmax'),
};
const outputs = {
  energy: $('out-energy'),
  volume: $('out-volume'),
  pressure: $('out-pressure'),
  temperature: $('out-temperature'),
};
const form = $('inputs');
const initializeButton = $('initialize');
const runButton = $('run');
const sweepSwitch = $('sweep');
const statusLine = $('status');
const canvas = $('particles');
const canvasEmpty = $('canvas-empty');
const runLine = $('run-line');
const saveButton = $('save');
const openInput = $('open');
const tableSelect = $('table-name');
const downloadTableButton = $('download-table');
const summaryBody = document.querySelector('#summary tbody');
const ptVirialSwitch = $('pt-virial');

const state = { ready: false, hasRun: false, running: false, sweep: false };
let frame = null;          // the latest frame from the worker
let frameDrawn = true;     // whether the canvas shows it
let lastVmaxText = null;   // the run's V-MAX text as last shown, to see the sweep change it

const worker = new Worker('worker.js');
const send = (message) => worker.postMessage(message);

// ---- status line ----

// A fault or a refused run file is shown as the program shows it: the core's message with a
// closing full stop (the module's messages have none).
function sentence(message) {
  return message.endsWith('.') ? message : `${message}.`;
}

function showStatus(message, level = 'info') {
  statusLine.textContent = level === 'info' ? message : sentence(message);
  statusLine.dataset.level = level;
}

// ---- buttons ----

function updateControls() {
  initializeButton.disabled = !state.ready;
  runButton.disabled = !state.hasRun;
  runButton.textContent = state.running ? 'STOP' : 'RUN';
  runButton.setAttribute('aria-pressed', String(state.running));
  runButton.classList.toggle('stop', state.running);
  sweepSwitch.checked = state.sweep;
  saveButton.disabled = !state.hasRun;
  tableSelect.disabled = !state.hasRun;
  downloadTableButton.disabled = !state.hasRun;
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (!state.ready)
    return;
  send({
    type: 'initialize',
    inputs: Object.fromEntries(Object.entries(fields).map(([name, input]) => [name, input.value])),
    sweep: sweepSwitch.checked,
  });
});

runButton.addEventListener('click', () => {
  send({ type: state.running ? 'stop' : 'run' });
});

sweepSwitch.addEventListener('change', () => {
  state.sweep = sweepSwitch.checked;
  send({ type: 'sweep', on: sweepSwitch.checked });
});

// ---- files ----

function download(text, fileName, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click's task is over.
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

saveButton.addEventListener('click', () => send({ type: 'save' }));

downloadTableButton.addEventListener('click', () => {
  send({ type: 'table', name: tableSelect.value });
});

openInput.addEventListener('change', () => {
  const file = openInput.files[0];
  openInput.value = '';  // the same file again must fire 'change' again
  if (file)
    send({ type: 'open', file });  // the worker reads it, after a look at its size
});

// ---- the particle view ----

function sizeCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const size = Math.round(canvas.clientWidth * ratio);
  if (size > 0 && (canvas.width !== size || canvas.height !== size)) {
    canvas.width = size;
    canvas.height = size;
    frameDrawn = false;
  }
}

function drawParticles() {
  const context = canvas.getContext('2d');
  const size = canvas.width;
  context.fillStyle = '#fbfcfe';
  context.fillRect(0, 0, size, size);
  if (frame === null)
    return;
  const L = frame.boxLength;
  const scale = size / L;
  // The hard core's diameter is 3 length units: discs to scale, but never thinner than a
  // pixel or so, so that a very dilute box still shows its particles.
  const radius = Math.max(1.5 * scale, 0.9 * (window.devicePixelRatio || 1));
  const p = frame.positions;
  context.fillStyle = '#d7263d';
  context.beginPath();
  const disc = (x, y) => {
    context.moveTo(x + radius, y);
    context.arc(x, y, radius, 0, 2 * Math.PI);
  };
  for (let i = 0; i + 1 < p.length; i += 2) {
    const x = p[i] * scale;
    const y = p[i + 1] * scale;
    disc(x, y);
    // The walls are periodic: a disc across one shows on the opposite side too.
    const nearLeft = x < radius;
    const nearRight = x > size - radius;
    const nearTop = y < radius;
    const nearBottom = y > size - radius;
    const dx = nearLeft ? size : nearRight ? -size : 0;
    const dy = nearTop ? size : nearBottom ? -size : 0;
    if (dx !== 0)
      disc(x + dx, y);
    if (dy !== 0)
      disc(x, y + dy);
    if (dx !== 0 && dy !== 0)
      disc(x + dx, y + dy);
  }
  context.fill();
}

function animate() {
  sizeCanvas();
  if (!frameDrawn) {
    drawParticles();
    frameDrawn = true;
  }
  requestAnimationFrame(animate);
}

// ---- charts ----

const axisStroke = '#475569';
const gridStroke = '#e2e8f0';
const axis = (label) => ({
  label,
  stroke: axisStroke,
  grid: { stroke: gridStroke, width: 1 },
  ticks: { stroke: gridStroke, width: 1 },
  font: '12px system-ui, sans-serif',
  labelFont: '12px system-ui, sans-serif',
  labelSize: 18,
});

// Error bars over the points of series `index`: errorsOf() gives, point by point, the
// standard errors of the values (y) and of the abscissae (x, or none); NaN or null draws no bar.
function errorBars(index, colour, errorsOf) {
  const draw = (u) => {
    const { y: yErrors, x: xErrors } = errorsOf();
    const xs = u.data[0];
    const ys = u.data[index];
    const scale = u.series[index].scale;
    const ratio = window.devicePixelRatio || 1;
    const cap = 3 * ratio;
    const ctx = u.ctx;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    ctx.strokeStyle = colour;
    ctx.lineWidth = ratio;
    ctx.beginPath();
    const xPosition = (x) => u.valToPos(x, 'x', true);
    // A logarithmic axis has no place for 0 or less: such a bar ends at the axis.
    const xClamped = (x) => (x > 0 || u.scales.x.distr !== 3 ? xPosition(x) : u.bbox.left);
    for (let i = 0; i < xs.length; i++) {
      const x = xs[i];
      const y = ys[i];
      if (y === null || y === undefined || !Number.isFinite(y))
        continue;
      const px = xPosition(x);
      const py = u.valToPos(y, scale, true);
      const dy = yErrors?.[i];
      if (Number.isFinite(dy) && dy > 0) {
        const low = u.valToPos(y - dy, scale, true);
        const high = u.valToPos(y + dy, scale, true);
        ctx.moveTo(px, low);
        ctx.lineTo(px, high);
        ctx.moveTo(px - cap, low);
        ctx.lineTo(px + cap, low);
        ctx.moveTo(px - cap, high);
        ctx.lineTo(px + cap, high);
      }
      const dx = xErrors?.[i];
      if (Number.isFinite(dx) && dx > 0) {
        const left = xClamped(x - dx);
        const right = xPosition(x + dx);
        ctx.moveTo(left, py);
        ctx.lineTo(right, py);
        ctx.moveTo(left, py - cap);
        ctx.lineTo(left, py + cap);
        ctx.moveTo(right, py - cap);
        ctx.lineTo(right, py + cap);
      }
    }
    ctx.stroke();
    ctx.restore();
  };
  return { hooks: { draw: [draw] } };
}

// The range of values with their error bars, padded as uPlot pads an axis; [null, null] when
// there are none.
function rangeWithErrors(values, errors) {
  let low = Infinity;
  let high = -Infinity;
  values.forEach((v, i) => {
    if (v === null || !Number.isFinite(v))
      return;
    const e = Number.isFinite(errors[i]) ? errors[i] : 0;
    low = Math.min(low, v - e);
    high = Math.max(high, v + e);
  });
  return low <= high ? uPlot.rangeNum(low, high, 0.1, true) : [null, null];
}

// Tick labels for an axis whose values may be small (a virial pressure of 3×10⁻⁴): every
// digit the ticks' step needs, where uPlot's own labels keep three decimals; the axis as wide
// as its longest label.
const smallValues = (u, splits) => splits.map((v) => (v === null ? '' : String(Number(v.toPrecision(10)))));
function fittedSize(u, values, axisIndex) {
  const ratio = window.devicePixelRatio || 1;
  const ctx = u.ctx;
  ctx.save();
  ctx.font = `${12 * ratio}px system-ui, sans-serif`;
  const widest = Math.max(0, ...(values ?? []).map((text) => ctx.measureText(text).width));
  ctx.restore();
  const axisOptions = u.axes[axisIndex];
  return Math.max(40, Math.ceil(widest / ratio) + (axisOptions.ticks?.size ?? 10) + (axisOptions.gap ?? 5) + 4);
}
const smallAxis = (label) => ({ ...axis(label), values: smallValues, size: fittedSize });

function plotHeight(element) {
  return Math.max(150, Math.min(220, Math.round(element.clientWidth * 0.55)));
}

const charts = {};

function makeChart(id, options, data) {
  const element = $(id);
  const chart = new uPlot({
    width: Math.max(200, element.clientWidth),
    height: plotHeight(element),
    legend: { show: options.legend ?? false },
    cursor: { drag: { x: false, y: false } },
    ...options,
  }, data, element);
  charts[id] = { chart, element };
  return chart;
}

function createCharts() {
  makeChart('chart-energy', {
    scales: { x: { time: false } },
    axes: [axis('point'), axis('energy')],
    series: [{}, { label: 'E', stroke: '#1d4ed8', width: 1.5, spanGaps: false }],
  }, [[], []]);

  makePtChart();

  makeChart('chart-speeds', {
    scales: { x: { time: false } },
    axes: [axis('speed |v| (length/time)'), axis('density')],
    series: [{ label: 'speed' }, {
      label: 'measured',
      stroke: '#d7263d',
      fill: 'rgba(215, 38, 61, 0.18)',
      paths: uPlot.paths.stepped({ align: 0 }),
    }, {
      label: 'Maxwell–Boltzmann',
      stroke: '#0f766e',
      width: 2,
    }],
  }, [[], [], []]);

  makeChart('chart-rdf', {
    scales: { x: { time: false } },
    axes: [axis('r (length)'), axis('g(r)')],
    series: [{}, { label: 'g', stroke: '#7c3aed', width: 1.5 }],
  }, [[], []]);

  makeChart('chart-diffusion', {
    scales: {
      // Wide enough for the window D is taken over, which a short run has not reached.
      x: { time: false, distr: 3, log: 10, range: (u, min, max) => diffusionTimeRange(min, max) },
      y: { range: () => diffusionRange() },
    },
    axes: [axis('time t (time)'), smallAxis(labelOf('diffusion', 'Self-diffusion D'))],
    series: [{}, {
      label: 'D',
      stroke: diffusionColour,
      fill: diffusionColour,
      paths: () => null,
      points: { show: true, size: 7, stroke: diffusionColour, fill: '#c4b5fd' },
    }, {
      label: 'Enskog',
      stroke: '#0f766e',
      width: 2,
      points: { show: false },
    }],
    plugins: [errorBars(1, diffusionColour, () => ({ y: diffusionPoints.errors })),
              { hooks: { draw: [markReportedTime] } }],
  }, [[], [], []]);

  const resize = new ResizeObserver(() => {
    for (const { chart, element } of Object.values(charts)) {
      const width = Math.max(200, element.clientWidth);
      const height = plotHeight(element);
      if (chart.width !== width || chart.height !== height)
        chart.setSize({ width, height });
    }
  });
  for (const { element } of Object.values(charts))
    resize.observe(element);
}

let lastEnergyUpdate = 0;
let lastEnergyKey = '';

function updateEnergyChart(points, force) {
  const now = performance.now();
  if (!force && now - lastEnergyUpdate < 250)
    return;
  // The chart is refilled only every 26th cycle: redraw only when it changed.
  const n = points.length;
  const key = n === 0 ? '' : `${n}:${points[1]}:${points[n - 1]}:${points[n >> 1]}`;
  if (!force && key === lastEnergyKey)
    return;
  lastEnergyUpdate = now;
  lastEnergyKey = key;
  const t = [];
  const e = [];
  for (let i = 0; i + 1 < n; i += 2) {
    t.push(points[i]);
    // Slots the program has not filled yet hold 0: gaps, not points.
    e.push(points[i + 1] === 0 ? null : points[i + 1]);
  }
  charts['chart-energy'].chart.setData([t, e]);
}

// ---- the P-T chart ----

// The sweep's record plots the displayed pressure, the wall flux, which runs about 20 times the
// virial pressure: the swept runs' virial pressures, shown on request, have an axis of their
// own on the right, with their standard errors as bars. The temperatures share the bottom axis.
const fluxColour = '#b45309';
const virialColour = '#1d4ed8';
let ptDetails = { records: [], sweep: [] };
let ptPoints = { data: [[], []], pressureErrors: [], temperatureErrors: [] };

// A quantity's label, and with its unit, as the catalogue words them (the page's own words
// until the catalogue has come).
const labelOf = (key, fallback) => catalogue.get(key)?.label ?? fallback;
function titleOf(key, fallback) {
  const q = catalogue.get(key);
  return q === undefined ? fallback : q.unit === '' ? q.label : `${q.label} (${q.unit})`;
}

// One x array for both series: the record's points and the physical ones, in order of T.
function ptSeries() {
  const points = ptDetails.records.map(([t, p]) => ({ t, flux: p }));
  if (ptVirialSwitch.checked) {
    for (const r of ptDetails.sweep) {
      if (Number.isFinite(r.temperature) && Number.isFinite(r.pressure))
        points.push({ t: r.temperature, virial: r.pressure, pe: r.pressureError, te: r.temperatureError });
    }
  }
  points.sort((a, b) => a.t - b.t);
  const data = [points.map((p) => p.t), points.map((p) => p.flux ?? null)];
  if (ptVirialSwitch.checked)
    data.push(points.map((p) => p.virial ?? null));
  return {
    data,
    pressureErrors: points.map((p) => p.pe ?? NaN),
    temperatureErrors: points.map((p) => p.te ?? NaN),
  };
}

function makePtChart() {
  charts['chart-pt']?.chart.destroy();
  const virial = ptVirialSwitch.checked;
  const points = (stroke, fill) => ({ show: true, size: 7, stroke, fill });
  const series = [{}, {
    label: labelOf('pressure_flux', 'Pressure, wall flux'),
    stroke: fluxColour,
    fill: fluxColour,
    paths: () => null,
    points: points(fluxColour, '#f59e0b'),
  }];
  const axes = [axis(titleOf('temperature', 'Temperature T (energy)')),
                smallAxis(labelOf('pressure_flux', 'Pressure, wall flux'))];
  const options = { scales: { x: { time: false } }, axes, series };
  if (virial) {
    series.push({
      label: labelOf('pressure', 'Pressure, virial'),
      scale: 'virial',
      stroke: virialColour,
      fill: virialColour,
      paths: () => null,
      points: points(virialColour, '#93c5fd'),
    });
    axes.push({
      ...smallAxis(labelOf('pressure', 'Pressure, virial')),
      scale: 'virial',
      side: 1,
      stroke: virialColour,
      grid: { show: false },
    });
    options.scales.virial = {
      range: () => rangeWithErrors(ptPoints.data[2] ?? [], ptPoints.pressureErrors),
    };
    options.plugins = [errorBars(2, virialColour, () => ({
      y: ptPoints.pressureErrors, x: ptPoints.temperatureErrors,
    }))];
  }
  ptPoints = ptSeries();
  makeChart('chart-pt', options, ptPoints.data);
}

function updatePtChart() {
  ptPoints = ptSeries();
  charts['chart-pt'].chart.setData(ptPoints.data);
  const n = ptDetails.records.length;
  $('note-pt').textContent = n === 0
    ? 'No P-T records yet: switch Sweep on and RUN.'
    : `${n} swept run${n === 1 ? '' : 's'}: the mean T and P of each` +
      (ptVirialSwitch.checked ? '; the virial P ± its standard error on the right axis.' : '.');
}

// The key's words from the catalogue: each pressure's label and unit.
function fillPtKey() {
  $('key-pt-flux').textContent = titleOf('pressure_flux', 'Pressure, wall flux');
  $('key-pt-virial').textContent = titleOf('pressure', 'Pressure, virial');
}

ptVirialSwitch.addEventListener('change', () => {
  makePtChart();
  updatePtChart();
});

// ---- D(t) ----

// The self-diffusion coefficient at each time scale, from the mean-square displacement's
// local slope, against Enskog's D (a line) and the time scale the summary reports D at (a
// dashed line); the time axis is logarithmic, so the two-dimensional long-time tail, D growing
// as log t, shows as a straight rise.
const diffusionColour = '#6d28d9';
let diffusionPoints = { data: [[], [], []], errors: [], reportedTime: NaN, enskog: NaN };

function diffusionRange() {
  const { data, errors, enskog } = diffusionPoints;
  const withEnskog = Number.isFinite(enskog) && data[1].length > 0 ? [...data[1], enskog] : data[1];
  return rangeWithErrors(withEnskog, errors);
}

function diffusionTimeRange(min, max) {
  const t = diffusionPoints.reportedTime;
  if (min === null || max === null)
    return [min, max];
  return uPlot.rangeLog(t > 0 ? Math.min(min, t) : min, t > 0 ? Math.max(max, t) : max, 10, true);
}

function markReportedTime(u) {
  const t = diffusionPoints.reportedTime;
  if (!(t > 0) || u.data[0].length === 0)
    return;
  const ratio = window.devicePixelRatio || 1;
  const x = u.valToPos(t, 'x', true);
  if (x < u.bbox.left || x > u.bbox.left + u.bbox.width)
    return;
  const ctx = u.ctx;
  ctx.save();
  ctx.strokeStyle = '#64748b';
  ctx.lineWidth = 1.5 * ratio;
  ctx.setLineDash([4 * ratio, 3 * ratio]);
  ctx.beginPath();
  ctx.moveTo(x, u.bbox.top);
  ctx.lineTo(x, u.bbox.top + u.bbox.height);
  ctx.stroke();
  ctx.restore();
}

function summaryMean(summary, key) {
  return summary.find((row) => row.quantity === key)?.mean ?? NaN;
}

function updateDiffusionChart(diffusion, summary) {
  // Only the time scales with a value: a logarithmic axis has no place for the others.
  const rows = diffusion.time.map((t, i) => ({ t, d: diffusion.d[i], e: diffusion.error[i] }))
    .filter((r) => r.t > 0 && Number.isFinite(r.d));
  const enskog = summaryMean(summary, 'diffusion_enskog');
  const reportedTime = summaryMean(summary, 'diffusion_time');
  diffusionPoints = {
    data: [rows.map((r) => r.t), rows.map((r) => r.d), rows.map(() => (Number.isFinite(enskog) ? enskog : null))],
    errors: rows.map((r) => r.e),
    reportedTime,
    enskog,
  };
  const chart = charts['chart-diffusion'].chart;
  chart.setData(diffusionPoints.data);
  $('note-diffusion').textContent = rows.length === 0
    ? 'Collected after the warm-up: RUN for a while.'
    : `D at ${rows.length} time scale${rows.length === 1 ? '' : 's'} t, from the mean-square ` +
      'displacement’s local slope from t/2 to t.';
  const reported = labelOf('diffusion_time', 'D taken over');
  $('key-reported').textContent = reportedTime > 0
    ? `${reported} t = ${formatNumber(reportedTime)}` : reported;
}

// The key's words from the catalogue.
function fillDiffusionKey() {
  const chart = charts['chart-diffusion'].chart;
  chart.axes[1].label = labelOf('diffusion', 'Self-diffusion D');
  chart.redraw(false, true);
  $('key-diffusion').textContent = titleOf('diffusion', 'Self-diffusion D');
  $('key-enskog').textContent = labelOf('diffusion_enskog', 'D of hard discs, Enskog');
}

function finiteCount(values) {
  return values.filter((v) => Number.isFinite(v) && v !== 0).length;
}

function updateDetailCharts(details) {
  ptDetails = { records: details.records, sweep: details.sweep };
  updatePtChart();

  const s = details.speeds;
  const nullable = (values) => values.map((v) => (Number.isFinite(v) ? v : null));
  charts['chart-speeds'].chart.setData([s.speed, nullable(s.density), nullable(s.maxwellBoltzmann)]);
  $('note-speeds').textContent = finiteCount(s.density) === 0
    ? 'Collected after the warm-up: RUN for a while.'
    : 'The density of the discs’ speeds after the warm-up, against (v/T)·exp(−v²/2T).';

  const g = details.rdf;
  charts['chart-rdf'].chart.setData([g.r, nullable(g.g)]);
  $('note-rdf').textContent = finiteCount(g.g) === 0
    ? 'Collected after the warm-up: RUN for a while.'
    : 'Pairs at distance r against an ideal gas; the hard core ends at r = 3.';

  updateDiffusionChart(details.diffusion, details.summary);
}

// ---- measurements ----

// What md2d measures, from the core's catalogue (the ready message): key -> { label, unit,
// shownUnit, scale, digits, description, show }. The units are the program's own (see Help).
const catalogue = new Map();

const superscripts = { '-': '⁻', 0: '⁰', 1: '¹', 2: '²', 3: '³', 4: '⁴', 5: '⁵', 6: '⁶', 7: '⁷', 8: '⁸', 9: '⁹' };

// A number for reading: `digits` significant digits, powers of ten as ×10⁻⁶; "—" undefined.
function formatNumber(value, digits = 4) {
  if (value === null || value === undefined || !Number.isFinite(value))
    return '—';
  if (value === 0)
    return '0';
  const magnitude = Math.abs(value);
  if (magnitude >= 1e5 || magnitude < 1e-3) {
    const [mantissa, exponent] = value.toExponential(digits - 1).split('e');
    const power = String(Number(exponent)).replace(/./g, (c) => superscripts[c]);
    return `${Number(mantissa)}×10${power}`;
  }
  return String(Number(value.toPrecision(digits)));
}

function summaryValue(row, quantity) {
  const scale = quantity?.scale ?? 1;
  const digits = quantity?.digits || 4;
  if (row.kind === 'average' && Number.isFinite(row.mean) && Number.isFinite(row.error))
    return `${formatNumber(row.mean * scale, digits)} ± ${formatNumber(row.error * scale, 2)}`;
  return formatNumber(row.mean * scale, digits);
}

// The help's list of the measurements, from the catalogue: what each is and its unit.
function fillQuantityHelp(quantities) {
  const list = $('help-quantities');
  list.replaceChildren(...quantities.flatMap((q) => {
    const term = document.createElement('dt');
    term.textContent = q.label;
    term.dataset.quantity = q.key;
    const text = document.createElement('dd');
    text.textContent = q.description;
    if (q.unit !== '') {
      const unit = document.createElement('span');
      unit.className = 'unit';
      unit.textContent = ` In ${q.unit}.`;
      text.append(unit);
    }
    return [term, text];
  }));
}

function updateSummary(summary) {
  const rows = summary.map((row) => {
    const quantity = catalogue.get(row.quantity);
    const label = quantity?.label ?? row.quantity;
    const unit = quantity?.shownUnit ?? '';
    const tr = document.createElement('tr');
    tr.dataset.quantity = row.quantity;
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = label;
    const value = document.createElement('td');
    value.className = 'number';
    value.textContent = summaryValue(row, quantity);
    if (unit !== '') {
      const unitText = document.createElement('span');
      unitText.className = 'unit';
      unitText.textContent = unit;
      value.append(unitText);
    }
    const statusCell = document.createElement('td');
    statusCell.textContent = row.status;
    statusCell.className = `status-word status-${row.status.replace(/\s+/g, '-')}`;
    tr.append(th, value, statusCell);
    return tr;
  });
  summaryBody.replaceChildren(...rows);
}

// ---- frames from the worker ----

// The output fields show the program's texts; before the first cycle they hold no number.
const numberText = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function showFrame(message) {
  frame = message;
  frameDrawn = false;
  for (const [name, output] of Object.entries(outputs)) {
    const text = message.outputs[name];
    output.value = numberText.test(text) ? text : '—';
  }
  // The sweep raises V-MAX run by run: the field follows the run.
  if (message.inputs.vmax !== lastVmaxText) {
    if (lastVmaxText !== null)
      fields.vmax.value = message.inputs.vmax;
    lastVmaxText = message.inputs.vmax;
  }
  canvasEmpty.hidden = true;
  runLine.textContent = `cycle ${message.cyclesRun} · N = ${message.particleCount} · ` +
                        `L = ${formatNumber(message.boxLength)} length units`;
  canvas.setAttribute('aria-label', `${message.particleCount} particles in a box of side ` +
                      `${formatNumber(message.boxLength)}, after ${message.cyclesRun} cycles`);
  canvas.dataset.cycles = String(message.cyclesRun);
  updateEnergyChart(message.energyChart, false);
}

const messages = {
  ready({ version, tableNames, quantities }) {
    state.ready = true;
    for (const q of quantities)
      catalogue.set(q.key, q);
    fillQuantityHelp(quantities);
    fillPtKey();
    fillDiffusionKey();
    makePtChart();
    tableSelect.replaceChildren(...tableNames.map((name) => new Option(name, name)));
    document.documentElement.dataset.version = version;
    showStatus(`md2d ${version} is ready: press INITIALIZE.`);
    updateControls();
  },
  frame: showFrame,
  details(message) {
    updateSummary(message.summary);
    updateDetailCharts(message);
  },
  state(message) {
    const wasRunning = state.running;
    Object.assign(state, message);
    updateControls();
    if (state.running && !wasRunning)
      showStatus('Running.');
    else if (!state.running && wasRunning && frame !== null)
      showStatus(`Stopped after cycle ${frame.cyclesRun}.`);
  },
  changed({ how, fileName }) {
    // A new run: every field shows its texts, the charts start from its data.
    for (const [name, input] of Object.entries(fields))
      input.value = frame.inputs[name];
    lastVmaxText = frame.inputs.vmax;
    updateEnergyChart(frame.energyChart, true);
    showStatus(how === 'load'
      ? `Opened ${fileName}: press RUN to go on.`
      : `A run of ${frame.particleCount} particles is set up: press RUN.`);
  },
  status({ level, message }) {
    showStatus(message, level);
  },
  saved({ text }) {
    download(text, 'md2d-run.md2d', 'application/json');
    showStatus('The run is saved as md2d-run.md2d.');
  },
  table({ name, text }) {
    download(text, `md2d-${name}.csv`, 'text/csv');
    showStatus(`The ${name} table is saved as md2d-${name}.csv.`);
  },
};

worker.addEventListener('message', (event) => {
  const handler = messages[event.data.type];
  if (handler)
    handler(event.data);
});
worker.addEventListener('error', (event) => {
  showStatus(`The simulation stopped working: ${event.message || 'its worker failed'}`, 'error');
  state.running = false;
  updateControls();
});

// uPlot is a classic deferred script and this module runs after it.
createCharts();
updateControls();
requestAnimationFrame(animate);
