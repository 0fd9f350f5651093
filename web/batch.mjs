#!/usr/bin/env node
// md2d-batch in WebAssembly: the same options, tables, messages and exit status as the native
// program, from the same C++ compiled by tools/build-web.sh. Run files are read and written on
// the real file system.
//
//   node web/batch.mjs --particles 100 --cycles 200 --table summary
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// Beside this file in build-web/batch/, or there from the source folder web/.
const folder = [here, join(here, '..', 'build-web', 'batch')].find((candidate) =>
  existsSync(join(candidate, 'md2d-batch.wasm')));
if (folder === undefined) {
  process.stderr.write('md2d-batch: the WebAssembly build is missing; ' +
                       'bash tools/build-web.sh builds it.\n');
  process.exit(2);
}

const createMd2dBatch = createRequire(import.meta.url)(join(folder, 'md2d-batch.js'));
// The WebAssembly is read here: this emscripten's loader would fetch() a file path, which
// Node's fetch refuses. main() runs once it is compiled and ends the process with its status.
createMd2dBatch({
  wasmBinary: readFileSync(join(folder, 'md2d-batch.wasm')),
  arguments: process.argv.slice(2),
  thisProgram: 'md2d-batch',
});
