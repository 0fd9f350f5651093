// The web edition in a real browser: Debian's Chromium, headless, driven by puppeteer-core,
// loads build-web/ from tools/serve-web.mjs and is used as a person would use it.
//
//   bash tools/build-web.sh && node --test tests/web/page.test.mjs
//
// MD2D_SCREENSHOTS=1 writes the phone and desktop screenshots to docs/ (else a temporary
// folder); MD2D_CHROMIUM names another browser binary.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const buildWeb = join(repo, 'build-web');
const chromium = process.env.MD2D_CHROMIUM || '/usr/bin/chromium';
const nativeBatch = join(repo, 'build', 'tools', 'md2d-batch', 'md2d-batch');
const nodeBatch = join(repo, 'web', 'batch.mjs');

const missing = [
  !existsSync(join(buildWeb, 'index.html')) || !existsSync(join(buildWeb, 'md2d-core.wasm'))
    ? 'build-web/ is missing (bash tools/build-web.sh builds it)' : null,
  !existsSync(chromium) ? `no browser at ${chromium} (apt-get install chromium)` : null,
  !existsSync(join(repo, 'web', 'node_modules', 'puppeteer-core'))
    ? 'web/node_modules has no puppeteer-core (bash tools/build-web.sh installs it)' : null,
].filter(Boolean);
const skip = missing.length > 0 ? missing.join('; ') : false;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- the server ----

let server = null;
let baseUrl = null;

async function startServer() {
  const child = spawn(process.execPath,
                      [join(repo, 'tools', 'serve-web.mjs'), '--port', '0', '--root', buildWeb],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /^md2d web edition: (http:\/\/127\.0\.0\.1:\d+\/)$/m.exec(output);
      if (match)
        resolve(match[1]);
    });
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('exit', (code) => reject(new Error(`serve-web.mjs ended (${code}): ${output}`)));
  });
  return { child, url };
}

// A raw request: the path goes out exactly as written, "../" and all.
function get(path, method = 'GET') {
  const { hostname, port } = new URL(baseUrl);
  return new Promise((resolve, reject) => {
    const req = request({ hostname, port, path, method }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({
        status: response.statusCode,
        headers: response.headers,
        body: Buffer.concat(chunks),
      }));
    });
    req.on('error', reject);
    req.end();
  });
}

// ---- the browser ----

let puppeteer = null;
let browser = null;
let downloads = null;

// A new tab on the page, in front (a tab behind others has no focus), closed after test t.
async function openPage(t, { width = 1280, height = 800, deviceScaleFactor = 1 } = {}) {
  const page = await browser.newPage();
  t.after(() => page.close());
  await page.bringToFront();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn' || message.type() === 'warning')
      problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  await page.setViewport({ width, height, deviceScaleFactor });
  await page.goto(baseUrl, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('initialize').disabled,
                             { timeout: 30000 });
  page.problems = problems;
  return page;
}

const statusText = (page) => page.$eval('#status', (e) => e.textContent);
const cyclesShown = (page) => page.$eval('#particles', (e) => Number(e.dataset.cycles ?? -1));
const readOutputs = (page) => page.$$eval('output', (list) => list.map((e) => e.value));
const readFields = (page) => page.$$eval('#inputs input[type=text]', (list) => list.map((e) => e.value));

async function initialize(page) {
  await page.click('#initialize');
  await page.waitForFunction(() => /is set up/.test(document.getElementById('status').textContent));
  await page.waitForFunction(() => !document.getElementById('run').disabled);
}

// RUN until at least `cycles` more cycles are shown, then STOP and wait until it has stopped.
async function runFor(page, cycles) {
  const start = await cyclesShown(page);
  await page.click('#run');
  await page.waitForFunction((until) => Number(document.getElementById('particles').dataset.cycles) >= until,
                             { timeout: 60000 }, start + cycles);
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('run').textContent === 'RUN' &&
                             /^Stopped/.test(document.getElementById('status').textContent));
}

// What the canvas shows: its size in device pixels, how many of its pixels are the discs' red,
// and a fingerprint of them all. Read from a copy: reading back the page's own canvas would
// slow its drawing (and Chromium warns about it).
// In the page: the canvas's size, its red pixels and a fingerprint of every pixel.
function canvasStatsInPage() {
  const canvas = document.getElementById('particles');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  let red = 0;
  let hash = 2166136261;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] > 170 && data[i + 1] < 110 && data[i + 2] < 130)
      red++;
    hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619) >>> 0;
  }
  return { size: canvas.width, red, hash };
}
const canvasStats = (page) => page.evaluate(canvasStatsInPage);
// Waits until the canvas shows something other than the fingerprint `before`: a frame is
// drawn some time after the outputs it belongs to, later still on a busy machine.
async function waitForCanvasChange(page, before) {
  await page.waitForFunction(`(${canvasStatsInPage})().hash !== ${before}`,
                             { timeout: 60000, polling: 100 });
}
const redPixels = canvasStats;

// In the page: the pixels of chart `id` that are blue (a second series' points and bars), in
// the left `share` of its width, clear of a right-hand axis's labels.
function bluePixelsInPage(id, share) {
  const canvas = document.querySelector(`#${id} canvas`);
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, Math.floor(copy.width * share), copy.height).data;
  let blue = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] > 0 && data[i + 2] > 180 && data[i + 2] - data[i] > 80 && data[i + 2] - data[i + 1] > 30)
      blue++;
  }
  return blue;
}
const bluePixels = (page, id) => page.evaluate(bluePixelsInPage, id, 0.75);

// In the page: for each column of chart `id`'s canvas, how many of its pixels are of each of
// the colours `colours` (r, g, b, within a tolerance for the edges' antialiasing).
function colourColumnsInPage(id, colours) {
  const canvas = document.querySelector(`#${id} canvas`);
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  const columns = colours.map(() => new Array(copy.width).fill(0));
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0)
      continue;
    const x = (i / 4) % copy.width;
    colours.forEach(([r, g, b], k) => {
      if (Math.abs(data[i] - r) < 28 && Math.abs(data[i + 1] - g) < 28 && Math.abs(data[i + 2] - b) < 28)
        columns[k][x]++;
    });
  }
  return columns;
}

// A table's CSV as rows of fields by column name.
function csvRows(text) {
  const [header, ...lines] = text.trim().split('\n');
  const names = header.split(',');
  return lines.map((line) => Object.fromEntries(line.split(',').map((field, i) => [names[i], field])));
}

// The catalogue of quantities, from the page's module as Node loads it.
async function moduleCatalogue() {
  const createMd2d = createRequire(import.meta.url)(join(buildWeb, 'md2d-core.js'));
  const md = await createMd2d({ wasmBinary: readFileSync(join(buildWeb, 'md2d-core.wasm')) });
  return new Map(md.quantities().map((q) => [q.key, q]));
}
const canvasPrint = async (page) => (await canvasStats(page)).hash;

// The file a click downloads, read and then removed from the download folder.
async function download(page, click, fileName) {
  const path = join(downloads, fileName);
  rmSync(path, { force: true });
  await click();
  for (let waited = 0; waited < 20000; waited += 50) {
    if (existsSync(path) && !readdirSync(downloads).some((f) => f.endsWith('.crdownload'))) {
      const text = readFileSync(path, 'utf8');
      rmSync(path);
      return text;
    }
    await sleep(50);
  }
  throw new Error(`no download of ${fileName} (the folder has ${readdirSync(downloads).join(', ') || 'nothing'}; ` +
                  `the status says ${await statusText(page)})`);
}

function assertNoProblems(page) {
  assert.deepEqual(page.problems, [], 'the console shows no errors, warnings or CSP violations');
}

describe('md2d web edition', { skip }, () => {
  before(async () => {
    puppeteer = createRequire(join(repo, 'web', 'package.json'))('puppeteer-core');
    ({ child: server, url: baseUrl } = await startServer());
    downloads = mkdtempSync(join(tmpdir(), 'md2d-page-downloads-'));
    const root = typeof process.getuid === 'function' && process.getuid() === 0;
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-dev-shm-usage'],
      downloadBehavior: { policy: 'allow', downloadPath: downloads },
    });
  });

  after(async () => {
    await browser?.close();
    server?.kill();
    if (downloads)
      rmSync(downloads, { recursive: true, force: true });
  });

  test('the server: types, policy header, nothing outside its folder, GET and HEAD only',
       async (t) => {
    const cases = [
      // path, method, status, content type
      ['/', 'GET', 200, 'text/html; charset=utf-8'],
      ['/md2d-core.wasm', 'GET', 200, 'application/wasm'],
      ['/worker.js', 'GET', 200, 'text/javascript; charset=utf-8'],
      ['/style.css', 'HEAD', 200, 'text/css; charset=utf-8'],
      ['/uPlot-LICENSE.txt', 'GET', 200, 'text/plain; charset=utf-8'],
      ['/no-such-file.js', 'GET', 404, null],
      ['/../README.md', 'GET', 404, null],
      ['/..%2fREADME.md', 'GET', 403, null],
      ['/%2e%2e%2f%2e%2e%2fetc%2fpasswd', 'GET', 403, null],
      ['/%ff', 'GET', 400, null],
      ['/index.html', 'POST', 405, null],
      ['/index.html', 'DELETE', 405, null],
    ];
    for (const [path, method, status, type] of cases) {
      const answer = await get(path, method);
      assert.equal(answer.status, status, `${method} ${path}`);
      assert.match(answer.headers['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval'/);
      assert.equal(answer.headers['x-content-type-options'], 'nosniff');
      if (type !== null)
        assert.equal(answer.headers['content-type'], type, `${method} ${path}`);
      if (method === 'HEAD')
        assert.equal(answer.body.length, 0);
    }
    const page = await get('/');
    assert.equal(page.body.toString(), readFileSync(join(buildWeb, 'index.html'), 'utf8'));
  });

  test('INITIALIZE, RUN and STOP: outputs, red discs to scale, cycles that stop', async (t) => {
    const page = await openPage(t);
    assert.deepEqual(await readFields(page), ['100', '0.5', '0.25', '1']);
    assert.deepEqual(await readOutputs(page), ['—', '—', '—', '—']);
    assert.equal(await page.$eval('#run', (e) => e.disabled), true, 'RUN waits for a run');
    assert.equal((await redPixels(page)).red, 0, 'no discs before INITIALIZE');

    await initialize(page);
    const { red, size } = await redPixels(page);
    // 100 discs of diameter 3 in a box of 200: their area in device pixels, less overlaps
    // and the edges' antialiasing.
    const scale = size / 200;
    const discs = 100 * Math.PI * (1.5 * scale) ** 2;
    assert.ok(red > 0.5 * discs && red < 1.3 * discs,
              `${red} red pixels for discs covering about ${Math.round(discs)}`);

    await page.click('#run');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'STOP');
    await page.waitForFunction(() => Number(document.getElementById('particles').dataset.cycles) >= 30);
    const first = await readOutputs(page);
    for (const text of first)
      assert.match(text, /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/, 'the outputs show numbers');
    assert.equal(first[1], '4E4', 'VOLUME is L² = 200²');
    const c1 = await cyclesShown(page);
    await page.waitForFunction((c) => Number(document.getElementById('particles').dataset.cycles) > c + 200,
                               {}, c1);
    const print1 = await canvasPrint(page);
    await page.waitForFunction(
      (before) => [...document.querySelectorAll('output')].some((e, i) => i !== 1 && e.value !== before[i]),
      { timeout: 20000 }, first);
    // The discs move: a later frame is drawn differently.
    await waitForCanvasChange(page, print1);

    await page.click('#run');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'RUN');
    const stopped = await cyclesShown(page);
    const stoppedOutputs = await readOutputs(page);
    await sleep(400);
    assert.equal(await cyclesShown(page), stopped, 'no cycles after STOP');
    assert.deepEqual(await readOutputs(page), stoppedOutputs);
    assert.match(await statusText(page), new RegExp(`^Stopped after cycle ${stopped}\\.$`));

    // The measurements have filled in: the temperature's mean with its error once the
    // block averages find their plateau.
    const temperature = await page.$eval('#summary tr[data-quantity="temperature"] td.number',
                                         (e) => e.firstChild.textContent);
    assert.match(temperature, /^\d\.\d+( ± \S+)?$/, 'the mean temperature');
    assert.equal(await page.$$eval('#summary tbody tr', (rows) => rows.length), 25);
    assert.ok(await page.$eval('#chart-rdf canvas', (e) => e.width > 0));
    assertNoProblems(page);
  });

  test('the help and the measurements name each quantity as the program\'s catalogue does',
       async (t) => {
    const catalogue = [...(await moduleCatalogue()).values()];
    assert.ok(catalogue.some((q) => q.key === 'collision_rate'));

    const page = await openPage(t);
    // Help: one term per quantity, its label, its description and its unit.
    const help = await page.$$eval('#help-quantities dt', (terms) => terms.map((dt) => ({
      key: dt.dataset.quantity, label: dt.textContent, text: dt.nextElementSibling.textContent,
    })));
    assert.deepEqual(help.map((h) => h.key), catalogue.map((q) => q.key));
    for (const [k, q] of catalogue.entries()) {
      assert.equal(help[k].label, q.label);
      assert.ok(help[k].text.startsWith(q.description), q.key);
      if (q.unit !== '')
        assert.ok(help[k].text.endsWith(`In ${q.unit}.`), `${q.key}: ${help[k].text}`);
    }

    // The measurements table: the summary's rows in order, each with its label and unit.
    await initialize(page);
    await runFor(page, 30);
    const rows = await page.$$eval('#summary tbody tr', (list) => list.map((tr) => ({
      key: tr.dataset.quantity,
      label: tr.querySelector('th').textContent,
      unit: tr.querySelector('.unit')?.textContent ?? '',
    })));
    const summaryRows = catalogue.filter((q) => q.summary);
    assert.deepEqual(rows.map((r) => r.key), summaryRows.map((q) => q.key));
    for (const [k, q] of summaryRows.entries()) {
      assert.equal(rows[k].label, q.label);
      assert.equal(rows[k].unit, q.shownUnit, q.key);
    }
    assertNoProblems(page);
  });

  test('a bad input shows the program\'s message and changes nothing', async (t) => {
    const page = await openPage(t);
    await initialize(page);
    await runFor(page, 50);
    const kept = {
      outputs: await readOutputs(page),
      cycles: await cyclesShown(page),
      print: await canvasPrint(page),
    };
    // The program's messages, each with the full stop the program shows it with.
    const cases = [
      // field, text, message
      ['#in-particles', 'abc', "'abc' is not a valid integer value."],
      ['#in-particles', '600', "'600' is more than the maximum of 500 particles."],
      ['#in-density', '0,5', "'0,5' is not a valid floating point value."],
      ['#in-density', '0', 'Floating point division by zero.'],
      ['#in-vmax', '', "'' is not a valid floating point value."],
    ];
    for (const [field, text, message] of cases) {
      await page.$eval(field, (e, value) => { e.value = value; }, text);
      await page.focus(field);
      await page.keyboard.press('Enter');  // Enter in a field is INITIALIZE
      await page.waitForFunction((m) => document.getElementById('status').textContent === m,
                                 { timeout: 10000 }, message);
      assert.equal(await page.$eval('#status', (e) => e.dataset.level), 'fault');
      assert.equal(await page.$eval(field, (e) => e.value), text, 'the typed text stays');
      assert.deepEqual(await readOutputs(page), kept.outputs, `${text}: outputs unchanged`);
      assert.equal(await cyclesShown(page), kept.cycles, `${text}: the same run`);
      assert.equal(await canvasPrint(page), kept.print, `${text}: the same particles`);
      assert.equal(await page.$eval('#run', (e) => e.disabled), false, 'the old run can go on');
      await page.$eval('#inputs', (form) => form.reset());
    }
    // A fault while running stops the run and keeps it.
    await page.click('#run');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'STOP');
    await page.$eval('#in-particles', (e) => { e.value = 'abc'; });
    await page.click('#initialize');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'RUN');
    await page.waitForFunction(() => document.getElementById('status').dataset.level === 'fault');
    assert.equal(await statusText(page), "'abc' is not a valid integer value.");
    assert.ok(await cyclesShown(page) > kept.cycles);
    assertNoProblems(page);
  });

  test('a fault while running stops the run with the program\'s message', async (t) => {
    const page = await openPage(t);
    await page.$eval('#in-dt', (e) => { e.value = '1e300'; });
    await page.$eval('#in-vmax', (e) => { e.value = '1e300'; });
    await initialize(page);
    await page.click('#run');
    await page.waitForFunction(() => document.getElementById('status').dataset.level === 'fault');
    assert.equal(await statusText(page), 'Floating point overflow.');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'RUN');
    assert.equal(await page.$eval('#run', (e) => e.disabled), false);
    assert.deepEqual(await readFields(page), ['100', '0.5', '1e300', '1e300']);
    assertNoProblems(page);
  });

  test('Save run: the saved run goes on bit for bit in md2d-batch', async (t) => {
    const page = await openPage(t);
    await initialize(page);
    await runFor(page, 40);
    const savedAt = await cyclesShown(page);
    const savedOutputs = await readOutputs(page);
    const runFile = await download(page, () => page.click('#save'), 'md2d-run.md2d');
    assert.match(runFile, /^\{\s*"format": \{\s*"name": "md2d run"/);
    const folder = mkdtempSync(join(tmpdir(), 'md2d-page-run-'));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    const saved = join(folder, 'saved.md2d');
    writeFileSync(saved, runFile);

    // The page goes on for K more cycles; its positions table then must be what md2d-batch
    // computes from the saved run in K cycles.
    await runFor(page, 60);
    const k = (await cyclesShown(page)) - savedAt;
    await page.select('#table-name', 'positions');
    const pagePositions = await download(page, () => page.click('#download-table'),
                                         'md2d-positions.csv');
    assert.match(pagePositions, /^k,x,y,vx,vy,ax,ay\n1,/);
    assert.equal(pagePositions.trim().split('\n').length, 101);

    const batch = (command, args) => execFileSync(command, args, { encoding: 'utf8' });
    const fromSaved = batch(process.execPath,
                            [nodeBatch, '--load', saved, '--cycles', String(k), '--table', 'positions']);
    assert.equal(fromSaved, pagePositions, `the page after ${k} cycles = batch.mjs --load`);

    await t.test('native md2d-batch goes on as the WebAssembly does',
                 { skip: existsSync(nativeBatch) ? false : `no ${nativeBatch} (build the native tools first)` },
                 () => {
      const args = ['--load', saved, '--cycles', '50', '--table', 'positions'];
      const native = batch(nativeBatch, args);
      assert.equal(native, batch(process.execPath, [nodeBatch, ...args]));
      assert.equal(batch(nativeBatch, ['--load', saved, '--cycles', String(k), '--table', 'positions']),
                   pagePositions);
    });

    // Opened again, the saved run is the one shown at the save.
    const input = await page.$('#open');
    await input.uploadFile(saved);
    await page.waitForFunction(() => /^Opened saved\.md2d/.test(document.getElementById('status').textContent));
    assert.deepEqual(await readOutputs(page), savedOutputs);
    assertNoProblems(page);
  });

  test('Open run with a bad file shows the loader\'s message and keeps the run', async (t) => {
    const page = await openPage(t);
    await initialize(page);
    await runFor(page, 30);
    const kept = {
      outputs: await readOutputs(page),
      cycles: await cyclesShown(page),
      print: await canvasPrint(page),
      fields: await readFields(page),
    };
    const good = await download(page, () => page.click('#save'), 'md2d-run.md2d');
    const folder = mkdtempSync(join(tmpdir(), 'md2d-page-bad-'));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    // The loader's messages, each with the one full stop the program shows it with.
    const cases = [
      // file name, text, message
      ['empty.md2d', '{}', /^run file 'empty\.md2d': not an md2d run file \(it has no 'format'\)\.$/],
      ['cut.md2d', good.slice(0, 2000), /^run file 'cut\.md2d': the text ends before the JSON document does\.$/],
      ['words.md2d', 'hello', /^run file 'words\.md2d': not valid JSON at line 1, column 1 \(after 'h'\)\.$/],
      ['nothing.md2d', '', /^run file 'nothing\.md2d': the file is empty\.$/],
      // Refused by its size before it is read, with md2d-batch's message.
      ['big.md2d', ' '.repeat(17 << 20),
       /^run file 'big\.md2d': it is 17825792 bytes long, more than the 16 MiB a run file may have\.$/],
    ];
    for (const [name, text, message] of cases) {
      const path = join(folder, name);
      writeFileSync(path, text);
      await page.$eval('#status', (e) => { e.textContent = ''; });
      await (await page.$('#open')).uploadFile(path);
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.match(await statusText(page), message);
      assert.equal(await page.$eval('#status', (e) => e.dataset.level), 'error');
      assert.deepEqual(await readOutputs(page), kept.outputs, `${name}: outputs unchanged`);
      assert.equal(await cyclesShown(page), kept.cycles, `${name}: the same run`);
      assert.equal(await canvasPrint(page), kept.print, `${name}: the same particles`);
      assert.deepEqual(await readFields(page), kept.fields, `${name}: the same inputs`);
    }
    assertNoProblems(page);
  });

  test('the keyboard reaches every control in order and works them', async (t) => {
    const page = await openPage(t);
    const order = [];
    for (let i = 0; i < 7; i++) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
    }
    // The Help link in the header, then the inputs, INITIALIZE (RUN is off until a run exists),
    // the Sweep switch.
    assert.deepEqual(order,
                     ['A', 'in-particles', 'in-density', 'in-dt', 'in-vmax', 'initialize', 'sweep']);
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, 'none', 'the focused control shows it');

    await page.focus('#initialize');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /is set up/.test(document.getElementById('status').textContent));
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'run');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'STOP');
    await page.waitForFunction(() => Number(document.getElementById('particles').dataset.cycles) > 20);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'RUN');
    assertNoProblems(page);
  });

  test('the sweep raises V-MAX run by run and records P against T', async (t) => {
    const page = await openPage(t);
    await page.click('#sweep');
    await initialize(page);
    await page.click('#run');
    // Two swept runs recorded; the sweep may already be in a later one when they show.
    await page.waitForFunction(
      () => Number(/^(\d+) swept run/.exec(document.getElementById('note-pt').textContent)?.[1]) >= 2,
      { timeout: 60000 });
    await page.click('#run');
    await page.waitForFunction(() => document.getElementById('run').textContent === 'RUN');
    assert.ok(Number(await page.$eval('#in-vmax', (e) => e.value)) >= 1.04,
              'V-MAX raised at least twice');

    await t.test('the chart names its pressure, and shows the virial one on request', async () => {
      // The record's pressure is the wall flux: the key says so in the catalogue's words, and
      // the switch offers the swept runs' virial pressures, the sweep table's, beside it.
      const catalogue = await moduleCatalogue();
      const title = (key) => `${catalogue.get(key).label} (${catalogue.get(key).unit})`;
      assert.equal(await page.$eval('#key-pt-flux', (e) => e.textContent), title('pressure_flux'));
      assert.equal(await page.$eval('#key-pt-virial', (e) => e.textContent), title('pressure'));
      assert.equal(await bluePixels(page, 'chart-pt'), 0, 'no virial points until asked');

      await page.select('#table-name', 'sweep');
      const sweepTable = await download(page, () => page.click('#download-table'), 'md2d-sweep.csv');
      const [header, ...rows] = sweepTable.trim().split('\n');
      assert.match(header, /^slot,vmax,temperature,temperature_error,pressure,pressure_error,/);
      const shown = Number(/^(\d+) swept run/.exec(await page.$eval('#note-pt', (e) => e.textContent))[1]);
      assert.equal(rows.length, shown, 'a physical record for every point of the record');

      await page.click('#pt-virial');
      await page.waitForFunction(`(${bluePixelsInPage})('chart-pt', 0.75) > 0`, { polling: 100 });
      assert.match(await page.$eval('#note-pt', (e) => e.textContent),
                   /the virial P ± its standard error on the right axis\.$/);
      await page.click('#pt-virial');
      await page.waitForFunction(`(${bluePixelsInPage})('chart-pt', 0.75) === 0`, { polling: 100 });
    });
    // Switched off, V-MAX stays where the sweep left it.
    await page.click('#sweep');
    const vmax = await page.$eval('#in-vmax', (e) => e.value);
    await runFor(page, 400);
    assert.equal(await page.$eval('#in-vmax', (e) => e.value), vmax);
    assertNoProblems(page);
  });

  test('D(t): the module\'s table of D by time scale, Enskog\'s D and the window D is taken over',
       async (t) => {
    const page = await openPage(t);
    await initialize(page);
    await runFor(page, 700);
    await page.waitForFunction(() => /^D at \d+ time scales/.test(document.getElementById('note-diffusion').textContent));

    const download_ = async (name) => {
      await page.select('#table-name', name);
      return csvRows(await download(page, () => page.click('#download-table'), `md2d-${name}.csv`));
    };
    const table = await download_('diffusion');
    const summary = new Map((await download_('summary')).map((row) => [row.quantity, Number(row.mean)]));
    const valued = table.filter((row) => row.diffusion !== '' && Number(row.time) > 0);
    assert.ok(valued.length >= 5, `${valued.length} time scales with a value`);
    const shown = Number(/^D at (\d+) time scales/.exec(await page.$eval('#note-diffusion', (e) => e.textContent))[1]);
    assert.equal(shown, valued.length, 'a point for every time scale of the table with a value');

    // The key in the catalogue's words, the window D is taken over with the summary's time.
    const catalogue = await moduleCatalogue();
    const taken = summary.get('diffusion_time');
    assert.ok(valued.some((row) => Number(row.time) === taken), 'D is taken over one of the time scales');
    assert.equal(await page.$eval('#key-reported', (e) => e.textContent),
                 `${catalogue.get('diffusion_time').label} t = ${taken}`);
    assert.equal(await page.$eval('#key-enskog', (e) => e.textContent), catalogue.get('diffusion_enskog').label);

    // Drawn: the points (violet), Enskog's line (teal) across them, and the dashed line at the
    // window D is taken over, through the point of that time scale.
    const [violet, teal, grey] = await page.evaluate(colourColumnsInPage, 'chart-diffusion',
                                                     [[109, 40, 217], [15, 118, 110], [100, 116, 139]]);
    const columnsWith = (counts, least) => counts.flatMap((n, x) => (n >= least ? [x] : []));
    const plotHeight = await page.$eval('#chart-diffusion canvas', (e) => e.height);
    const marker = columnsWith(grey, plotHeight * 0.25);
    assert.ok(marker.length >= 1 && marker.length <= 3, `one dashed line (columns ${marker})`);
    const points = columnsWith(violet, 1);
    // The points, one blob of columns each (the dashed line may cut one), in the table's order
    // of time.
    const blobs = points.reduce((list, x) => {
      if (list.length > 0 && x - list.at(-1).at(-1) <= 5)
        list.at(-1).push(x);
      else
        list.push([x]);
      return list;
    }, []);
    assert.equal(blobs.length, valued.length, 'a point drawn for every time scale');
    const on = blobs.findIndex((blob) => blob[0] - 3 <= marker[0] && marker[0] <= blob.at(-1) + 3);
    assert.equal(on, valued.findIndex((row) => Number(row.time) === taken),
                 'the dashed line through the point of the window D is taken over');
    const line = columnsWith(teal, 1);
    assert.ok(line.length > 0 && line[0] <= points[0] + 4 && line.at(-1) >= points.at(-1) - 4,
              'Enskog\'s D across the points');
    assertNoProblems(page);
  });

  test('phone and desktop layouts, with screenshots', async (t) => {
    const folder = process.env.MD2D_SCREENSHOTS === '1'
      ? join(repo, 'docs') : mkdtempSync(join(tmpdir(), 'md2d-page-shots-'));
    const layouts = [
      // name, viewport, the canvas beside the charts
      ['web-phone.png', { width: 390, height: 844, deviceScaleFactor: 2 }, false],
      ['web-desktop.png', { width: 1280, height: 800, deviceScaleFactor: 1 }, true],
    ];
    for (const [name, viewport, sideBySide] of layouts) {
      const page = await openPage(t, viewport);
      await page.click('#sweep');
      await initialize(page);
      await runFor(page, 1500);
      // The last frame drawn and laid out.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const box = await page.evaluate(() => {
        const rect = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
        return {
          scrollWidth: document.documentElement.scrollWidth,
          canvas: rect('particles'),
          charts: rect('chart-energy'),
          smallest: Math.min(...[...document.querySelectorAll('label, output, button, td, th, p')]
            .filter((e) => e.offsetParent !== null)
            .map((e) => parseFloat(getComputedStyle(e).fontSize))),
        };
      });
      assert.ok(box.scrollWidth <= viewport.width, `${name}: nothing wider than the screen`);
      assert.ok(box.smallest >= 11, `${name}: no text under 11 px (${box.smallest})`);
      if (sideBySide) {
        assert.ok(box.canvas.right <= box.charts.left, `${name}: the view beside the charts`);
        assert.ok(box.canvas.bottom <= viewport.height, `${name}: the whole view on screen`);
      } else {
        assert.ok(box.canvas.width >= viewport.width - 60, `${name}: the view full width`);
        assert.ok(box.charts.top > box.canvas.bottom, `${name}: one column`);
      }
      await page.screenshot({ path: join(folder, name) });
      assertNoProblems(page);
      }
  });
});
