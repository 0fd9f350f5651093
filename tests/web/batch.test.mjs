// md2d-batch compiled to WebAssembly (web/batch.mjs under Node) against the native program:
// for every case the same stdout bytes, the same stderr bytes and the same exit status. The
// model is chaotic, so equal tables after hundreds of cycles mean every step's arithmetic was
// the same to the last bit.
//
//   node --test tests/web/batch.test.mjs      (after bash tools/build.sh and tools/build-web.sh)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const native = process.env.MD2D_BATCH ?? join(root, 'build/tools/md2d-batch/md2d-batch');
const web = join(root, 'web/batch.mjs');
const built = existsSync(native) && existsSync(join(root, 'build-web/batch/md2d-batch.wasm'));
const skip = built ? false : 'needs build/ (tools/build.sh) and build-web/ (tools/build-web.sh)';

// Each case runs in a folder of its own, so that relative file names in messages agree.
const work = mkdtempSync(join(tmpdir(), 'md2d-web-batch-'));
after(() => rmSync(work, { recursive: true, force: true }));

function run(command, args, cwd) {
  const result = spawnSync(command, args, { cwd, encoding: 'buffer', maxBuffer: 1 << 28 });
  assert.equal(result.error, undefined, `${command} did not run: ${result.error}`);
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}
const runNative = (args, cwd) => run(native, args, cwd);
const runWeb = (args, cwd) => run(process.execPath, [web, ...args], cwd);

function assertSame(args, cwd) {
  const expected = runNative(args, cwd);
  const got = runWeb(args, cwd);
  const shown = `md2d-batch ${args.join(' ')}`;
  assert.equal(got.stderr.toString(), expected.stderr.toString(), `stderr of ${shown}`);
  assert.equal(got.status, expected.status, `exit status of ${shown}`);
  assert.ok(got.stdout.equals(expected.stdout), `stdout of ${shown}:\n` +
            `${firstDifference(got.stdout.toString(), expected.stdout.toString())}`);
  return expected;
}

function firstDifference(got, expected) {
  const a = got.split('\n');
  const b = expected.split('\n');
  for (let i = 0; i < Math.max(a.length, b.length); ++i)
    if (a[i] !== b[i])
      return `line ${i + 1}\n  web:    ${a[i]}\n  native: ${b[i]}`;
  return 'no line differs';
}

// States across the model's range at N = 500 (L = N / density): a sparse gas, a gas, a dense
// liquid, and discs packed closer than their cores allow.
const states = {
  sparse: ['--particles', '500', '--density', '1', '--vmax', '1'],
  gas: ['--particles', '500', '--density', '3', '--vmax', '2'],
  liquid: ['--particles', '500', '--density', '6', '--vmax', '1.5'],
  overpacked: ['--particles', '500', '--density', '12', '--vmax', '1'],
};

describe('md2d-batch in WebAssembly prints what the native program prints', { skip }, () => {
  const cases = [
    ['the start texts, every cycle', ['--cycles', '300']],
    ...Object.entries(states).flatMap(([name, state]) => [
      [`${name}: every cycle's measurement`, [...state, '--cycles', '150']],
      [`${name}: the physics of every cycle`, [...state, '--cycles', '150', '--table',
                                               'physics']],
      [`${name}: the summary`, [...state, '--cycles', '400', '--table', 'summary']],
      [`${name}: the positions`, [...state, '--cycles', '400', '--table', 'positions']],
    ]),
    ['liquid: g(r)', [...states.liquid, '--cycles', '200', '--table', 'rdf']],
    ['gas: the speed distribution', [...states.gas, '--cycles', '200', '--table', 'speeds']],
    ['gas: the velocity distribution', [...states.gas, '--cycles', '200', '--table',
                                        'velocities']],
    ['liquid: the mean-square displacement', [...states.liquid, '--cycles', '200', '--table',
                                              'msd']],
    ['sparse: the H theorem', [...states.sparse, '--cycles', '200', '--table', 'htheorem']],
    ['the energy history', ['--cycles', '120', '--table', 'history']],
    ['a fixed warm-up', [...states.gas, '--cycles', '100', '--warmup', '5', '--table',
                         'summary']],
    ['a sweep across several records', ['--particles', '30', '--density', '0.3', '--cycles',
                                        '900', '--sweep', '--table', 'records']],
    ['the sweep table', ['--particles', '30', '--density', '0.3', '--cycles', '900', '--sweep',
                         '--table', 'sweep']],
    ['a time-step series', ['--particles', '60', '--density', '1', '--cycles', '40',
                            '--dt-series', '3']],
    ['no table', ['--cycles', '10', '--table', 'none']],
    ['no cycles asked for', ['--table', 'summary']],
    ['a comma as the decimal point is not one', ['--density', '0,5', '--cycles', '3']],
    ['spaces around a number', ['--particles', ' 40', '--dt', '0.25 ', '--cycles', '3']],
    ['an exponent', ['--vmax', '1e0', '--dt', '2.5E-1', '--cycles', '20']],
  ];
  for (const [name, args] of cases)
    test(name, () => assertSame(args, work));
});

describe('every fault and usage error gives the same message and status', { skip }, () => {
  const cases = [
    ['a particle count that is not an integer', ['--particles', 'abc']],
    ['a density that is not a number', ['--density', 'x']],
    ['a time interval that is not a number', ['--dt', '']],
    ['a V-MAX that is not a number', ['--vmax', '1..2']],
    ['more particles than the program holds', ['--particles', '501', '--cycles', '1']],
    ['a particle count beyond 32 bits', ['--particles', '99999999999']],
    ['no particles', ['--particles', '0', '--cycles', '2', '--table', 'summary']],
    ['a negative particle count', ['--particles', '-5', '--cycles', '2']],
    ['a density of zero', ['--density', '0', '--cycles', '1']],
    ['a density beyond the double range', ['--density', '1e400']],
    ['a number too large for any format', ['--density', '1e5000']],
    ['just inside the extended range', ['--density', '1.18973149535723176e4932']],
    ['just outside the extended range', ['--density', '1.18973149535723177e4932']],
    ['a V-MAX whose velocities overflow', ['--vmax', '1e308', '--cycles', '1']],
    ['a time interval that overflows a step', ['--dt', '1e300', '--cycles', '3']],
    ['a fault in the cycles', ['--particles', '20', '--density', '0.5', '--dt', '1e150',
                               '--vmax', '1e150', '--cycles', '10']],
    ['an unknown option', ['--particle', '10']],
    ['a negative cycle count', ['--cycles', '-1']],
    ['an unknown table', ['--table', 'pressure']],
    ['an option without its value', ['--cycles']],
    ['--load with an input text', ['--load', 'x.md2d', '--vmax', '2']],
    ['--dt-series with --sweep', ['--dt-series', '2', '--cycles', '5', '--sweep']],
    ['the version', ['--version']],
    ['the help', ['--help']],
  ];
  for (const [name, args] of cases)
    test(name, () => assertSame(args, work));
});

describe('output that cannot be written', { skip }, () => {
  // stdout on a full disk: both report the lost table with status 1, not success.
  test('a full disk fails the run', { skip: existsSync('/dev/full') ? false : 'no /dev/full' },
       () => {
         const full = openSync('/dev/full', 'w');
         try {
           for (const command of [[native], [process.execPath, web]]) {
             const result = spawnSync(command[0], [...command.slice(1), '--cycles', '300'],
                                      { cwd: work, stdio: ['ignore', full, 'pipe'] });
             assert.equal(result.status, 1, `${command.at(-1)}: ${result.stderr}`);
           }
         } finally {
           closeSync(full);
         }
       });
});

describe('run files pass between the two programs', { skip }, () => {
  const folder = join(work, 'runs');
  mkdirSync(folder, { recursive: true });
  const liquid = [...states.liquid, '--sweep', '--cycles', '250', '--table', 'none'];

  test('each saves the same bytes, and each goes on from the other\'s file', () => {
    assert.equal(runNative([...liquid, '--save', 'native.md2d'], folder).status, 0);
    assert.equal(runWeb([...liquid, '--save', 'web.md2d'], folder).status, 0);
    assert.ok(readFileSync(join(folder, 'web.md2d')).equals(
      readFileSync(join(folder, 'native.md2d'))), 'the two run files differ');
    for (const table of ['positions', 'summary', 'records']) {
      const goOn = ['--cycles', '200', '--table', table];
      const expected = runNative(['--load', 'native.md2d', ...goOn], folder);
      const fromNative = runWeb(['--load', 'native.md2d', ...goOn], folder);
      const fromWeb = runNative(['--load', 'web.md2d', ...goOn], folder);
      assert.equal(expected.status, 0, expected.stderr.toString());
      assert.ok(fromNative.stdout.equals(expected.stdout), `${table} after the web loads`);
      assert.ok(fromWeb.stdout.equals(expected.stdout), `${table} after native loads`);
    }
  });

  test('a run that faulted is saved as it stood', () => {
    const faulting = ['--particles', '20', '--density', '0.5', '--dt', '1e150', '--vmax',
                      '1e150', '--cycles', '10'];
    assertSame([...faulting, '--save', 'fault.md2d'], folder);
    assertSame(['--load', 'fault.md2d', '--cycles', '0', '--table', 'positions'], folder);
  });

  const bad = [
    ['a missing file', 'missing.md2d', null],
    ['a folder', 'folder.md2d', 'folder'],
    ['an empty file', 'empty.md2d', ''],
    ['text that is not JSON', 'text.md2d', 'not a run'],
    ['truncated JSON', 'cut.md2d', '{"format": {"name": "md2d run", "version": "1.2"'],
    ['another format', 'other.md2d', '{"format": {"name": "spreadsheet", "version": "1.0"}}'],
    ['a newer major version', 'newer.md2d', '{"format": {"name": "md2d run", "version": "2.0"}}'],
    ['a file above 16 MiB', 'big.md2d', ' '.repeat(17 << 20)],
  ];
  for (const [name, file, content] of bad) {
    test(`${name} is refused with the same message`, () => {
      if (content === 'folder')
        mkdirSync(join(folder, file), { recursive: true });
      else if (content !== null)
        writeFileSync(join(folder, file), content);
      const result = assertSame(['--load', file, '--cycles', '5'], folder);
      assert.equal(result.status, 1);
      assert.match(result.stderr.toString(), /^run file '/);
    });
  }

  test('a file cut short anywhere is refused the same way', () => {
    runNative([...liquid, '--save', 'whole.md2d'], folder);
    const whole = readFileSync(join(folder, 'whole.md2d'));
    for (const fraction of [0.1, 0.5, 0.9, 0.999]) {
      const name = `cut-${fraction}.md2d`;
      writeFileSync(join(folder, name), whole.subarray(0, Math.floor(whole.length * fraction)));
      assertSame(['--load', name, '--cycles', '1'], folder);
    }
  });

  test('saving where no file can be written fails the same way', () => {
    assertSame(['--cycles', '2', '--save', 'no-such-folder/run.md2d'], folder);
    assertSame(['--cycles', '2', '--save', 'folder.md2d'], folder);
  });
});
