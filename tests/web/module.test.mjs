// The page's WebAssembly module (md2d-core.js) against the native md2d-batch: the same run
// stepped through the module's API gives md2d-batch's tables byte for byte, its fault messages
// word for word, and run files that each side continues exactly.
//
//   node --test tests/web/module.test.mjs   (after bash tools/build.sh and tools/build-web.sh)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const native = process.env.MD2D_BATCH ?? join(root, 'build/tools/md2d-batch/md2d-batch');
const moduleFile = join(root, 'build-web/md2d-core.js');
const skip = existsSync(native) && existsSync(moduleFile)
  ? false : 'needs build/ (tools/build.sh) and build-web/ (tools/build-web.sh)';

const work = mkdtempSync(join(tmpdir(), 'md2d-web-module-'));
after(() => rmSync(work, { recursive: true, force: true }));

let md;
before(async () => {
  if (skip)
    return;
  const createMd2d = createRequire(import.meta.url)(moduleFile);
  md = await createMd2d({ wasmBinary: readFileSync(join(root, 'build-web/md2d-core.wasm')) });
});

function batch(args) {
  const result = spawnSync(native, args, { cwd: work, encoding: 'utf8', maxBuffer: 1 << 28 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

const texts = (particles, density, dt, vmax) => [
  '--particles', particles, '--density', density, '--dt', dt, '--vmax', vmax];

describe('the module computes what md2d-batch computes', { skip }, () => {
  const runs = [
    ['the start texts', ['100', '0.5', '0.25', '1'], 300, false],
    ['a liquid', ['300', '5', '0.2', '1.5'], 250, false],
    ['a sweep across records', ['30', '0.3', '0.25', '1'], 700, true],
  ];
  for (const [name, [particles, density, dt, vmax], cycles, sweep] of runs) {
    test(`${name}: every table`, () => {
      const run = md.Run.setUp(particles, density, dt, vmax);
      run.sweep = sweep;
      run.cycles(cycles);
      assert.equal(run.cyclesRun, cycles);
      for (const table of md.tableNames()) {
        const args = [...texts(particles, density, dt, vmax), '--cycles', String(cycles),
                      '--table', table, ...(sweep ? ['--sweep'] : [])];
        const expected = batch(args);
        assert.equal(expected.status, 0, expected.stderr);
        assert.equal(run.table(table), expected.stdout, `table ${table}`);
      }
      run.dispose();
    });
  }

  test('cycles in several calls are the same run as in one', () => {
    const whole = md.Run.setUp('200', '2', '0.25', '1');
    const parts = md.Run.setUp('200', '2', '0.25', '1');
    whole.cycles(120);
    for (const n of [1, 0, 19, 50, 50])
      parts.cycles(n);
    assert.equal(parts.table('positions'), whole.table('positions'));
    assert.equal(parts.table('measurements'), whole.table('measurements'));
    whole.dispose();
    parts.dispose();
  });

  test('the typed arrays and readings agree with the tables', () => {
    const run = md.Run.setUp('50', '1', '0.25', '1');
    run.cycles(30);
    const rows = run.table('positions').trim().split('\n').slice(1).map((line) => line.split(','));
    const positions = run.positions;
    assert.ok(positions instanceof Float64Array);
    assert.equal(positions.length, 2 * 50);
    assert.equal(run.particleCount, 50);
    assert.equal(run.boxLength, 50);
    const header = run.table('positions').split('\n')[0].split(',');
    const x = header.indexOf('x');
    const y = header.indexOf('y');
    rows.forEach((row, k) => {
      assert.equal(positions[2 * k], Number(row[x]));
      assert.equal(positions[2 * k + 1], Number(row[y]));
    });
    const last = run.table('measurements').trim().split('\n').at(-1).split(',');
    assert.equal(run.measurement.cycle, 30);
    assert.equal(run.measurement.energy, Number(last[1]));
    assert.equal(run.outputs.energy, run.measurement.energy_text);
    assert.deepEqual(run.inputs, { particles: '50', density: '1', dt: '0.25', vmax: '1' });
    assert.equal(run.energyChart.length % 2, 0);
    assert.ok(run.energyChart.length > 0);
    const summary = Object.fromEntries(run.summary().map((row) => [row.quantity, row]));
    assert.equal(summary.number_density.kind, 'value');
    assert.equal(summary.temperature.kind, 'average');
    assert.equal(summary.time_step_verdict.kind, 'judged');
    run.dispose();
  });

  test('a long run keeps the latest 200,000 cycles of the per-cycle tables', () => {
    // Two particles step fast; the rows kept are md2d-batch's last rows, cycle numbers and all.
    const cycles = 200010;
    const run = md.Run.setUp('2', '0.5', '0.25', '1');
    run.cycles(cycles);
    assert.equal(run.cyclesRun, cycles);
    assert.equal(run.measurement.cycle, cycles);
    for (const table of ['measurements', 'physics']) {
      const lines = batch([...texts('2', '0.5', '0.25', '1'), '--cycles', String(cycles),
                           '--table', table]).stdout.split('\n');
      const kept = [lines[0], ...lines.slice(-200001)].join('\n');
      assert.equal(run.table(table), kept, table);
    }
    run.dispose();
  });

  test('an unknown table and a bad cycle count are refused', () => {
    const run = md.Run.setUp('10', '1', '0.25', '1');
    assert.throws(() => run.table('pressure'), /no table 'pressure'; the tables are measurements/);
    for (const n of [-1, 1.5, NaN, '3'])
      assert.throws(() => run.cycles(n), RangeError);
    assert.equal(run.cyclesRun, 0);
    run.dispose();
  });
});

describe('the lab\'s calls do what md2d-batch\'s options do', { skip }, () => {
  // Each run: its texts, its start, and what is done after which cycle; md2d-batch does the
  // same with --start, --scale-at N:FACTOR and --reverse-at N.
  const runs = [
    ['a lattice heated, then reversed', ['100', '2.5', '0.02', '0.5'], 'lattice',
     [[40, 'scale', 1.1], [70, 'reverse']], 150],
    ['a random start cooled twice and reversed', ['60', '1', '0.1', '1'], 'random',
     [[20, 'scale', 0.9], [20, 'scale', 0.9], [50, 'reverse']], 120],
    ['a lattice left alone', ['50', '2', '0.05', '0.3'], 'lattice', [], 30],
  ];
  for (const [name, [particles, density, dt, vmax], start, changes, cycles] of runs) {
    test(name, () => {
      const run = md.Run.setUp(particles, density, dt, vmax, start);
      assert.equal(run.start, start);
      const args = [...texts(particles, density, dt, vmax), '--start', start, '--cycles', String(cycles)];
      for (const [at, action, factor] of changes) {
        run.cycles(at - run.cyclesRun);
        if (action === 'scale') {
          run.scale(factor);
          args.push('--scale-at', `${at}:${factor}`);
        } else {
          run.reverse();
          args.push('--reverse-at', String(at));
        }
      }
      run.cycles(cycles - run.cyclesRun);
      for (const table of ['positions', 'measurements', 'interventions', 'reversal', 'htheorem', 'summary']) {
        const expected = batch([...args, '--table', table]);
        assert.equal(expected.status, 0, expected.stderr);
        assert.equal(run.table(table), expected.stdout, `${name}: table ${table}`);
      }
      run.dispose();
    });
  }

  test('a bad start or factor is refused, and the run stays as it was', () => {
    assert.throws(() => md.Run.setUp('10', '1', '0.25', '1', 'hexagonal'),
                  /the start is one of random, lattice, not 'hexagonal'/);
    const run = md.Run.setUp('10', '1', '0.25', '1', { start: 'lattice', warmup: 5 });
    assert.equal(run.start, 'lattice');
    assert.equal(run.warmup, 5);
    run.cycles(3);
    const before = run.table('positions');
    for (const factor of [0, -1, NaN, Infinity, '1.1'])
      assert.throws(() => run.scale(factor), RangeError);
    assert.equal(run.table('positions'), before);
    assert.equal(run.table('interventions').trim().split('\n').length, 1, 'no intervention recorded');
    run.dispose();
  });

  test('the reference pressures are the summary\'s for the same state', () => {
    const run = md.Run.setUp('200', '3', '0.05', '1');
    run.cycles(60);
    const summary = Object.fromEntries(run.summary().map((row) => [row.quantity, row.mean]));
    const p = md.referencePressures(run.particleCount, run.boxLength, summary.temperature);
    assert.equal(p.idealGas, summary.pressure_ideal);
    assert.equal(p.lowDensity, summary.pressure_low_density);
    run.dispose();
  });
});

describe('faults carry md2d-batch\'s messages', { skip }, () => {
  const setUps = [
    ['abc', '0.5', '0.25', '1', 'invalid integer'],
    ['100', 'x', '0.25', '1', 'invalid real'],
    ['100', '0.5', '', '1', 'invalid real'],
    ['501', '0.5', '0.25', '1', 'too many particles'],
    ['100', '0', '0.25', '1', null],
    ['100', '1e400', '0.25', '1', 'overflow'],
    ['100', '0.5', '0.25', '1e308', 'overflow'],
  ];
  for (const [particles, density, dt, vmax, kind] of setUps) {
    test(`set-up of ${JSON.stringify([particles, density, dt, vmax])}`, () => {
      const expected = batch([...texts(particles, density, dt, vmax), '--cycles', '1']);
      assert.notEqual(expected.status, 0);
      assert.throws(() => md.Run.setUp(particles, density, dt, vmax), (fault) => {
        assert.ok(fault instanceof md.Fault);
        assert.equal(`${fault.message}.\n`, expected.stderr);
        assert.equal(fault.cycle, 0);
        if (kind !== null)
          assert.equal(fault.kind, kind);
        return true;
      });
    });
  }

  test('a fault during the cycles ends the run at its cycle', () => {
    const args = ['20', '0.5', '1e150', '1e150'];
    const expected = batch([...texts(...args), '--cycles', '50']);
    assert.equal(expected.status, 1);
    const run = md.Run.setUp(...args);
    assert.throws(() => run.cycles(50), (fault) => {
      assert.equal(`${fault.message}.\n`, expected.stderr);
      assert.equal(fault.cycle, run.cyclesRun + 1);
      return true;
    });
    assert.equal(run.table('measurements'), expected.stdout);
    run.dispose();
  });
});

describe('run files', { skip }, () => {
  test('a run saved by the module goes on in md2d-batch exactly, and back', () => {
    const run = md.Run.setUp('200', '4', '0.25', '1.2');
    run.sweep = true;
    run.cycles(230);
    const file = join(work, 'module.md2d');
    writeFileSync(file, run.runFileText());
    run.cycles(150);
    for (const table of ['positions', 'summary', 'records', 'rdf']) {
      const expected = batch(['--load', file, '--cycles', '150', '--table', table]);
      assert.equal(expected.status, 0, expected.stderr);
      assert.equal(run.table(table), expected.stdout, table);
    }

    const saved = join(work, 'native.md2d');
    assert.equal(batch([...texts('120', '2', '0.25', '1'), '--cycles', '60', '--save', saved,
                        '--table', 'none']).status, 0);
    const loaded = md.Run.load(readFileSync(saved, 'utf8'), 'native.md2d');
    assert.equal(loaded.runFileText(), readFileSync(saved, 'utf8'));
    loaded.cycles(80);
    assert.equal(loaded.table('positions'),
                 batch(['--load', saved, '--cycles', '80', '--table', 'positions']).stdout);
    run.dispose();
    loaded.dispose();
  });

  test('a file above 16 MiB is refused by its size alone, with md2d-batch\'s message', () => {
    const file = join(work, 'big.md2d');
    writeFileSync(file, ' '.repeat(17 << 20));
    const expected = batch(['--load', file, '--cycles', '1']);
    assert.equal(`${md.oversizedRunFile(file, 17 << 20)}.\n`, expected.stderr);
    assert.equal(md.oversizedRunFile(file, 16 << 20), null);
  });

  test('a refused file leaves the run as it was, with md2d-batch\'s message', () => {
    const raw = new md.RawRun();
    assert.equal(raw.initialize('40', '1', '0.25', '1'), null);
    raw.cycles(10);
    const before = raw.runFileText();
    const good = JSON.parse(before);
    const cases = [
      ['empty', ''],
      ['not JSON', 'md2d'],
      ['another format', '{"format": {"name": "other", "version": "1.0"}}'],
      ['a particle count beyond 500', JSON.stringify({ ...good, ParticleCount: 501 })],
      ['an array of the wrong length', JSON.stringify({ ...good, PosX: good.PosX.slice(1) })],
      ['cut short', before.slice(0, before.length / 2)],
    ];
    for (const [name, text] of cases) {
      const file = join(work, 'bad.md2d');
      writeFileSync(file, text);
      const expected = batch(['--load', file, '--cycles', '1']);
      assert.equal(expected.status, 1, name);
      assert.equal(`${raw.load(text, file)}.\n`, expected.stderr, name);
      assert.equal(raw.runFileText(), before, `${name}: the run changed`);
      assert.throws(() => md.Run.load(text, file), md.RunFileError);
    }
    raw.delete();
  });
});

describe('the catalogue of quantities', { skip }, () => {
  test('names every summary row with a label, a unit and a description', () => {
    const catalogue = md.quantities();
    const run = md.Run.setUp('60', '1', '0.05', '2');
    try {
      run.cycles(40);
      const summaryKeys = run.summary().map((row) => row.quantity);
      assert.deepEqual(catalogue.filter((q) => q.summary).map((q) => q.key), summaryKeys);
    } finally {
      run.dispose();
    }
    for (const q of catalogue) {
      assert.ok(q.label.length > 0 && q.description.endsWith('.'), q.key);
      assert.ok(['value', 'average', 'count', 'judged'].includes(q.show), q.key);
    }
    const rate = catalogue.find((q) => q.key === 'collision_rate');
    assert.equal(rate.unit, '1/time');
    assert.equal(catalogue.find((q) => q.key === 'time_step_verdict').shownUnit, '%');
  });
});

describe('the time step\'s series', { skip }, () => {
  test('prints md2d-batch --dt-series\'s bytes, and its fault messages', () => {
    const args = ['60', '1', '0.04', '3'];
    const expected = batch([...texts(...args), '--cycles', '40', '--warmup', '5',
                            '--dt-series', '3', '--quiet']);
    assert.equal(expected.status, 0, expected.stderr);
    assert.equal(md.dtSeries(...args, { steps: 3, cycles: 40, warmup: 5 }), expected.stdout);

    const bad = batch([...texts('60', '1', 'x', '3'), '--cycles', '5', '--dt-series', '2']);
    assert.equal(bad.status, 1);
    assert.throws(() => md.dtSeries('60', '1', 'x', '3', { steps: 2, cycles: 5 }), (fault) => {
      assert.ok(fault instanceof md.Fault);
      assert.equal(`${fault.message}.\n`, bad.stderr);
      return true;
    });
    assert.throws(() => md.dtSeries('60', '1', '0.04', '3', { steps: 9, cycles: 5 }), RangeError);
  });
});
