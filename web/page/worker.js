// md2d's simulation for the page, off the page's thread: the WebAssembly core (md2d-core.js)
// steps the run here in slices of about 25 ms, and between slices this worker answers the
// page's messages, so STOP acts within a slice and the page never waits on a cycle.
//
// Page → worker, { type, ... }:
//   initialize { inputs: {particles, density, dt, vmax}, sweep }  a new run from the texts
//   run, stop                                                     step cycles, or not
//   sweep { on }                                                  the P-T sweep on or off
//   save                                                          → saved { text }
//   open { file }                                                 a run file picked (a File)
//   load { text, fileName }                                       a run file's text
//   table { name }                                                → table { name, text }
// Worker → page:
//   ready { version, tableNames, quantities }  the core is compiled; quantities: the catalogue
//   frame { positions, energyChart, outputs, inputs, cyclesRun, particleCount, boxLength,
//           sweep }                       at most about 30 a second (positions transferred)
//   details { summary, records, sweep, speeds, rdf }   about once a second while running;
//           records: [T, P] of the P-T record (P the wall flux), sweep: the swept runs'
//           physical records {temperature, temperatureError, pressure, pressureError},
//           diffusion: D(t) by time scale {time, d, error}
//   state { hasRun, running, sweep }      after every change of these
//   changed { how, fileName? }            a run was set up ('initialize') or opened ('load')
//   status { level: 'fault' | 'error' | 'info', message }  for the page's status line (a
//                                         fault's message as the module gives it: the page
//                                         adds the program's closing full stop)
/* global createMd2d */
'use strict';

importScripts('md2d-core.js');

const sliceMs = 25;          // stepping between two looks at the message queue
const frameIntervalMs = 33;  // about 30 frames a second
const detailsIntervalMs = 1000;

let md = null;
let run = null;
let running = false;
let sweep = false;
let lastFrame = 0;
let lastDetails = 0;

// A zero-delay turn of the event loop (setTimeout(0) is clamped to 4 ms once nested).
const channel = new MessageChannel();
channel.port1.onmessage = slice;
const nextSlice = () => channel.port2.postMessage(null);

function post(message, transfer = []) {
  self.postMessage(message, transfer);
}

function status(level, message) {
  post({ type: 'status', level, message });
}

function postState() {
  post({ type: 'state', hasRun: run !== null, running, sweep });
}

function postFrame() {
  lastFrame = performance.now();
  const positions = run.positions;
  const energyChart = run.energyChart;
  post({
    type: 'frame',
    positions,
    energyChart,
    outputs: run.outputs,
    inputs: run.inputs,
    cyclesRun: run.cyclesRun,
    particleCount: run.particleCount,
    boxLength: run.boxLength,
    sweep: run.sweep,
  }, [positions.buffer, energyChart.buffer]);
}

// A table's CSV as columns of numbers; an empty field (undefined) becomes NaN.
function columns(name) {
  const lines = run.table(name).trim().split('\n');
  const header = lines[0].split(',');
  const result = Object.fromEntries(header.map((column) => [column, []]));
  for (const line of lines.slice(1)) {
    const fields = line.split(',');
    header.forEach((column, i) => {
      result[column].push(fields[i] === '' || fields[i] === undefined ? NaN : Number(fields[i]));
    });
  }
  return result;
}

function postDetails() {
  lastDetails = performance.now();
  const records = columns('records');
  // Slots never filled hold T = P = 0.
  const pt = [];
  records.slot.forEach((_, i) => {
    const t = records.temperature[i];
    const p = records.pressure[i];
    if (t !== 0 || p !== 0)
      pt.push([t, p]);
  });
  // The same swept runs measured physically: the virial pressure and the temperature, each
  // with its standard error (NaN: none yet).
  const physical = columns('sweep');
  const sweepRows = physical.slot.map((_, i) => ({
    temperature: physical.temperature[i],
    temperatureError: physical.temperature_error[i],
    pressure: physical.pressure[i],
    pressureError: physical.pressure_error[i],
  }));
  const speeds = columns('speeds');
  const rdf = columns('rdf');
  const diffusion = columns('diffusion');
  post({
    type: 'details',
    summary: run.summary(),
    records: pt,
    sweep: sweepRows,
    speeds: { speed: speeds.speed, density: speeds.density, maxwellBoltzmann: speeds.maxwell_boltzmann },
    rdf: { r: rdf.r, g: rdf.g },
    diffusion: { time: diffusion.time, d: diffusion.diffusion, error: diffusion.diffusion_error },
  });
}

function postEverything() {
  postFrame();
  postDetails();
  postState();
}

function isFault(error) {
  return md !== null && error instanceof md.Fault;
}

function slice() {
  if (!running || run === null)
    return;
  const start = performance.now();
  try {
    // One cycle at a time: a cycle of 500 discs takes about 1.5 ms, 100 discs far less.
    do
      run.cycles(1);
    while (performance.now() - start < sliceMs);
  } catch (error) {
    running = false;
    postEverything();
    status(isFault(error) ? 'fault' : 'error', error.message);
    return;
  }
  const now = performance.now();
  if (now - lastFrame >= frameIntervalMs)
    postFrame();
  if (now - lastDetails >= detailsIntervalMs)
    postDetails();
  nextSlice();
}

function replaceRun(next) {
  running = false;
  if (run !== null)
    run.dispose();
  run = next;
  sweep = run.sweep;
}

const handlers = {
  initialize({ inputs, sweep: sweepOn }) {
    let next;
    try {
      next = md.Run.setUp(inputs.particles, inputs.density, inputs.dt, inputs.vmax);
    } catch (error) {
      // The run on screen stays as it was; only its stepping stops.
      if (running) {
        running = false;
        postFrame();
        postState();
      }
      status(isFault(error) ? 'fault' : 'error', error.message);
      return;
    }
    next.sweep = Boolean(sweepOn);
    replaceRun(next);
    postEverything();
    post({ type: 'changed', how: 'initialize' });
  },

  run() {
    if (run === null || running)
      return;
    running = true;
    postState();
    nextSlice();
  },

  stop() {
    if (!running)
      return;
    running = false;
    if (run !== null)
      postEverything();
  },

  sweep({ on }) {
    sweep = Boolean(on);
    if (run !== null)
      run.sweep = sweep;
    postState();
  },

  save() {
    if (run === null)
      return;
    post({ type: 'saved', text: run.runFileText() });
  },

  // A run file picked in the page: refused by its size before it is read whole, so that a
  // huge file never reaches the simulation's memory.
  async open({ file }) {
    const oversized = md.oversizedRunFile(file.name, file.size);
    if (oversized !== null) {
      status('error', oversized);
      return;
    }
    let text;
    try {
      text = await file.text();
    } catch (error) {
      status('error', `run file '${file.name}': cannot read it: ${error.message}`);
      return;
    }
    handlers.load({ text, fileName: file.name });
  },

  load({ text, fileName }) {
    let next;
    try {
      next = md.Run.load(text, fileName);
    } catch (error) {
      status('error', error.message);
      return;
    }
    replaceRun(next);
    postEverything();
    post({ type: 'changed', how: 'load', fileName });
  },

  table({ name }) {
    if (run === null)
      return;
    try {
      post({ type: 'table', name, text: run.table(name) });
    } catch (error) {
      status('error', error.message);
    }
  },
};

// Messages that arrive while the core is compiling wait for it, in order.
const ready = createMd2d().then((module) => {
  md = module;
  post({ type: 'ready', version: md.version(), tableNames: md.tableNames(),
         quantities: md.quantities() });
}, (error) => {
  status('error', `The simulation could not be loaded: ${error.message}`);
  throw error;
});

self.onmessage = async (event) => {
  const message = event.data;
  const handler = handlers[message && message.type];
  if (handler === undefined) {
    status('error', `worker: unknown message ${JSON.stringify(message && message.type)}`);
    return;
  }
  await ready;
  try {
    await handler(message);
  } catch (error) {
    // An error in the page's own code, not the model's: say so rather than die silently.
    running = false;
    status('error', `worker: ${error.message}`);
    if (run !== null)
      postState();
  }
};
