// The WebAssembly exports under Node.js against the native library (a
// benchmark, not a test): per export, the ns of
//   native   one call through the function pointer (js/bench/native.cpp)
//   wasm     one call of the module's export from JavaScript, the vectors
//            already in the module's memory
//   row      one row of call(NAME, Float64Array of 4096 rows): the rows
//            loop inside the module, the copies in and out
//   call()   one call(NAME, [x...]) of the package: arguments checked,
//            vectors copied, result object made (no warnings: check false)
// best of five runs each, the same inputs every call (js/bench/rows.json).
//   node js/bench/bench.mjs PACKAGE_DIR NATIVE_PROGRAM LIBPATH
import { readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

const [pkg, nativeProgram, lib] = process.argv.slice(2);
const { instantiate } = await import(join(process.cwd(), pkg, "index.js"));
const rowsFile = new URL("./rows.json", import.meta.url);
const rows = JSON.parse(readFileSync(rowsFile, "utf8"));
const native = Object.fromEntries(execFileSync(nativeProgram, [lib, rowsFile.pathname]).toString()
  .trim().split("\n").map((l) => l.split(" ")).map(([n, t]) => [n, Number(t)]));

function best(fn, n) {
  let b = Infinity;
  for (let rep = 0; rep < 5; rep++) {
    const t0 = process.hrtime.bigint();
    fn(n);
    b = Math.min(b, Number(process.hrtime.bigint() - t0) / n);
  }
  return b;
}

const tuq = await instantiate();
// The raw exports, for the call from JavaScript with the vectors in place.
const { exports: x } = await WebAssembly.instantiate(
  await WebAssembly.compile(readFileSync(join(pkg, "ext_tuq.wasm"))),
  { wasi_snapshot_preview1: { fd_write: () => 8, fd_close: () => 8, fd_seek: () => 8 } });
x._initialize();
const p = x.tuq_alloc(4096);
const line = (cells) => `| ${cells.join(" | ")} |`;
console.log(line(["export", "native ns/call", "wasm ns/call", "wasm ns/row (4096 rows)", "call() ns", "wasm/native (call, row)"]));
console.log(line(["---", "---:", "---:", "---:", "---:", "---:"]));
for (const [name, input] of Object.entries(rows)) {
  const e = tuq.info(name);
  new Float64Array(x.memory.buffer, p, input.length).set(input);
  new Int32Array(x.memory.buffer, p + 2048, 1)[0] = 1;
  const f = x[name];
  const perCall = best((n) => { for (let i = 0; i < n; i++) f(0, 0, p, p + 2048, p + 1024, p + 2052); }, 2e6);
  const block = new Float64Array(4096 * input.length);
  for (let i = 0; i < 4096; i++) block.set(input, i * input.length);
  const opts = { check: false, rows: 4096 };
  const perRow = best((n) => { for (let i = 0; i < n / 4096; i++) tuq.call(name, block, e.active ? 1 : undefined, opts); }, 4096 * 200);
  const api = best((n) => { for (let i = 0; i < n; i++) tuq.call(name, input, undefined, { check: false }); }, 2e5);
  const nat = native[name];
  console.log(line([`\`${name}\``, nat.toFixed(1), perCall.toFixed(1), perRow.toFixed(1), api.toFixed(0),
                    `${(perCall / nat).toFixed(2)}x, ${(perRow / nat).toFixed(2)}x`]));
}
