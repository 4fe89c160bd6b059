// The installed package, as a user imports it (run.sh installs the tarball
// beside these files): the named functions, call() on rows, the errors, the
// domain warnings, the metadata, the batch command's bytes against the
// native tool (EXT_TUQ_NATIVE_TOOL) and the corpus hashes against the
// committed ones (EXT_TUQ_SOURCE_DIR).
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import {
  closeSync, existsSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

import tuq, {
  call, metadata, instantiate, pipe_pair_loss, twin_pipe_loss, solar_radiation, water_draws,
  radiator_output, uniform, MPUK_, SOLAR_RADIATION, NAMED, DRAWS,
} from "ext-tuq";
import { corpusHashes } from "./corpus.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = process.env.EXT_TUQ_SOURCE_DIR;
const native = process.env.EXT_TUQ_NATIVE_TOOL;

// Fresh instances (each its own generator state), made before the tests.
const spare = [await instantiate(), await instantiate(), await instantiate()];
const fresh = () => spare.pop();

test("named functions: the export's results by symbol, in order or by name", () => {
  const r = pipe_pair_loss(5, 3, 80, 50, 8);
  assert.deepEqual(Object.keys(r), metadata.exports.find((e) => e.name === "MPUK_").outputs.map((s) => s.symbol));
  assert.deepEqual(Object.values(r), call("MPUK_", [5, 3, 80, 50, 8]).outputs);
  assert.deepEqual(pipe_pair_loss({ size: 5, series: 3, T1: 80, T2: 50, Tg: 8 }), r);
  assert.equal(r.warnings.length, 0);
  // WATER's input 1 is never read: not an argument, passed as 0.
  const w = water_draws.args;
  assert.equal(w.length, 3);
  assert.deepEqual(Object.values(fresh().water_draws(10, 0.5, 0.5)),
                   fresh().call("WATER", [10, 0, 0.5, 0.5]).outputs);
});

test("named functions: arrays broadcast against numbers, one row per element", () => {
  const T1 = [60, 70, 80, 90];
  const r = twin_pipe_loss(5, 3, T1, 50, new Float64Array([8, 8, 8, 8]));
  assert.ok(r.q1 instanceof Float64Array && r.q1.length === 4);
  T1.forEach((t, i) => {
    const one = twin_pipe_loss(5, 3, t, 50, 8);
    for (const k of Object.keys(one)) assert.ok(Object.is(r[k][i], one[k]), `${k}[${i}]`);
  });
  assert.throws(() => twin_pipe_loss(5, 3, [1, 2], 50, [1, 2, 3]), /do not broadcast: T1 \(2\), Tg \(3\)/);
  // An active word per row.
  const s = solar_radiation([172, 172], 12, 50, { active: [1, 0] });
  assert.equal(s.G0[1], 0);
  assert.ok(Number.isNaN(s.E0[1]));
  assert.equal(s.G0[0], solar_radiation(172, 12, 50).G0);
});

test("call() on rows: the same bits as one call per row; echo and written", () => {
  const rows = [[5, 3, 80, 50, 8], [16, 4, 80, 50, 8], [99, 3, 80, 50, 8], [2, 1, -20, 130, 25]];
  const r = MPUK_(new Float64Array(rows.flat()));
  assert.equal(r.rows, 4);
  rows.forEach((x, i) => {
    const one = call("MPUK_", x);
    assert.ok(Object.is(r.outputs[2 * i], one.outputs[0]) && Object.is(r.outputs[2 * i + 1], one.outputs[1]));
  });
  assert.deepEqual([...r.warned], [0, 0, 1, 0]);
  assert.equal(r.warnedRows, 1);
  const s = SOLAR_RADIATION(new Float64Array([172, 12, 50, 172, 12, 50]), new Int32Array([7, 0]));
  assert.deepEqual([...s.echo], [7, 0]);
  assert.deepEqual([...s.written], [1, 1, 1, 1, 1, 1, 0, 0, 0, 0]);
  const one = SOLAR_RADIATION([172, 12, 50], 0);
  assert.deepEqual(one.written, [true, false, false, false, false]);
  assert.equal(one.echo, 0);
});

test("errors: wrong names, counts, types and words are named", () => {
  assert.throws(() => call("MPUKK", [1]), /unknown export 'MPUKK'; did you mean 'MPUK_'\?/);
  assert.throws(() => call("nothing like it", []), (e) => e instanceof RangeError && !/did you mean/.test(e.message));
  assert.throws(() => call("MPUK_", [5, 3, 80, 50]), /MPUK_ takes 5 inputs, 4 given/);
  assert.throws(() => call("MPUK_", new Float64Array(7)), /not whole rows/);
  assert.throws(() => call("MPUK_", [5, 3, "80", 50, 8]), /input 2 \(T1\) must be a number/);
  assert.throws(() => call("MPUK_", [5, 3, 80, 50, 8], 1), /does not read the active word/);
  assert.throws(() => call("SOLAR_RADIATION", [172, 12, 50], 1.5), /integer in the 32-bit range/);
  assert.throws(() => call("EXT_TUQ1", new Float64Array(0)), /options.rows/);
  assert.throws(() => pipe_pair_loss(5, 3, 80), /takes 5 arguments \(size, series, T1, T2, Tg\), 3 given/);
  assert.throws(() => pipe_pair_loss({ size: 5, series: 3, T1: 80, T2: 50 }), /missing argument 'Tg'/);
  assert.throws(() => pipe_pair_loss({ size: 5, series: 3, T1: 80, T2: 50, Tg: 8, Tx: 1 }), /unknown argument 'Tx'/);
  assert.throws(() => pipe_pair_loss(5, 3, 80, 50, 8, { active: 0 }), /takes no active word/);
  assert.throws(() => uniform(-1), /integer >= 0/);
});

test("domain warnings: the table's texts, on one row and on named rows", () => {
  const w = call("MPUK_", [99, 3, 80, 50, 8]).warnings;
  assert.equal(w.length, 1);
  assert.match(w[0], /^size = 99 is outside its range 0 to 16/);
  assert.deepEqual(tuq.warnings("MPUK_", [99, 3, 80, 50, 8]).map((x) => x.input), [0]);
  const r = pipe_pair_loss([5, 99], 3, 80, 50, 8);
  assert.deepEqual(r.warnings, [`row 1: ${w[0]}`]);
  assert.deepEqual(pipe_pair_loss(99, 3, 80, 50, 8, { check: false }).warnings, []);
  // An inactive call computes nothing: nothing is checked.
  assert.deepEqual(call("SOLAR_RADIATION", [400, 12, 50], 0).warnings, []);
  assert.ok(call("SOLAR_RADIATION", [400, 12, 50]).warnings.length > 0);
  // A per-area output whose area is not divided by is in W.
  const e = metadata.exports.find((x) => x.name === "TRANSMRAD_4WALLDISTRIB");
  const x = [100, 200, 300, 400, 10, 0, 8, 9, 40, 0.5];
  assert.deepEqual(call(e.name, x).units, ["W/m²", "W", "W/m²", "W/m²", "W/m²"]);
});

test("the generator's state lives in the instance", async () => {
  const a = fresh(), b = await instantiate();
  const x = a.uniform(5), y = b.uniform(3);
  assert.deepEqual([...x.subarray(0, 3)], [...y]);
  assert.deepEqual([...b.uniform(2)], [...x.subarray(3)]);
  for (const v of x) assert.ok(v > 0 && v < 1);
  assert.equal(radiator_output.export, "TUQ_RADIATOR_CALC");
});

test("the module exports the eleven functions; the package each by its C name", async () => {
  const pkg = await import("ext-tuq");
  const wasm = readFileSync(join(here, "node_modules", "ext-tuq", "ext_tuq.wasm"));
  const names = WebAssembly.Module.exports(new WebAssembly.Module(wasm)).map((x) => x.name);
  for (const e of metadata.exports) {
    assert.ok(names.includes(e.name), e.name);
    assert.equal(typeof pkg[e.name], "function", e.name);
  }
});

test("metadata: eleven exports in ordinal order, each with its named function", () => {
  assert.deepEqual(metadata.exports.map((e) => e.ordinal), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  for (const e of metadata.exports)
    for (const s of e.inputs) assert.ok(typeof s.limits.lo === "number" && s.limits.lo <= s.limits.hi, `${e.name} ${s.symbol}`);
  const named = [...NAMED.map((n) => n.export), ...DRAWS.map((n) => n.export)].sort();
  assert.deepEqual(named, metadata.exports.map((e) => e.name).sort());
  for (const n of [...NAMED, ...DRAWS]) assert.equal(typeof tuq[n.name], "function", n.name);
});

// The batch files: docs/examples and the cases here (header, byte-order
// mark, CR LF, comments, hexadecimal numbers, warnings, several exports, bad
// lines, WATER's N_out, infinities, padded lines), and those made below,
// each with the option sets below. (No set runs EXT_TUQ1 inactive nor
// RANDOM_UNIFORM: they draw from the C runtime's rand, not the library's.)
const batches = [
  ...(source ? readdirSync(join(source, "docs/examples")).filter((f) => f.endsWith(".csv")).map((f) => join(source, "docs/examples", f)) : []),
  ...readdirSync(join(here, "batches")).map((f) => join(here, "batches", f)),
];
const optionSets = [[], ["--echo-inputs"], ["--quiet"], ["--inactive"], ["--active", "3", "--echo-inputs"],
                    ["--json"], ["--json", "--inactive", "--quiet"], ["--json", "--echo-inputs"],
                    ["--keep-going"], ["--keep-going", "--json"], ["--keep-going", "--active", "2", "--echo-inputs"]];

// Files as bytes: bad lines of every kind, for --keep-going (export names
// that are not UTF-8, which messages escape, beside one that is), a bad
// first line (the header still names the first export's columns), and no
// export known at all.
const made = mkdtempSync(join(tmpdir(), "ext-tuq-batch-"));
after(() => rmSync(made, { recursive: true, force: true }));
const make = (name, text) => {
  const path = join(made, name);
  writeFileSync(path, Buffer.from(text, "latin1"));
  return path;
};
const madeBatches = [
  make("bad-lines.csv", "MPUK_,5,3,80,50,8\nMP\xffUK_,5,3,80,50,8\nMP\xc3\x9cK_,1\n\xc0\xafMPUK,1\n\xed\xa0\x80\xf4\x90\x80\x80,1\n" +
       "MPUK_,5,3,80,50\nMPUK_,5,,80,50,8\nMPUK_,5,3,80,50,8\rMPUK_,1\nWATER,10,0,0.5,0.5\n" +
       "MPUK_,5,3,8O,50,8\nSOLAR_RADIATION,172,12,1e400\nSOLAR_RADIATION,172,12,50\n"),
  make("bad-first.csv", "MPUKK,5,3,80,50,8\nMPUK_,5,3,80,50,8\n"),
  make("none-known.csv", "export,x0\nnothing,1\n\xff\n"),
];

// The native tool and the package's command on the same arguments (and
// standard input): the same status and bytes.
const bin = join(here, "node_modules", ".bin", "ext-tuq");
function same(args, spawnOptions = {}) {
  const mine = spawnSync(bin, args, spawnOptions);
  const theirs = spawnSync(native, args, spawnOptions);
  const what = `ext-tuq ${args.join(" ")}`;
  assert.equal(mine.status, theirs.status, `${what}: status\n${mine.stderr}`);
  if (mine.stdout) assert.ok(mine.stdout.equals(theirs.stdout), `${what}: standard output\n${mine.stdout}\n--\n${theirs.stdout}`);
  assert.ok(mine.stderr.equals(theirs.stderr), `${what}: standard error\n${mine.stderr}\n--\n${theirs.stderr}`);
  return theirs;
}

test("npx ext-tuq batch writes the native tool's bytes", { skip: !native && "EXT_TUQ_NATIVE_TOOL not set" }, () => {
  assert.ok(batches.length >= 8);
  const statuses = new Set();
  for (const file of [...batches, ...madeBatches])
    for (const options of optionSets) statuses.add(same([...options, "batch", file]).status);
  assert.deepEqual([...statuses].sort(), [0, 1, 2]);
  // Standard input, named <stdin> in messages.
  for (const [file, options] of [["mixed.csv", []], ["number.csv", ["--keep-going"]], ["padded.csv", ["--json", "--keep-going"]]])
    same([...options, "batch", "-"], { input: readFileSync(join(here, "batches", file)) });
});

test("npx ext-tuq batch reads back the tool's own mixed output cut to its inputs",
     { skip: !native && "EXT_TUQ_NATIVE_TOOL not set" }, () => {
  const cells = (text) => text.trimEnd().split("\n").map((l) => l.split(","));
  const first = same(["--echo-inputs", "batch", join(here, "batches", "mixed.csv")]);
  const table = cells(String(first.stdout));
  const nIn = table[0].filter((c) => /^x\d+$/.test(c)).length;
  // Without the line numbers and the outputs: export,x0,...,x10, each row
  // padded with empty fields to the widest.
  const cut = make("cut.csv", table.map((r) => r.slice(1, 2 + nIn).join(",")).join("\n") + "\n");
  assert.match(readFileSync(cut, "latin1"), /^export,x0,.*\nMPUK_,5,3,80,50,8,,,,,,\n/);
  const again = same(["--echo-inputs", "batch", cut]);
  assert.equal(again.status, 0);
  // The same rows, numbered by their lines in the cut file.
  assert.deepEqual(cells(String(again.stdout)).map((r) => r.slice(1)), table.map((r) => r.slice(1)));
});

test("npx ext-tuq: usage, file and write errors as the native tool words them",
     { skip: !native && "EXT_TUQ_NATIVE_TOOL not set" }, () => {
  const file = join(here, "batches", "water.csv");
  for (const args of [[], ["batch"], ["batch", file, file], ["--bogus", "batch", file], ["-j", "batch", file],
                      ["batch", "-j"], ["--active"], ["--active", "1.5", "batch", file], ["--active", "3000000000", "batch", file],
                      ["--json", "--echo-inputs", "batch", file], ["--markdown", "batch", file],
                      ["--version", "batch"], ["batch", "--", "-80"], ["batch", join(made, "missing.csv")], ["batch", made]])
    same(args);
  // Standard output on a full device: the rows are lost, the batch fails.
  if (existsSync("/dev/full")) {
    const full = openSync("/dev/full", "w");
    try {
      for (const args of [["batch", file], ["--keep-going", "batch", join(here, "batches", "padded.csv")]])
        assert.equal(same(args, { stdio: ["pipe", full, "pipe"] }).status, 1);
    } finally {
      closeSync(full);
    }
  }
});

test("the corpus hashes equal the committed portable ones (the runtime's rand excepted)",
     { skip: !source && "EXT_TUQ_SOURCE_DIR not set" }, async () => {
  const want = readFileSync(join(source, "tests/repro/portable.hashes"), "utf8").split("\n").filter(Boolean);
  const got = corpusHashes(await instantiate()).split("\n").filter(Boolean);
  // EXT_TUQ1 inactive and RANDOM_UNIFORM draw from the C runtime's rand.
  const keep = (l) => !/^(EXT_TUQ1|RANDOM_UNIFORM) /.test(l);
  assert.deepEqual(got.filter(keep), want.filter(keep));
  assert.equal(got.length, 11);
});
