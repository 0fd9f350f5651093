// Step cycles per second at N = 500 for three states (sparse, gas, liquid): the WebAssembly
// module in headless Chromium and in Node, and the native md2d-batch. Each figure is the best
// of three runs of K cycles after 20 cycles of warm-up; the native one is the time of
// --cycles K less that of --cycles 0 (start-up and set-up).
//
//   bash tools/build.sh md2d-batch && bash tools/build-web.sh && node bench/web-speed.mjs [K]
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const cycles = Number(process.argv[2] ?? 600);
const native = join(root, 'build/tools/md2d-batch/md2d-batch');
const states = { sparse: ['500', '1', '0.25', '1'], gas: ['500', '3', '0.25', '2'],
                 liquid: ['500', '6', '0.25', '1.5'] };

// In the page or in Node: the best rate of three timed runs of the module.
async function moduleRates(createMd2d, options, stateList, k) {
  const md = await createMd2d(options);
  const rates = {};
  for (const [name, texts] of stateList) {
    let best = 0;
    for (let repeat = 0; repeat < 3; ++repeat) {
      const run = md.Run.setUp(...texts);
      run.cycles(20);
      const start = performance.now();
      run.cycles(k);
      best = Math.max(best, k / ((performance.now() - start) / 1000));
      run.dispose();
    }
    rates[name] = best;
  }
  return rates;
}

function nativeRate(texts) {
  const args = ['--particles', texts[0], '--density', texts[1], '--dt', texts[2], '--vmax',
                texts[3], '--table', 'none', '--quiet'];
  const time = (n) => {
    let best = Infinity;
    for (let repeat = 0; repeat < 3; ++repeat) {
      const start = process.hrtime.bigint();
      spawnSync(native, [...args, '--cycles', String(n)]);
      best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
    }
    return best;
  };
  return cycles / (time(cycles + 20) - time(20));
}

async function browserRates() {
  const puppeteer = createRequire(join(root, 'web/package.json'))('puppeteer-core');
  const server = spawn(process.execPath, [join(root, 'tools/serve-web.mjs'), '--port', '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((resolve) => server.stdout.on('data', (data) => {
    const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(data));
    if (found)
      resolve(found[0]);
  }));
  const browser = await puppeteer.launch({
    executablePath: process.env.MD2D_CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage();
    // The timing code is handed over as text: let it be evaluated despite the page's policy.
    await page.setBypassCSP(true);
    await page.goto(address, { waitUntil: 'load' });
    return await page.evaluate(async (source, stateList, k) => {
      await new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'md2d-core.js';
        script.onload = resolve;
        script.onerror = reject;
        document.head.append(script);
      });
      const rates = (0, eval)(`(${source})`);
      return rates(globalThis.createMd2d, {}, stateList, k);
    }, moduleRates.toString(), Object.entries(states), cycles);
  } finally {
    await browser.close();
    server.kill();
  }
}

const createMd2d = createRequire(import.meta.url)(join(root, 'build-web/md2d-core.js'));
const inNode = await moduleRates(
  createMd2d, { wasmBinary: readFileSync(join(root, 'build-web/md2d-core.wasm')) },
  Object.entries(states), cycles);
const inBrowser = await browserRates();
console.log(`step cycles per second at N = 500, dt 0.25, best of 3 runs of ${cycles} cycles`);
console.log('state    native  chromium  node    chromium/native');
for (const name of Object.keys(states)) {
  const nativeCycles = nativeRate(states[name]);
  console.log(`${name.padEnd(8)} ${nativeCycles.toFixed(0).padStart(6)}  ` +
              `${inBrowser[name].toFixed(0).padStart(8)}  ${inNode[name].toFixed(0).padStart(6)}  ` +
              `${(inBrowser[name] / nativeCycles).toFixed(2).padStart(15)}`);
}
