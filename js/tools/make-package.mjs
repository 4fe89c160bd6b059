// Writes the npm package into OUT: the sources of js/src, the WebAssembly
// module, and what comes from the module's own metadata table (the library's
// one table of names, symbols, units and ranges): metadata.js, the
// TypeScript declarations and package.json's version.
//
//   node js/tools/make-package.mjs WASM OUT
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [wasmPath, out] = process.argv.slice(2);
if (!wasmPath || !out) {
  console.error("usage: node make-package.mjs WASM OUT");
  process.exit(2);
}
const js = join(dirname(fileURLToPath(import.meta.url)), "..");
const root = join(js, "..");

// The table, from the module itself.
const module = await WebAssembly.compile(readFileSync(wasmPath));
let memory;
const none = () => 8;
const { exports: x } = await WebAssembly.instantiate(module, {
  wasi_snapshot_preview1: { fd_write: none, fd_close: none, fd_seek: none },
});
memory = x.memory;
x._initialize();
const p = x.tuq_metadata_json();
const bytes = new Uint8Array(memory.buffer, p);
const metadata = JSON.parse(new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0))));
// JSON has no infinity: an absent bound is stored as null, read back here.
for (const e of metadata.exports)
  for (const s of e.inputs) {
    if (s.limits.lo === null) s.limits.lo = -Infinity;
    if (s.limits.hi === null) s.limits.hi = Infinity;
  }

mkdirSync(join(out, "bin"), { recursive: true });
const text = JSON.stringify(metadata, (k, v) => (v === Infinity ? "__INF__" : v === -Infinity ? "__NINF__" : v), 2)
  .replaceAll('"__INF__"', "Infinity").replaceAll('"__NINF__"', "-Infinity");
writeFileSync(join(out, "metadata.js"),
  "// Generated from the library's metadata table by js/tools/make-package.mjs.\n" +
  "// What every export reads and writes: symbols, meanings, units, ranges (the\n" +
  "// checked bounds as limits) and notes, in ordinal order.\n" +
  `export const metadata = ${text};\n`);

for (const f of readdirSync(join(js, "src"))) if (f.endsWith(".js")) copyFileSync(join(js, "src", f), join(out, f));
for (const f of readdirSync(join(js, "src", "bin"))) copyFileSync(join(js, "src", "bin", f), join(out, "bin", f));
copyFileSync(wasmPath, join(out, "ext_tuq.wasm"));
copyFileSync(join(js, "README.md"), join(out, "README.md"));
copyFileSync(join(root, "LICENSE"), join(out, "LICENSE"));

const pkg = JSON.parse(readFileSync(join(js, "package.json"), "utf8"));
pkg.version = metadata.version;
writeFileSync(join(out, "package.json"), JSON.stringify(pkg, null, 2) + "\n");

// ---- TypeScript declarations ------------------------------------------------
const { NAMED, DRAWS } = await import(join(out, "names.js"));
const byName = new Map(metadata.exports.map((e) => [e.name, e]));
const camel = (n) => n.split("_").map((w) => w[0].toUpperCase() + w.slice(1)).join("");
const doc = (lines, indent = "") =>
  `${indent}/**\n${lines.map((l) => `${indent} * ${l}`.trimEnd()).join("\n")}\n${indent} */\n`;
const slotLine = (s) => `${s.symbol}${s.unit === "-" ? "" : ` [${s.unit}]`}: ${s.meaning}${s.range ? ` (range ${s.range})` : ""}`;
let d = "// Generated from the library's metadata table by js/tools/make-package.mjs.\n\n";
d += `export type ExportName =\n${metadata.exports.map((e) => `  | "${e.name}"`).join("\n")};\n\n`;
d += `export interface Limits { lo: number; hi: number; lo_open: boolean; hi_open: boolean; count: boolean; outside: string }
export interface InputSlot { symbol: string; meaning: string; unit: string; range: string; unread: boolean; limits: Limits }
export interface OutputSlot { symbol: string; meaning: string; unit: string; range: string; caveat: string; column: string; per_area_of: number }
export interface ExportInfo {
  name: ExportName; function: string; ordinal: number; purpose: string; active: boolean; when_inactive: string;
  inactive_writes: number; inputs: InputSlot[]; outputs: OutputSlot[]; notes: string[];
}
export declare const metadata: { version: string; exports: ExportInfo[] };
export declare const version: string;

export interface CallOptions { check?: boolean; rows?: number }
/** One row's result: outputs in order (NaN where the export left one alone). */
export interface RowResult {
  outputs: number[]; written: boolean[]; echo: number | undefined; warnings: string[]; units: string[];
}
/** Many rows' results: outputs row after row; warned[i] = 1 for a row with a domain warning. */
export interface RowsResult {
  rows: number; outputs: Float64Array; written: Uint8Array; echo?: Int32Array; warned?: Uint8Array; warnedRows?: number;
}
export interface Warning { input: number; kind: string; text: string }
export type ExportFunction = {
  (inputs: number[], active?: number, options?: CallOptions): RowResult;
  (inputs: Float64Array, active?: number | Int32Array, options?: CallOptions): RowsResult;
};
export declare function call(name: ExportName, inputs: number[], active?: number, options?: CallOptions): RowResult;
export declare function call(name: ExportName, inputs: Float64Array, active?: number | Int32Array, options?: CallOptions): RowsResult;
export declare function warnings(name: ExportName, inputs: ArrayLike<number>, active?: number): Warning[];

`;
for (const e of metadata.exports)
  d += doc([`${e.name} (ordinal ${e.ordinal}): ${e.purpose}.`, "Inputs:", ...e.inputs.map(slotLine),
            "Outputs:", ...e.outputs.map(slotLine)]) + `export declare const ${e.name}: ExportFunction;\n`;
d += "\n";
const fnDecls = [];
for (const spec of NAMED) {
  const e = byName.get(spec.export);
  const args = e.inputs.filter((_, k) => !spec.skip.includes(k));
  const R = `${camel(spec.name)}Result`;
  const opts = `{ ${e.active ? "active?: number | ArrayLike<number>; " : ""}check?: boolean }`;
  d += `export interface ${R}<T> {\n${e.outputs.map((s) => doc([slotLine(s)], "  ") + `  ${s.symbol}: T;`).join("\n")}\n}\n`;
  d += `export interface ${camel(spec.name)}Function {\n`;
  d += `  (${args.map((s) => `${s.symbol}: number`).join(", ")}, options?: ${opts}): ${R}<number> & { readonly warnings: string[] };\n`;
  d += `  (${args.map((s) => `${s.symbol}: number | ArrayLike<number>`).join(", ")}, options?: ${opts}): ${R}<Float64Array> & { readonly warnings: string[] };\n`;
  d += `  (named: { ${args.map((s) => `${s.symbol}: number | ArrayLike<number>`).join("; ")}${e.active ? "; active?: number | ArrayLike<number>" : ""}; check?: boolean }): ${R}<number | Float64Array> & { readonly warnings: string[] };\n`;
  d += `  readonly export: "${e.name}";\n  readonly args: string[];\n}\n`;
  d += doc([`${e.purpose[0].toUpperCase()}${e.purpose.slice(1)}: the export ${e.name}.`, ...args.map(slotLine)]);
  d += `export declare const ${spec.name}: ${camel(spec.name)}Function;\n\n`;
  fnDecls.push(`  ${spec.name}: ${camel(spec.name)}Function;`);
}
for (const spec of DRAWS) {
  const e = byName.get(spec.export);
  d += doc([`${e.purpose[0].toUpperCase()}${e.purpose.slice(1)}, n times: n ${e.name} calls with the active word 1.`]);
  d += `export declare function ${spec.name}(n: number): Float64Array;\n`;
  fnDecls.push(`  ${spec.name}(n: number): Float64Array;`);
}
d += `
/** A module instance: its own memory and its own generator state. */
export interface ExtTuq {
  metadata: typeof metadata;
  info(name: ExportName): ExportInfo;
  closestExport(name: string | Uint8Array): string;
  call(name: ExportName, inputs: number[], active?: number, options?: CallOptions): RowResult;
  call(name: ExportName, inputs: Float64Array, active?: number | Int32Array, options?: CallOptions): RowsResult;
  warnings(name: ExportName, inputs: ArrayLike<number>, active?: number): Warning[];
  outputUnit(name: ExportName, k: number, inputs: ArrayLike<number>): string;
  formatNumber(v: number): string;
  formatShortest(v: number): string;
  parseNumber(text: string): { value: number } | { problem: string };
${fnDecls.join("\n")}
}
export declare function instantiate(): Promise<ExtTuq>;
declare const tuq: ExtTuq;
export default tuq;
export declare const NAMED: { name: string; export: ExportName; skip: number[] }[];
export declare const DRAWS: { name: string; export: ExportName }[];
`;
writeFileSync(join(out, "index.d.ts"), d);
