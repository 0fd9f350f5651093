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
const startSelect = $('start');
const speedSelect = $('speed');
const stepButton = $('step');
const reverseButton = $('reverse');
const heatButton = $('heat');
const coolButton = $('cool');
const colourSwitch = $('colour-speed');
const trailSwitch = $('trail');
const copyLinkButton = $('copy-link');
const linkField = $('link');
const legendBox = $('speed-legend-box');
const legendCanvas = $('speed-legend');
const experimentSelect = $('experiment');
const experimentRunButton = $('experiment-run');

const state = { ready: false, hasRun: false, running: false, sweep: false, cyclesPerFrame: 0,
                target: null };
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
  stepButton.disabled = !state.hasRun || state.running;
  for (const button of [reverseButton, heatButton, coolButton, copyLinkButton])
    button.disabled = !state.hasRun;
  experimentSelect.disabled = !state.ready || experiments.length === 0;
  experimentRunButton.disabled = !state.hasRun || chosenExperiment() === null;
}

// INITIALIZE with the fields' texts, the start and the sweep; `warmup` null is the automatic
// one; `runTo`, a cycle to run to once set up.
function initializeRun({ warmup = null, runTo = null } = {}) {
  send({
    type: 'initialize',
    inputs: Object.fromEntries(Object.entries(fields).map(([name, input]) => [name, input.value])),
    sweep: sweepSwitch.checked,
    start: startSelect.value,
    warmup,
    runTo,
  });
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (!state.ready)
    return;
  initializeRun();
});

speedSelect.addEventListener('change', () => {
  send({ type: 'speed', cyclesPerFrame: Number(speedSelect.value) });
});
stepButton.addEventListener('click', () => send({ type: 'step' }));
reverseButton.addEventListener('click', () => {
  send({ type: 'reverse' });
  showStatus(`Reversed after cycle ${frame?.cyclesRun ?? 0}: every velocity turned round.`);
});
heatButton.addEventListener('click', () => {
  send({ type: 'scale', factor: 1.1 });
  showStatus(`Heated after cycle ${frame?.cyclesRun ?? 0}: every velocity times 1.1.`);
});
coolButton.addEventListener('click', () => {
  send({ type: 'scale', factor: 0.9 });
  showStatus(`Cooled after cycle ${frame?.cyclesRun ?? 0}: every velocity times 0.9.`);
});
colourSwitch.addEventListener('change', () => {
  legendBox.hidden = !colourSwitch.checked;
  legendScale = NaN;
  frameDrawn = false;
});
trailSwitch.addEventListener('change', () => { frameDrawn = false; });
copyLinkButton.addEventListener('click', () => send({ type: 'link' }));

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

// Colour by speed: a sequential scale from dark blue (at rest) to yellow (fast), its five
// stops interpolated in RGB; the same on the legend.
const speedStops = [[68, 1, 84], [59, 82, 139], [33, 145, 140], [94, 201, 98], [253, 231, 37]];
const speedShades = 32;
const shadeColours = Array.from({ length: speedShades }, (_, k) => {
  const u = (k / (speedShades - 1)) * (speedStops.length - 1);
  const i = Math.min(speedStops.length - 2, Math.floor(u));
  const f = u - i;
  const c = speedStops[i].map((v, j) => Math.round(v + f * (speedStops[i + 1][j] - v)));
  return `rgb(${c[0]}, ${c[1]}, ${c[2]})`;
});
const trailColour = '#0f172a';
let legendScale = NaN;  // the top of the legend's speed scale

// The legend's top: 3 sqrt(T), above 99 % of the speeds of the 2-D Maxwell-Boltzmann
// distribution (its tail beyond v is exp(-v²/2T)), rounded up to 1, 2 or 5 times a power of
// ten so that it stays put while T wanders.
function speedScaleFor(temperature) {
  const top = 3 * Math.sqrt(temperature);
  if (!(top > 0) || !Number.isFinite(top))
    return 1;
  const power = 10 ** Math.floor(Math.log10(top));
  return [1, 2, 5, 10].map((m) => m * power).find((v) => v >= top * (1 - 1e-12));
}

function frameTemperature() {
  const t = Number(frame?.outputs?.temperature);
  return Number.isFinite(t) ? t : NaN;
}

function drawLegend() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(legendCanvas.clientWidth * ratio);
  const height = Math.round(legendCanvas.clientHeight * ratio);
  if (width <= 0 || height <= 0)
    return;
  legendCanvas.width = width;
  legendCanvas.height = height;
  const context = legendCanvas.getContext('2d');
  context.clearRect(0, 0, width, height);
  const pad = 14 * ratio;
  const barHeight = Math.round(height * 0.45);
  const shadeWidth = (width - 2 * pad) / speedShades;
  shadeColours.forEach((colour, k) => {
    context.fillStyle = colour;
    context.fillRect(pad + k * shadeWidth, 0, Math.ceil(shadeWidth), barHeight);
  });
  context.fillStyle = '#475569';
  context.font = `${11 * ratio}px system-ui, sans-serif`;
  context.textAlign = 'center';
  context.textBaseline = 'top';
  for (const share of [0, 0.5, 1]) {
    const x = pad + share * (width - 2 * pad);
    context.fillRect(x - ratio / 2, barHeight, ratio, 3 * ratio);
    context.fillText(formatNumber(share * legendScale), x, barHeight + 4 * ratio);
  }
  legendCanvas.dataset.scale = String(legendScale);
}

// The tagged disc's path, unwrapped, drawn in the box: each segment where its start lies and,
// when it crosses a wall, again from the other side.
function drawTrail(context, scale, L) {
  const path = frame.trail;
  if (path.length < 4)
    return;
  const ratio = window.devicePixelRatio || 1;
  context.save();
  context.strokeStyle = trailColour;
  context.lineWidth = 1.5 * ratio;
  context.lineJoin = 'round';
  context.beginPath();
  for (let i = 0; i + 3 < path.length; i += 2) {
    const [x0, y0, x1, y1] = [path[i], path[i + 1], path[i + 2], path[i + 3]];
    const shifts = new Set();
    for (const [x, y] of [[x0, y0], [x1, y1]])
      shifts.add(`${Math.floor(x / L)},${Math.floor(y / L)}`);
    for (const shift of shifts) {
      const [sx, sy] = shift.split(',').map(Number);
      context.moveTo((x0 - sx * L) * scale, (y0 - sy * L) * scale);
      context.lineTo((x1 - sx * L) * scale, (y1 - sy * L) * scale);
    }
  }
  context.stroke();
  context.restore();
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
  const v = frame.velocities;
  const bySpeed = colourSwitch.checked;
  if (bySpeed) {
    const top = speedScaleFor(frameTemperature());
    if (top !== legendScale) {
      legendScale = top;
      drawLegend();
    }
  }
  // The discs in a path per colour: one for red, one per shade of speed.
  const paths = new Map();
  const pathFor = (colour) => {
    if (!paths.has(colour))
      paths.set(colour, new Path2D());
    return paths.get(colour);
  };
  for (let i = 0; i + 1 < p.length; i += 2) {
    let colour = '#d7263d';
    if (bySpeed) {
      const speed = Math.hypot(v[i], v[i + 1]);
      const shade = Math.min(speedShades - 1, Math.floor((speed / legendScale) * speedShades));
      colour = shadeColours[Math.max(0, shade)];
    }
    const path = pathFor(colour);
    const disc = (x, y) => {
      path.moveTo(x + radius, y);
      path.arc(x, y, radius, 0, 2 * Math.PI);
    };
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
  for (const [colour, path] of paths) {
    context.fillStyle = colour;
    context.fill(path);
  }
  if (trailSwitch.checked && frame.particleCount > 0) {
    drawTrail(context, scale, L);
    // The tagged disc ringed.
    const k = frame.tagged - 1;
    context.save();
    context.strokeStyle = trailColour;
    context.lineWidth = 2 * (window.devicePixelRatio || 1);
    context.beginPath();
    context.arc(p[2 * k] * scale, p[2 * k + 1] * scale, radius + context.lineWidth, 0, 2 * Math.PI);
    context.stroke();
    context.restore();
  }
}

// A click on the view tags the disc nearest to it for the trail.
canvas.addEventListener('click', (event) => {
  if (frame === null || frame.particleCount === 0)
    return;
  const rect = canvas.getBoundingClientRect();
  const L = frame.boxLength;
  const x = ((event.clientX - rect.left) / rect.width) * L;
  const y = ((event.clientY - rect.top) / rect.height) * L;
  let best = 0;
  let bestDistance = Infinity;
  for (let k = 0; k < frame.particleCount; k++) {
    let dx = frame.positions[2 * k] - x;
    let dy = frame.positions[2 * k + 1] - y;
    dx -= L * Math.round(dx / L);
    dy -= L * Math.round(dy / L);
    const d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  send({ type: 'tag', particle: best + 1 });
  if (!trailSwitch.checked) {
    trailSwitch.checked = true;
    frameDrawn = false;
  }
});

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

// Every chart follows its box's width.
const chartResize = new ResizeObserver(() => {
  for (const { chart, element } of Object.values(charts)) {
    const width = Math.max(200, element.clientWidth);
    const height = plotHeight(element);
    if (chart.width !== width || chart.height !== height)
      chart.setSize({ width, height });
  }
});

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
  chartResize.observe(element);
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

// ---- charts with their theory: the time reversal's and the experiments' ----

// Each chart a table (or the energy chart) draws, beside the theory the experiments compare it
// with: the axes, the measured series' look, the theory lines' names and, from what the
// worker last sent, the data [x, measured, theory...] (x in increasing order).
const measuredColour = '#d7263d';
const theoryColours = ['#0f766e', '#b45309', '#6d28d9'];
const summaryOf = (context, key) => summaryMean(context.summary, key);
const column = (context, table, name) => context.tables?.[table]?.[name] ?? [];
const orNull = (v) => (Number.isFinite(v) ? v : null);

function rowsOf(x, ...ys) {
  return x.map((value, i) => [value, ...ys.map((y) => y[i])]);
}
function transpose(rows, width) {
  return Array.from({ length: width }, (_, k) => rows.map((row) => orNull(row[k])));
}

const chartKinds = {
  htheorem: {
    title: 'Boltzmann’s H since the set-up',
    x: 'time t (time)', y: 'H', look: 'line',
    theories: ['equilibrium, −1 − ln(2πT)'],
    data(context) {
      // An isolated system in equilibrium: Gaussian velocity components of variance T = K/N.
      const T = context.temperature;
      const equilibrium = T > 0 ? -1 - Math.log(2 * Math.PI * T) : NaN;
      const x = column(context, 'htheorem', 'time');
      return transpose(rowsOf(x, column(context, 'htheorem', 'h'), x.map(() => equilibrium)), 3);
    },
  },
  speeds: {
    title: 'Speed distribution',
    x: 'speed |v| (length/time)', y: 'density', look: 'steps',
    theories: ['Maxwell–Boltzmann, (v/T)·exp(−v²/2T)'],
    data: (context) => transpose(rowsOf(column(context, 'speeds', 'speed'), column(context, 'speeds', 'density'),
                                        column(context, 'speeds', 'maxwell_boltzmann')), 3),
  },
  velocities: {
    title: 'Distribution of the velocity component vx',
    x: 'vx (length/time)', y: 'density', look: 'steps',
    theories: ['Gaussian, exp(−vx²/2T)/√(2πT)'],
    data: (context) => transpose(rowsOf(column(context, 'velocities', 'velocity'),
                                        column(context, 'velocities', 'density'),
                                        column(context, 'velocities', 'gaussian')), 3),
  },
  rdf: {
    title: 'Pair distribution g(r)',
    x: 'r (length)', y: 'g(r)', look: 'line',
    theories: ['hard discs’ contact value (Z − 1)/2η', 'no correlation, g = 1'],
    theoryPoints: [true, false],
    data(context) {
      // g(3+) of hard discs from their equation of state, Z = 1 + 2η g(3+).
      const z = summaryOf(context, 'compressibility_hard_disc');
      const eta = summaryOf(context, 'packing_fraction');
      const contact = eta > 0 ? (z - 1) / (2 * eta) : NaN;
      const r = column(context, 'rdf', 'r');
      const first = r.findIndex((value) => value >= 3);
      return transpose(rowsOf(r, column(context, 'rdf', 'g'), r.map((_, i) => (i === first ? contact : NaN)),
                              r.map((value) => (value >= 3 ? 1 : NaN))), 4);
    },
  },
  msd: {
    title: 'Mean-square displacement',
    x: 'time t (time)', y: 'msd (length²)', look: 'points', logX: true, logY: true,
    theories: ['ballistic, 2T t²', 'diffusive, 4 D t with Enskog’s D'],
    data(context) {
      const T = summaryOf(context, 'temperature');
      const D = summaryOf(context, 'diffusion_enskog');
      const rows = rowsOf(column(context, 'msd', 'time'), column(context, 'msd', 'msd'))
        .filter(([t, m]) => t > 0 && m > 0)
        .map(([t, m]) => [t, m, 2 * T * t * t, 4 * D * t]);
      return transpose(rows, 4);
    },
  },
  diffusion: {
    title: 'Self-diffusion D(t)',
    x: 'time t (time)', y: 'D (length²/time)', look: 'points', logX: true,
    theories: ['Enskog’s D of hard discs'],
    data(context) {
      const D = summaryOf(context, 'diffusion_enskog');
      const rows = rowsOf(column(context, 'diffusion', 'time'), column(context, 'diffusion', 'diffusion'))
        .filter(([t, d]) => t > 0 && Number.isFinite(d)).map(([t, d]) => [t, d, D]);
      return transpose(rows, 3);
    },
  },
  sweep: {
    title: 'Equation of state along the sweep',
    x: 'temperature T (energy)', y: 'virial pressure (energy/length²)', look: 'points',
    theories: ['low density, 1 + B₂n + B₃n²', 'hard discs', 'ideal gas'],
    data(context) {
      const name = (c) => column(context, 'sweep', c);
      const rows = rowsOf(name('temperature'), name('pressure'), name('low_density'), name('hard_discs'),
                          name('ideal_gas')).filter(([t]) => Number.isFinite(t));
      rows.sort((a, b) => a[0] - b[0]);
      return transpose(rows, 5);
    },
  },
  reversal: {
    title: 'Time reversal',
    x: 'time since the reversal (time)', y: 'distance (length)', look: 'line',
    theories: ['no memory, √(8 D t) with Enskog’s D'],
    data(context) {
      // Had the reversal no effect, the discs would walk on at random: positions 2t apart in
      // time, each displacement of mean square 4 D t, differ by 8 D t in the mean square.
      const D = summaryOf(context, 'diffusion_enskog');
      const t = column(context, 'reversal', 'time');
      return transpose(rowsOf(t, column(context, 'reversal', 'distance'), t.map((value) => Math.sqrt(8 * D * value))), 3);
    },
  },
  energy: {
    title: 'Total Energy',
    x: 'point', y: 'energy', look: 'line',
    theories: ['conserved: its first value'],
    data(context) {
      const points = context.energyChart ?? [];
      const rows = [];
      for (let i = 0; i + 1 < points.length; i += 2) {
        if (points[i + 1] !== 0)
          rows.push([points[i], points[i + 1]]);
      }
      const first = rows.length > 0 ? rows[0][1] : NaN;
      return transpose(rows.map(([x, e]) => [x, e, first]), 3);
    },
  },
};

// What the charts are drawn from: the latest details and frame.
let chartContext = { tables: {}, summary: [], temperature: NaN, energyChart: null };

function theoryChart(id, kind) {
  const shape = chartKinds[kind];
  charts[id]?.chart.destroy();
  delete charts[id];
  const measured = {
    label: 'measured',
    stroke: measuredColour,
    width: 1.5,
  };
  if (shape.look === 'steps') {
    measured.fill = 'rgba(215, 38, 61, 0.18)';
    measured.paths = uPlot.paths.stepped({ align: 0 });
  } else if (shape.look === 'points') {
    measured.paths = () => null;
    measured.points = { show: true, size: 6, stroke: measuredColour, fill: '#fca5a5' };
  }
  const theory = shape.theories.map((label, k) => ({
    label,
    stroke: theoryColours[k],
    width: 2,
    dash: k === 0 ? undefined : [6, 4],
    // A value alone (the contact value) shows as a point.
    points: { show: shape.theoryPoints?.[k] ?? false, size: 8, stroke: theoryColours[k], fill: theoryColours[k] },
  }));
  const chart = makeChart(id, {
    scales: {
      x: shape.logX ? { time: false, distr: 3, log: 10 } : { time: false },
      y: shape.logY ? { distr: 3, log: 10 } : {},
    },
    axes: [axis(shape.x), smallAxis(shape.y)],
    series: [{}, measured, ...theory],
  }, [[], [], ...shape.theories.map(() => [])]);
  chart.kind = kind;
  return chart;
}

// The key above a chart: the measured series and each theory line in their colours.
function fillKey(element, kind) {
  const shape = chartKinds[kind];
  const entry = (colour, text, dashed) => {
    const key = document.createElement('span');
    key.className = 'key-line';
    key.style.background = dashed
      ? `repeating-linear-gradient(90deg, ${colour} 0 5px, transparent 5px 8px)` : colour;
    const words = document.createElement('span');
    words.textContent = ` ${text} `;
    return [key, words];
  };
  element.replaceChildren(...entry(measuredColour, 'measured', false),
                          ...shape.theories.flatMap((text, k) => entry(theoryColours[k], text, k > 0)));
}

function updateTheoryChart(id) {
  const entry = charts[id];
  if (entry === undefined)
    return 0;
  const data = chartKinds[entry.chart.kind].data(chartContext);
  entry.chart.setData(data);
  return data[1].filter((v) => v !== null).length;
}

function updateReversalChart() {
  const n = updateTheoryChart('chart-reversal');
  $('note-reversal').textContent = n === 0
    ? 'Press Reverse while the run goes: the distance of the discs from where they were as many cycles before the reversal.'
    : `${n} cycle${n === 1 ? '' : 's'} since the reversal: the root-mean-square distance of the unwrapped ` +
      'positions from those as many cycles before it.';
  $('chart-reversal').dataset.points = String(n);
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

  chartContext = { ...chartContext, tables: details.tables, summary: details.summary };
  updateReversalChart();
  updateExperimentChart();
}

// ---- experiments ----

// The experiments of lab/experiments.json: each sets up a run (the four texts as typed, the
// start, the sweep, the warm-up), runs it to its cycle count on request and draws its chart
// with the theory.
let experiments = [];
const chartNames = Object.keys(chartKinds);

// The entries that have what the page needs; the others are left out of the list.
function usableExperiment(e) {
  const s = e?.setup;
  return typeof e?.id === 'string' && typeof e.title === 'string' && s !== null && typeof s === 'object' &&
    ['particles', 'density', 'dt', 'vmax'].every((name) => typeof s[name] === 'string') &&
    ['random', 'lattice'].includes(s.start ?? 'random') &&
    (s.warmup === null || s.warmup === undefined || (Number.isInteger(s.warmup) && s.warmup >= 0)) &&
    Number.isInteger(s.cycles) && s.cycles >= 0 && chartNames.includes(e.chart);
}

async function loadExperiments() {
  const note = $('experiment-note');
  let list;
  try {
    const response = await fetch('lab/experiments.json');
    if (!response.ok)
      throw new Error(response.status === 404 ? 'this build has none' : `HTTP ${response.status}`);
    list = await response.json();
  } catch (error) {
    note.textContent = `No experiments: ${error.message}.`;
    return;
  }
  const all = Array.isArray(list?.experiments) ? list.experiments : [];
  experiments = list?.version === 1 ? all.filter(usableExperiment) : [];
  experimentSelect.replaceChildren(new Option('Choose an experiment…', ''),
                                   ...experiments.map((e) => new Option(e.title, e.id)));
  const left = all.length - experiments.length;
  note.textContent = all.length === 0 ? 'No experiments: this build’s list is empty.'
    : experiments.length === 0 ? 'No experiments: the list has none this page can run.'
    : `${experiments.length} experiment${experiments.length === 1 ? '' : 's'}: choose one to set up its run.` +
      (left > 0 ? ` (${left} left out: not in a form this page reads.)` : '');
  updateControls();
}

function chosenExperiment() {
  return experiments.find((e) => e.id === experimentSelect.value) ?? null;
}

function showExperiment(e) {
  $('experiment-body').hidden = e === null;
  if (e === null)
    return;
  $('experiment-title').textContent = e.title;
  $('experiment-do').textContent = e.do ?? '';
  $('experiment-look').textContent = e.look ?? '';
  $('experiment-question').textContent = e.question ?? '';
  $('experiment-chart-title').textContent = chartKinds[e.chart].title;
  $('experiment-theory').textContent = e.theory ? `Theory: ${e.theory}` : '';
  fillKey($('experiment-key'), e.chart);
  theoryChart('chart-experiment', e.chart);
  $('chart-experiment').dataset.kind = e.chart;
  experimentRunButton.textContent = `Run it to cycle ${e.setup.cycles}`;
  updateExperimentChart();
}

function updateExperimentChart() {
  const n = updateTheoryChart('chart-experiment');
  if (charts['chart-experiment'])
    $('chart-experiment').dataset.points = String(n);
}

// The fields, start and sweep as a set-up says; then INITIALIZE, and run to `runTo` if given.
function applySetUp(setup, runTo = null) {
  fields.particles.value = setup.particles;
  fields.density.value = setup.density;
  fields.dt.value = setup.dt;
  fields.vmax.value = setup.vmax;
  startSelect.value = setup.start ?? 'random';
  sweepSwitch.checked = Boolean(setup.sweep);
  state.sweep = sweepSwitch.checked;
  initializeRun({ warmup: setup.warmup ?? null, runTo });
}

experimentSelect.addEventListener('change', () => {
  const e = chosenExperiment();
  showExperiment(e);
  if (e !== null)
    applySetUp(e.setup);
  updateControls();
});

experimentRunButton.addEventListener('click', () => {
  const e = chosenExperiment();
  if (e === null)
    return;
  if (frame !== null && frame.cyclesRun >= e.setup.cycles)
    showStatus(`The run is at cycle ${frame.cyclesRun}, past ${e.setup.cycles}: choose the experiment again to set it up anew.`);
  else
    send({ type: 'runTo', cycles: e.setup.cycles });
});

// ---- links ----

// A run in the address: ?particles=…&density=…&dt=…&vmax=…&start=…&sweep=…&warmup=…&cycles=…
// Every key is optional (the texts default to the fields' start texts, the start to random,
// the sweep to off, the warm-up to the automatic one, the cycles to 0); other keys are
// ignored. A value that cannot be read is reported with the program's message and nothing is
// set up. The four texts are checked by the set-up itself, with the program's messages.
const linkKeys = ['particles', 'density', 'dt', 'vmax', 'start', 'sweep', 'warmup', 'cycles'];
const wholeNumber = /^[0-9]+$/;
const mostWarmup = 2 ** 31 - 1;  // the warm-up is a 32-bit count of cycles

function readLink(search) {
  const query = new URLSearchParams(search);
  if (!linkKeys.some((key) => query.has(key)))
    return null;
  const get = (key, fallback) => (query.has(key) ? query.get(key) : fallback);
  const setup = {
    particles: get('particles', fields.particles.defaultValue),
    density: get('density', fields.density.defaultValue),
    dt: get('dt', fields.dt.defaultValue),
    vmax: get('vmax', fields.vmax.defaultValue),
    start: get('start', 'random'),
    sweep: false,
    warmup: null,
  };
  if (!['random', 'lattice'].includes(setup.start))
    return { error: `start takes random or lattice, not '${setup.start}'` };
  const sweep = get('sweep', '0');
  if (sweep !== '0' && sweep !== '1')
    return { error: `sweep takes 0 or 1, not '${sweep}'` };
  setup.sweep = sweep === '1';
  if (query.has('warmup')) {
    const text = query.get('warmup');
    if (!wholeNumber.test(text) || Number(text) > mostWarmup)
      return { error: `warmup takes a whole number of cycles, 0 or more, not '${text}'` };
    setup.warmup = Number(text);
  }
  const cyclesText = get('cycles', '0');
  if (!wholeNumber.test(cyclesText) || !Number.isSafeInteger(Number(cyclesText)))
    return { error: `cycles takes a whole number of 0 or more, not '${cyclesText}'` };
  return { setup, cycles: Number(cyclesText) };
}

function linkFor({ setup, cyclesRun }) {
  const query = new URLSearchParams();
  query.set('particles', setup.inputs.particles);
  query.set('density', setup.inputs.density);
  query.set('dt', setup.inputs.dt);
  query.set('vmax', setup.inputs.vmax);
  query.set('start', setup.start);
  query.set('sweep', setup.sweep ? '1' : '0');
  if (setup.warmup !== null)
    query.set('warmup', String(setup.warmup));
  query.set('cycles', String(cyclesRun));
  return `${location.origin}${location.pathname}?${query}`;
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
  chartContext = { ...chartContext, temperature: frameTemperature(), energyChart: message.energyChart };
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
    loadExperiments();
    // A run in the address is set up and run at once.
    const link = readLink(location.search);
    if (link?.error !== undefined)
      showStatus(`The link: ${link.error}`, 'error');
    else if (link !== null)
      applySetUp(link.setup, link.cycles > 0 ? link.cycles : null);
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
      showStatus(state.target !== null ? `Running to cycle ${state.target}.` : 'Running.');
    else if (!state.running && wasRunning && frame !== null)
      showStatus(`Stopped after cycle ${frame.cyclesRun}.`);
  },
  changed({ how, fileName, runTo }) {
    // A new run: every field shows its texts, the charts start from its data.
    for (const [name, input] of Object.entries(fields))
      input.value = frame.inputs[name];
    lastVmaxText = frame.inputs.vmax;
    startSelect.value = frame.start;
    linkField.value = '';
    delete document.documentElement.dataset.reached;
    updateEnergyChart(frame.energyChart, true);
    showStatus(how === 'load'
      ? `Opened ${fileName}: press RUN to go on.`
      : runTo > 0 ? `A run of ${frame.particleCount} particles is set up: running to cycle ${runTo}.`
        : `A run of ${frame.particleCount} particles is set up: press RUN.`);
  },
  reached({ cycles }) {
    showStatus(`Ran to cycle ${cycles}.`);
    document.documentElement.dataset.reached = String(cycles);
  },
  link({ setup, cyclesRun, changed }) {
    if (setup === null) {
      linkField.value = '';
      showStatus('A run opened from a file has no link: Save run keeps it.');
      return;
    }
    const link = linkFor({ setup, cyclesRun });
    linkField.value = link;
    const note = changed ? ' It sets the run up as it began: the changes made by hand since are not in it.' : '';
    navigator.clipboard.writeText(link).then(
      () => showStatus(`The link to cycle ${cyclesRun} is copied.${note}`),
      () => showStatus(`The link to cycle ${cyclesRun} is in the field beside Copy link.${note}`));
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
theoryChart('chart-reversal', 'reversal');
fillKey($('key-reversal'), 'reversal');
updateControls();
requestAnimationFrame(animate);
