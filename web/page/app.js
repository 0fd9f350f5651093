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

  makeChart('chart-pt', {
    scales: { x: { time: false } },
    axes: [axis('temperature T (energy)'), axis('pressure P (energy/length²)')],
    series: [{}, {
      label: 'P',
      stroke: '#b45309',
      fill: '#b45309',
      paths: () => null,
      points: { show: true, size: 7, stroke: '#b45309', fill: '#f59e0b' },
    }],
  }, [[], []]);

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

function finiteCount(values) {
  return values.filter((v) => Number.isFinite(v) && v !== 0).length;
}

function updateDetailCharts(details) {
  const pt = [...details.records].sort((a, b) => a[0] - b[0]);
  charts['chart-pt'].chart.setData([pt.map((r) => r[0]), pt.map((r) => r[1])]);
  $('note-pt').textContent = pt.length === 0
    ? 'No P-T records yet: switch Sweep on and RUN.'
    : `${pt.length} swept run${pt.length === 1 ? '' : 's'}: the mean T and P of each.`;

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
