// md2d's simulation for the page, off the page's thread: the WebAssembly core (md2d-core.js)
// steps the run here in slices of about 25 ms, and between slices this worker answers the
// page's messages, so STOP acts within a slice and the page never waits on a cycle.
//
// Page → worker, { type, ... }:
//   initialize { inputs: {particles, density, dt, vmax}, sweep, start, warmup, runTo }
//                                       a new run from the texts, on the start ('random' or
//                                       'lattice'), the warm-up (null: the automatic one);
//                                       runTo: then run to that cycle (null: do not run)
//   run, stop                                                     step cycles, or not
//   step                                one cycle, then stopped
//   speed { cyclesPerFrame }            cycles between two frames; 0: as fast as it goes
//   reverse, scale { factor }           every velocity negated, or times the factor, now
//   tag { particle }                    the particle (1..N) whose trail is kept
//   sweep { on }                                                  the P-T sweep on or off
//   save                                                          → saved { text }
//   open { file }                                                 a run file picked (a File)
//   load { text, fileName }                                       a run file's text
//   table { name }                                                → table { name, text }
//   link                                → link { setup, cyclesRun, changed } (see below)
// Worker → page:
//   ready { version, tableNames, quantities }  the core is compiled; quantities: the catalogue
//   frame { positions, velocities, trail, tagged, energyChart, outputs, inputs, cyclesRun,
//           particleCount, boxLength, sweep, start }   at most about 30 a second (arrays
//           transferred); trail: the tagged particle's latest unwrapped positions x0, y0, ...
//   details { summary, records, sweep, speeds, rdf, tables }   about once a second while
//           running; tables: the charts' other tables by name, as columns of numbers;
//           records: [T, P] of the P-T record (P the wall flux), sweep: the swept runs'
//           physical records {temperature, temperatureError, pressure, pressureError},
//           diffusion: D(t) by time scale {time, d, error}
//   state { hasRun, running, sweep, cyclesPerFrame, target }   after every change of these
//   reached { cycles }                    a run to a cycle (runTo) got there and stopped
//   link { setup, cyclesRun, changed }    the set-up of the run shown ({inputs, start,
//                                         sweep, warmup}; null for an opened run) and whether
//                                         a hand changed it since (sweep, Reverse, scale)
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
const trailLength = 400;     // cycles of the tagged particle's path kept

// The tables the charts draw besides the ones of postDetails; 'reversal' once the core has it.
const chartTables = ['htheorem', 'velocities', 'msd', 'reversal'];

let md = null;
let run = null;
let running = false;
let sweep = false;
let lastFrame = 0;
let lastDetails = 0;
let cyclesPerFrame = 0;  // 0: as many as a slice holds
let target = null;       // the cycle a run to a cycle stops at
// How the run shown was set up, for a link that sets it up again; null for an opened run.
let setup = null;
let changedByHand = false;

// The tagged particle's path, unwrapped: each cycle's displacement is the minimum image of
// the change of its wrapped position (a disc crosses far less than half the box in a cycle),
// added to the last unwrapped position.
const trail = { particle: 1, x: [], y: [], lastX: NaN, lastY: NaN };

// A zero-delay turn of the event loop (setTimeout(0) is clamped to 4 ms once nested).
const channel = new MessageChannel();
let sliceQueued = false;
let sliceTimer = null;
function nextSlice(delay = 0) {
  if (sliceQueued || sliceTimer !== null)
    return;
  if (delay > 0) {
    sliceTimer = setTimeout(() => { sliceTimer = null; slice(); }, delay);
  } else {
    sliceQueued = true;
    channel.port2.postMessage(null);
  }
}
channel.port1.onmessage = () => { sliceQueued = false; slice(); };

function post(message, transfer = []) {
  self.postMessage(message, transfer);
}

function status(level, message) {
  post({ type: 'status', level, message });
}

function postState() {
  post({ type: 'state', hasRun: run !== null, running, sweep, cyclesPerFrame, target });
}

function restartTrail() {
  trail.x = [];
  trail.y = [];
  trail.lastX = NaN;
  trail.lastY = NaN;
  if (run !== null && trail.particle > run.particleCount)
    trail.particle = 1;
  followTrail();
}

// The tagged particle's position after a cycle (or at the set-up) onto its path.
function followTrail() {
  if (run === null || run.particleCount === 0)
    return;
  const [x, y] = run.position(trail.particle);
  const L = run.boxLength;
  if (Number.isNaN(trail.lastX)) {
    trail.x.push(x);
    trail.y.push(y);
  } else {
    let dx = x - trail.lastX;
    let dy = y - trail.lastY;
    dx -= L * Math.round(dx / L);
    dy -= L * Math.round(dy / L);
    trail.x.push(trail.x.at(-1) + dx);
    trail.y.push(trail.y.at(-1) + dy);
    if (trail.x.length > trailLength) {
      trail.x.shift();
      trail.y.shift();
    }
  }
  trail.lastX = x;
  trail.lastY = y;
}

function postFrame() {
  lastFrame = performance.now();
  const positions = run.positions;
  const velocities = run.velocities;
  const energyChart = run.energyChart;
  const path = new Float64Array(2 * trail.x.length);
  trail.x.forEach((x, i) => {
    path[2 * i] = x;
    path[2 * i + 1] = trail.y[i];
  });
  post({
    type: 'frame',
    positions,
    velocities,
    trail: path,
    tagged: trail.particle,
    energyChart,
    outputs: run.outputs,
    inputs: run.inputs,
    cyclesRun: run.cyclesRun,
    particleCount: run.particleCount,
    boxLength: run.boxLength,
    sweep: run.sweep,
    start: run.start,
  }, [positions.buffer, velocities.buffer, energyChart.buffer, path.buffer]);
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
  const names = md.tableNames();
  const tables = Object.fromEntries(chartTables.filter((name) => names.includes(name))
    .map((name) => [name, columns(name)]));
  // The pressures theory expects at each swept run's temperature, for the same N and box.
  const references = physical.temperature.map((t) => md.referencePressures(run.particleCount, run.boxLength, t));
  tables.sweep = {
    ...physical,
    ideal_gas: references.map((r) => r.idealGas),
    low_density: references.map((r) => r.lowDensity),
    hard_discs: references.map((r) => r.hardDiscs),
  };
  tables.speeds = speeds;
  tables.rdf = rdf;
  tables.diffusion = diffusion;
  post({
    type: 'details',
    summary: run.summary(),
    records: pt,
    sweep: sweepRows,
    speeds: { speed: speeds.speed, density: speeds.density, maxwellBoltzmann: speeds.maxwell_boltzmann },
    rdf: { r: rdf.r, g: rdf.g },
    diffusion: { time: diffusion.time, d: diffusion.diffusion, error: diffusion.diffusion_error },
    tables,
    particleCount: run.particleCount,
    boxLength: run.boxLength,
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

// One cycle, its trail point, and whether a run to a cycle is there.
function stepOne() {
  run.cycles(1);
  followTrail();
  return target !== null && run.cyclesRun >= target;
}

function stopAtFault(error) {
  running = false;
  target = null;
  postEverything();
  status(isFault(error) ? 'fault' : 'error', error.message);
}

function reachTarget() {
  const cycles = target;
  running = false;
  target = null;
  postEverything();
  post({ type: 'reached', cycles });
}

function slice() {
  if (!running || run === null)
    return;
  if (target !== null && run.cyclesRun >= target) {
    reachTarget();
    return;
  }
  const start = performance.now();
  let there = false;
  try {
    if (cyclesPerFrame > 0) {
      // A frame's cycles once a frame's time is over since the last: the speed a class can
      // follow, whatever the machine.
      const wait = frameIntervalMs - (start - lastFrame);
      if (wait > 1) {
        nextSlice(wait);
        return;
      }
      for (let k = 0; k < cyclesPerFrame && !there; k++)
        there = stepOne();
      postFrame();
    } else {
      // One cycle at a time: a cycle of 500 discs takes about 1.5 ms, 100 discs far less.
      do
        there = stepOne();
      while (!there && performance.now() - start < sliceMs);
    }
  } catch (error) {
    stopAtFault(error);
    return;
  }
  if (there) {
    reachTarget();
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
  target = null;
  if (run !== null)
    run.dispose();
  run = next;
  sweep = run.sweep;
  changedByHand = false;
  restartTrail();
}

function startRunning() {
  running = true;
  postState();
  nextSlice();
}

// A change by hand between cycles (Reverse, Heat, Cool): shown at once.
function intervene(change) {
  if (run === null)
    return;
  try {
    change();
  } catch (error) {
    stopAtFault(error);
    return;
  }
  changedByHand = true;
  postFrame();
  postDetails();
}

const handlers = {
  initialize({ inputs, sweep: sweepOn, start = 'random', warmup = null, runTo = null }) {
    let next;
    try {
      next = md.Run.setUp(inputs.particles, inputs.density, inputs.dt, inputs.vmax,
                          { warmup: warmup ?? -1, start });
    } catch (error) {
      // The run on screen stays as it was; only its stepping stops.
      if (running) {
        running = false;
        target = null;
        postFrame();
        postState();
      }
      status(isFault(error) ? 'fault' : 'error', error.message);
      return;
    }
    next.sweep = Boolean(sweepOn);
    replaceRun(next);
    setup = { inputs: { ...inputs }, start, sweep: Boolean(sweepOn), warmup };
    postEverything();
    post({ type: 'changed', how: 'initialize', runTo });
    if (runTo !== null && runTo > 0) {
      target = runTo;
      startRunning();
    }
  },

  run() {
    if (run === null || running)
      return;
    startRunning();
  },

  stop() {
    if (!running)
      return;
    running = false;
    target = null;
    if (run !== null)
      postEverything();
  },

  // One cycle of a stopped run: the cycle's frame and measurements at once.
  step() {
    if (run === null || running)
      return;
    try {
      stepOne();
    } catch (error) {
      stopAtFault(error);
      return;
    }
    postEverything();
  },

  speed({ cyclesPerFrame: n }) {
    cyclesPerFrame = Number.isInteger(n) && n > 0 ? n : 0;
    postState();
  },

  runTo({ cycles }) {
    if (run === null || !(cycles > run.cyclesRun))
      return;
    target = cycles;
    if (!running)
      startRunning();
    else
      postState();
  },

  reverse() {
    intervene(() => run.reverse());
  },

  scale({ factor }) {
    intervene(() => run.scale(factor));
  },

  tag({ particle }) {
    if (run === null || !(particle >= 1 && particle <= run.particleCount))
      return;
    trail.particle = particle;
    restartTrail();
    postFrame();
  },

  sweep({ on }) {
    sweep = Boolean(on);
    if (run !== null) {
      if (run.sweep !== sweep && run.cyclesRun > 0)
        changedByHand = true;
      run.sweep = sweep;
      if (setup !== null && run.cyclesRun === 0)
        setup.sweep = sweep;
    }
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
    setup = null;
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

  link() {
    if (run === null)
      return;
    post({ type: 'link', setup, cyclesRun: run.cyclesRun, changed: changedByHand });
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
    target = null;
    status('error', `worker: ${error.message}`);
    if (run !== null)
      postState();
  }
};
