// The run as JavaScript uses it, over the compiled RawRun: faults thrown as md2d.Fault
// (message, kind, text, cycle), run files refused with md2d.RunFileError, and the run's
// C++ side freed by dispose().
/* global Module */

class Md2dFault extends Error {
  constructor(fault) {
    super(fault.message);
    this.name = 'Md2dFault';
    this.kind = fault.kind;    // "invalid integer", "invalid real", "overflow", ...
    this.text = fault.text;    // the text that did not convert, else ""
    this.cycle = fault.cycle;  // the cycle that faulted, 0 in the set-up
  }
}

class Md2dRunFileError extends Error {
  constructor(message) {
    super(message);
    this.name = 'Md2dRunFileError';
  }
}

class Md2dRun {
  constructor() {
    this.raw = new Module.RawRun();
  }

  // INITIALIZE with the four input texts on a start, 'random' (discs at random places) or
  // 'lattice' (a triangular lattice filling the box); throws Md2dFault, or RangeError for
  // another start. The options may take the start's place: setUp(..., { start, warmup }).
  static setUp(particles, density, dt, vmax, start = 'random', { warmup = -1 } = {}) {
    if (typeof start === 'object' && start !== null)
      ({ start = 'random', warmup = -1 } = start);
    if (!Md2dRun.starts.includes(start))
      throw new RangeError(`the start is one of ${Md2dRun.starts.join(', ')}, not '${start}'`);
    const run = new Md2dRun();
    run.raw.setWarmup(warmup);
    const fault = run.raw.initializeOn(String(particles), String(density), String(dt),
                                       String(vmax), start);
    if (fault !== null) {
      run.dispose();
      throw new Md2dFault(fault);
    }
    return run;
  }

  // A run file's text as a new run; throws Md2dRunFileError with the loader's message.
  static load(text, fileName = 'run.md2d', { warmup = -1 } = {}) {
    const run = new Md2dRun();
    run.raw.setWarmup(warmup);
    const error = run.raw.load(String(text), String(fileName));
    if (error !== null) {
      run.dispose();
      throw new Md2dRunFileError(error);
    }
    return run;
  }

  // n step cycles; a fault throws after the cycles before it, which stay measured.
  cycles(n) {
    if (!Number.isInteger(n) || n < 0)
      throw new RangeError(`cycles takes a whole number of 0 or more, not ${n}`);
    const fault = this.raw.cycles(n);
    if (fault !== null)
      throw new Md2dFault(fault);
  }

  // Every velocity negated now, between cycles: the run goes back the way it came, and the
  // 'reversal' table measures how far it gets.
  reverse() {
    const fault = this.raw.reverse();
    if (fault !== null)
      throw new Md2dFault(fault);
  }

  // Every velocity times `factor` now (Heat 1.1, Cool 0.9); the averages start again.
  scale(factor) {
    if (typeof factor !== 'number' || !(factor > 0) || !Number.isFinite(factor))
      throw new RangeError(`scale takes a factor above 0, not ${factor}`);
    const fault = this.raw.scale(factor);
    if (fault !== null)
      throw new Md2dFault(fault);
  }

  get cyclesRun() { return this.raw.cyclesRun(); }
  get start() { return this.raw.start(); }  // 'random' or 'lattice'
  // Particle k (1..N) as [x, y].
  position(k) { return this.raw.position(k); }
  get sweep() { return this.raw.sweep(); }
  set sweep(on) { this.raw.setSweep(Boolean(on)); }
  get warmup() { return this.raw.warmup(); }
  set warmup(cycles) { this.raw.setWarmup(cycles); }
  get particleCount() { return this.raw.particleCount(); }
  get boxLength() { return this.raw.boxLength(); }
  get positions() { return this.raw.positions(); }    // Float64Array x0, y0, x1, y1, ...
  get velocities() { return this.raw.velocities(); }  // Float64Array vx0, vy0, ...
  get energyChart() { return this.raw.energyChart(); }  // Float64Array t0, E0, t1, E1, ...
  get inputs() { return this.raw.inputs(); }
  get outputs() { return this.raw.outputs(); }
  get measurement() { return this.raw.lastRow('measurements'); }
  get physics() { return this.raw.lastRow('physics'); }
  summary() { return this.raw.summary(); }

  // A table as md2d-batch --table NAME prints it for this run's cycles.
  table(name) {
    const text = this.raw.table(String(name));
    if (text === null)
      throw new RangeError(`no table '${name}'; the tables are ${Module.tableNames().join(', ')}`);
    return text;
  }

  runFileText() { return this.raw.runFileText(); }

  dispose() {
    if (this.raw) {
      this.raw.delete();
      this.raw = null;
    }
  }
}

// The time step's series as md2d-batch --dt-series prints it (CSV text); throws Md2dFault.
Module.dtSeries = (particles, density, dt, vmax, { steps, cycles, warmup = -1 }) => {
  const result = Module.rawDtSeries(String(particles), String(density), String(dt), String(vmax),
                                    steps, cycles, warmup);
  if (result === null)
    throw new RangeError('dtSeries takes steps from 2 to 8 and cycles of 1 or more');
  if (result.kind !== undefined)  // a fault object
    throw new Md2dFault(result);
  return result.text;
};

Md2dRun.starts = ['random', 'lattice'];

Module.Fault = Md2dFault;
Module.RunFileError = Md2dRunFileError;
Module.Run = Md2dRun;
