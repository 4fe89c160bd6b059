#!/usr/bin/env node
// ext-tuq batch FILE|- over the WebAssembly module: the native tool's batch
// command, the same bytes out (see batch.js).
import { readFileSync } from "node:fs";
import { instantiate, version } from "../index.js";
import { runBatch, EXIT_BAD_INPUT, EXIT_FAILURE } from "../batch.js";

const usage = `Usage: ext-tuq [OPTION]... batch FILE|-
  or:  ext-tuq --version
Run CSV rows of export calls (NAME,x0,x1,...) through the ext_tuq library
compiled to WebAssembly, writing the CSV of the native ext-tuq batch.

Options:
  --active N     the active word (default 1); --inactive sets it to 0
  --inactive     the active word 0
  --quiet        no domain warnings on standard error
  --echo-inputs  the inputs in the CSV too
  --json         JSON lines (one object per row) instead of the CSV
  --version      the version
  -h, --help     this text
`;

function bad(message) {
  process.stderr.write(`ext-tuq: ${message}\nTry 'ext-tuq --help'.\n`);
  process.exit(EXIT_BAD_INPUT);
}

const args = process.argv.slice(2);
const options = {};
const rest = [];
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  if (a === "--") { rest.push(...args.slice(i + 1)); break; }
  if (a === "-h" || a === "--help") { process.stdout.write(usage); process.exit(0); }
  else if (a === "--version") { process.stdout.write(`ext-tuq ${version} (WebAssembly)\n`); process.exit(0); }
  else if (a === "--quiet") options.quiet = true;
  else if (a === "--echo-inputs") options.echoInputs = true;
  else if (a === "--json") options.json = true;
  else if (a === "--inactive") { options.active = 0; options.activeGiven = true; }
  else if (a === "--active") {
    const v = args[++i];
    if (v === undefined || !/^[+-]?[0-9]+$/.test(v) || Number(v) < -2147483648 || Number(v) > 2147483647)
      bad(`--active needs an integer in the 32-bit range, got '${v ?? ""}'`);
    options.active = Number(v);
    options.activeGiven = true;
  } else if (a.startsWith("-") && a !== "-") bad(`unknown option '${a}'`);
  else rest.push(a);
}
if (options.json && options.echoInputs) {
  process.stderr.write("ext-tuq: --echo-inputs with --json has no meaning for batch (each JSON line carries its inputs)\n");
  process.exit(EXIT_BAD_INPUT);
}
if (rest[0] !== "batch") bad(rest.length ? `this front end runs only 'batch', not '${rest[0]}'` : "no command: batch FILE|-");
if (rest.length !== 2) bad("batch takes one FILE (or - for standard input)");

const file = rest[1];
let text;
try {
  text = readFileSync(file === "-" ? 0 : file).toString("latin1");
} catch (e) {
  process.stderr.write(`ext-tuq: batch: cannot read ${file}: ${e.message}\n`);
  process.exit(EXIT_FAILURE);
}
const tuq = await instantiate();
const r = runBatch(tuq, text, file === "-" ? "<stdin>" : file, options);
process.stdout.write(Buffer.from(r.out, "latin1"));
if (r.err) process.stderr.write(Buffer.from(r.err, "latin1"));
process.exitCode = r.status;
