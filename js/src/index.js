// ext-tuq: the ext_tuq library compiled to WebAssembly (wasm32-wasi, the
// library's own elementary functions), for Node.js and the browser.
//
// The module instance holds the library's state: the generator of EXT_TUQ1
// and WATER/WATER2 and the runtime's rand of RANDOM_UNIFORM start from their
// seeds in each instance (the package's default one, or one made by
// instantiate()), as in a freshly loaded library.
import { metadata } from "./metadata.js";
import { NAMED, DRAWS } from "./names.js";

export { metadata };
export const version = metadata.version;

const wasmUrl = new URL("./ext_tuq.wasm", import.meta.url);
let compiling = null;

function compileModule() {
  if (!compiling) {
    compiling = (async () => {
      if (wasmUrl.protocol === "file:" && typeof process !== "undefined" && process.versions?.node) {
        const { readFile } = await import("node:fs/promises");
        return WebAssembly.compile(await readFile(wasmUrl));
      }
      const response = await fetch(wasmUrl);
      if (!response.ok) throw new Error(`ext-tuq: cannot load ${wasmUrl}: ${response.status}`);
      return WebAssembly.compile(await response.arrayBuffer());
    })();
  }
  return compiling;
}

// The three WASI calls the C runtime links (its stdio): standard error goes
// to the console (only the runtime's abort message would use it); nothing is
// seekable or closable.
function wasiImports(memory) {
  const EBADF = 8;
  return {
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        const view = new DataView(memory().buffer);
        let text = "", total = 0;
        for (let i = 0; i < count; i++) {
          const p = view.getUint32(iovs + 8 * i, true), n = view.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(new Uint8Array(memory().buffer, p, n));
          total += n;
        }
        if (fd === 1 || fd === 2) console.error(text.replace(/\n$/, ""));
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close: () => EBADF,
      fd_seek: () => EBADF,
    },
  };
}

const utf8 = new TextDecoder(), toUtf8 = new TextEncoder();
const byName = new Map(metadata.exports.map((e) => [e.name, e]));
// A quiet NaN with a payload no export writes: an output still holding it
// was left alone.
const UNWRITTEN_HI = 0x7ff8dead, UNWRITTEN_LO = 0x5eedbeef;

function isRows(x) {
  return ArrayBuffer.isView(x) && !(x instanceof DataView);
}

function toInt32(value, what) {
  if (typeof value !== "number" || !Number.isInteger(value) || value < -2147483648 || value > 2147483647)
    throw new TypeError(`${what}: the active word must be an integer in the 32-bit range, got ${value}`);
  return value;
}

// One module instance of the library and its helpers.
export class ExtTuq {
  #x;
  #cap = 0;
  #base = 0;

  constructor(instance) {
    this.#x = instance.exports;
    this.metadata = metadata;
  }

  // The export's metadata by its C name; an unknown name throws, with the
  // nearest name where it looks like a misspelling.
  info(name) {
    const e = byName.get(name);
    if (e) return e;
    const nearest = typeof name === "string" ? this.closestExport(name) : "";
    throw new RangeError(`unknown export '${String(name)}'` +
      (nearest ? `; did you mean '${nearest}'?` : "") + " (metadata.exports lists all)");
  }

  // The export name nearest to `name` (a string, or its bytes as a
  // Uint8Array) where it looks like a misspelling of one, else "".
  closestExport(name) {
    const bytes = typeof name === "string" ? toUtf8.encode(name) : name;
    const p = this.#scratch(bytes.length + 1);
    new Uint8Array(this.#x.memory.buffer, p, bytes.length).set(bytes);
    return this.#string(this.#x.tuq_closest_export(p, bytes.length));
  }

  // A block of the module's memory of at least `bytes`, 16-byte aligned,
  // valid until the next call.
  #scratch(bytes) {
    if (bytes > this.#cap) {
      if (this.#base) this.#x.tuq_free(this.#base);
      this.#cap = Math.max(bytes, 2 * this.#cap, 4096);
      this.#base = this.#x.tuq_alloc(this.#cap);
      if (!this.#base) throw new RangeError(`ext-tuq: cannot allocate ${this.#cap} bytes`);
    }
    return this.#base;
  }

  #string(p) {
    const bytes = new Uint8Array(this.#x.memory.buffer, p);
    return utf8.decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  // Calls export `name`: on one row, inputs an array of numbers (as many as
  // the export reads), a result of plain numbers; on many rows, inputs a
  // Float64Array of rows one after the other (rows = length / inputs; for an
  // export without inputs, options.rows or the length of an Int32Array
  // active), a result of typed arrays. `active`: the active word (default
  // 1), one for all rows or an Int32Array of one per row; only the six
  // exports that read it take one. options.check (default true): the
  // domain warnings, texts on one row, flags on many.
  call(name, inputs = [], active, options = {}) {
    const e = this.info(name);
    const nIn = e.inputs.length, nOut = e.outputs.length;
    if (active !== undefined && !e.active)
      throw new TypeError(`${e.name} does not read the active word`);
    const check = options.check !== false;
    if (!isRows(inputs)) {
      if (!Array.isArray(inputs)) throw new TypeError(`${e.name}: inputs must be an array of numbers or a Float64Array`);
      if (inputs.length !== nIn) throw new RangeError(`${e.name} takes ${nIn} inputs, ${inputs.length} given`);
      for (let k = 0; k < nIn; k++)
        if (typeof inputs[k] !== "number")
          throw new TypeError(`${e.name}: input ${k} (${e.inputs[k].symbol}) must be a number, got ${typeof inputs[k]}`);
      const word = active === undefined ? 1 : toInt32(active, e.name);
      return this.#callOne(e, inputs, word, check);
    }
    if (!(inputs instanceof Float64Array)) throw new TypeError(`${e.name}: rows must be a Float64Array`);
    let rows;
    if (nIn > 0) {
      if (inputs.length % nIn !== 0)
        throw new RangeError(`${e.name} takes ${nIn} inputs a row: ${inputs.length} values are not whole rows`);
      rows = inputs.length / nIn;
    } else {
      rows = options.rows ?? (active instanceof Int32Array ? active.length : undefined);
      if (!Number.isInteger(rows) || rows < 0)
        throw new RangeError(`${e.name} reads no inputs: give options.rows, the number of calls`);
    }
    if (active instanceof Int32Array && active.length !== rows)
      throw new RangeError(`${e.name}: ${active.length} active words for ${rows} rows`);
    return this.#callRows(e, inputs, rows, active === undefined ? 1 : active, check);
  }

  #callOne(e, inputs, word, check) {
    const nIn = e.inputs.length, nOut = e.outputs.length;
    const p = this.#scratch(8 * (nIn + nOut) + 16);
    const mem = this.#x.memory.buffer;
    const f = new Float64Array(mem, p, nIn + nOut);
    const w = new Uint32Array(mem, p, 2 * (nIn + nOut) + 4);
    for (let k = 0; k < nIn; k++) f[k] = inputs[k];
    for (let k = 0; k < nOut; k++) {
      w[2 * (nIn + k)] = UNWRITTEN_LO;
      w[2 * (nIn + k) + 1] = UNWRITTEN_HI;
    }
    const words = new Int32Array(mem, p + 8 * (nIn + nOut), 2);
    words[0] = word;
    words[1] = 0x5a5a5a5a;
    this.#x.tuq_call_rows(e.ordinal, 1, p, nIn, p + 8 * (nIn + nOut), 0, p + 8 * nIn, nOut,
                          p + 8 * (nIn + nOut) + 4, 0);
    const outputs = [], written = [];
    for (let k = 0; k < nOut; k++) {
      const left = w[2 * (nIn + k)] === UNWRITTEN_LO && w[2 * (nIn + k) + 1] === UNWRITTEN_HI;
      written.push(!left);
      outputs.push(left ? NaN : f[nIn + k]);
    }
    const result = { outputs, written, echo: e.active ? words[1] : undefined };
    result.warnings = check ? this.warnings(e.name, inputs, word).map((x) => x.text) : [];
    result.units = e.outputs.some((s) => s.per_area_of >= 0) ? this.#units(e, f) : e.outputs.map((s) => s.unit);
    return result;
  }

  #callRows(e, inputs, rows, active, check) {
    const nIn = e.inputs.length, nOut = e.outputs.length;
    const perRow = active instanceof Int32Array;
    const inBytes = 8 * rows * nIn, outBytes = 8 * rows * nOut;
    const actBytes = 4 * (perRow ? rows : 1), echoBytes = 4 * rows;
    const pad = (n) => (n + 15) & ~15;
    const pIn = this.#scratch(pad(inBytes) + pad(outBytes) + pad(actBytes) + pad(echoBytes) + pad(rows) +
                              pad(rows * nOut));
    const pOut = pIn + pad(inBytes), pAct = pOut + pad(outBytes);
    const pEcho = pAct + pad(actBytes), pFlags = pEcho + pad(echoBytes), pWritten = pFlags + pad(rows);
    const mem = this.#x.memory.buffer;
    new Float64Array(mem, pIn, rows * nIn).set(inputs);
    if (perRow) new Int32Array(mem, pAct, rows).set(active);
    else new Int32Array(mem, pAct, 1)[0] = toInt32(active, e.name);
    // An output the export left alone: NaN, and written[j] = 0.
    this.#x.tuq_call_rows(e.ordinal, rows, pIn, nIn, pAct, perRow ? 1 : 0, pOut, nOut, pEcho, pWritten);
    const outputs = new Float64Array(mem, pOut, rows * nOut).slice();
    const written = new Uint8Array(mem, pWritten, rows * nOut).slice();
    const result = { rows, outputs, written };
    if (e.active) result.echo = new Int32Array(mem, pEcho, rows).slice();
    if (check) {
      const count = this.#x.tuq_warned_rows(e.ordinal, rows, pIn, pAct, perRow ? 1 : 0, pFlags);
      result.warned = new Uint8Array(this.#x.memory.buffer, pFlags, rows).slice();
      result.warnedRows = count;
    }
    return result;
  }

  // The domain warnings of one row: [{input, kind, text}], input the
  // position it is about (-1: several together).
  warnings(name, inputs, active = 1) {
    const e = this.info(name);
    if (inputs.length !== e.inputs.length)
      throw new RangeError(`${e.name} takes ${e.inputs.length} inputs, ${inputs.length} given`);
    const p = this.#scratch(8 * e.inputs.length + 8);
    new Float64Array(this.#x.memory.buffer, p, e.inputs.length).set(inputs);
    return JSON.parse(this.#string(this.#x.tuq_warnings(e.ordinal, p, toInt32(active, e.name))));
  }

  // The unit of output k for these inputs ("W" for a per-area output whose
  // area is not divided by).
  outputUnit(name, k, inputs) {
    const e = this.info(name);
    if (e.outputs[k]?.per_area_of === undefined || e.outputs[k].per_area_of < 0) return e.outputs[k]?.unit;
    const p = this.#scratch(8 * e.inputs.length + 8);
    new Float64Array(this.#x.memory.buffer, p, e.inputs.length).set(inputs);
    return this.#string(this.#x.tuq_output_unit(e.ordinal, k, p));
  }

  // The units of every output for the inputs at the start of `view` (a
  // view of the module's memory).
  #units(e, view) {
    return this.#string(this.#x.tuq_output_units(e.ordinal, view.byteOffset)).split("\t");
  }

  // The tool's number texts: 17 significant digits (printf's %.17g), and
  // the shortest text that reads back; NaN as "nan".
  formatNumber(v) {
    return this.#format(this.#x.tuq_format_number, v);
  }
  formatShortest(v) {
    return this.#format(this.#x.tuq_format_shortest, v);
  }
  #format(f, v) {
    const p = this.#scratch(32);
    const n = f(v, p);
    let s = "";
    const b = new Uint8Array(this.#x.memory.buffer, p, n);
    for (let i = 0; i < n; i++) s += String.fromCharCode(b[i]);
    return s;
  }

  // A number as the tool reads one (decimal, scientific, hexadecimal
  // floating point, nan, inf, blanks around): {value} or {problem}.
  parseNumber(text) {
    const bytes = toUtf8.encode(text);
    const p = this.#scratch(bytes.length + 16);
    const q = (p + bytes.length + 7) & ~7;
    new Uint8Array(this.#x.memory.buffer, p, bytes.length).set(bytes);
    const status = this.#x.tuq_parse_number(p, bytes.length, q);
    if (status === 0) return { value: new Float64Array(this.#x.memory.buffer, q, 1)[0] };
    return {
      problem: status === 2
        ? "is out of range: its magnitude exceeds the largest double, 1.7976931348623157e308"
        : status === 3
          ? "is out of range: it is not 0 but below the smallest double, 5e-324"
          : "is not a number",
    };
  }
}

// A new module instance: its own memory and its own generator state.
export async function instantiate() {
  const module = await compileModule();
  let memory = null;
  const instance = await WebAssembly.instantiate(module, wasiImports(() => memory));
  memory = instance.exports.memory;
  instance.exports._initialize();
  const tuq = new ExtTuq(instance);
  return Object.assign(tuq, namedFunctions(tuq));
}

// ---- The named functions ----------------------------------------------------

function plainObject(x) {
  return x !== null && typeof x === "object" && !Array.isArray(x) && !ArrayBuffer.isView(x);
}

function makeNamed(tuq, spec) {
  const e = byName.get(spec.export);
  const args = e.inputs.map((s, k) => ({ ...s, k })).filter((s) => !spec.skip.includes(s.k));
  const name = spec.name;
  const fn = function (...given) {
    // (x0, x1, ..., [options]) or ({symbol: value, ..., active, check}).
    let values, options = {};
    if (given.length === 1 && plainObject(given[0])) {
      const o = given[0];
      for (const key of Object.keys(o))
        if (!args.some((s) => s.symbol === key) && key !== "check" && !(e.active && key === "active"))
          throw new TypeError(`${name}(): unknown argument '${key}' (takes ${args.map((s) => s.symbol).join(", ")})`);
      values = args.map((s) => {
        if (!(s.symbol in o)) throw new TypeError(`${name}(): missing argument '${s.symbol}'`);
        return o[s.symbol];
      });
      options = o;
    } else {
      if (given.length === args.length + 1 && plainObject(given[args.length])) options = given.pop();
      if (given.length !== args.length)
        throw new TypeError(`${name}() takes ${args.length} arguments (${args.map((s) => s.symbol).join(", ")}), ${given.length} given`);
      values = given;
    }
    if (options.active !== undefined && !e.active) throw new TypeError(`${name}(): takes no active word`);
    // Arrays broadcast against numbers; all arrays of one length.
    let rows = -1;
    const named = args.map((s, i) => [s.symbol, values[i]]);
    if (e.active && options.active !== undefined) named.push(["active", options.active]);
    for (const [sym, v] of named) {
      if (Array.isArray(v) || ArrayBuffer.isView(v)) {
        if (rows >= 0 && v.length !== rows)
          throw new RangeError(`${name}(): lengths do not broadcast: ${named.filter(([, a]) => Array.isArray(a) || ArrayBuffer.isView(a)).map(([n, a]) => `${n} (${a.length})`).join(", ")}`);
        rows = v.length;
      } else if (typeof v !== "number") {
        throw new TypeError(`${name}(): ${sym} must be a number or an array of numbers, got ${typeof v}`);
      }
    }
    const check = options.check !== false;
    if (rows < 0) {
      const inputs = new Array(e.inputs.length).fill(0);
      args.forEach((s, i) => { inputs[s.k] = values[i]; });
      const r = tuq.call(e.name, inputs, e.active ? options.active ?? 1 : undefined, { check });
      const out = {};
      e.outputs.forEach((s, k) => { out[s.symbol] = r.outputs[k]; });
      Object.defineProperty(out, "warnings", { value: r.warnings, enumerable: false });
      return out;
    }
    const n = e.inputs.length;
    const inputs = new Float64Array(rows * n);
    args.forEach((s, i) => {
      const v = values[i];
      for (let r = 0; r < rows; r++) inputs[r * n + s.k] = typeof v === "number" ? v : Number(v[r]);
    });
    let active;
    if (e.active) {
      const a = options.active ?? 1;
      active = typeof a === "number" ? a : Int32Array.from(a, (x) => toInt32(x, name));
    }
    const r = tuq.call(e.name, inputs, active, { check, rows });
    const out = {};
    e.outputs.forEach((s, k) => {
      const column = new Float64Array(rows);
      for (let i = 0; i < rows; i++) column[i] = r.outputs[i * e.outputs.length + k];
      out[s.symbol] = column;
    });
    const warnings = [];
    if (check && r.warnedRows > 0) {
      for (let i = 0; i < rows; i++) {
        if (!r.warned[i]) continue;
        const word = active instanceof Int32Array ? active[i] : active ?? 1;
        for (const w of tuq.warnings(e.name, Array.from(inputs.subarray(i * n, i * n + n)), word))
          warnings.push(`row ${i}: ${w.text}`);
      }
    }
    Object.defineProperty(out, "warnings", { value: warnings, enumerable: false });
    return out;
  };
  Object.defineProperty(fn, "name", { value: name });
  fn.export = e.name;
  fn.args = args.map((s) => s.symbol);
  return fn;
}

function makeDraws(tuq, spec) {
  const e = byName.get(spec.export);
  const fn = function (n) {
    if (!Number.isInteger(n) || n < 0)
      throw new RangeError(`${spec.name}(): n, the number of draws, must be an integer >= 0, got ${n}`);
    return tuq.call(e.name, new Float64Array(0), 1, { rows: n, check: false }).outputs;
  };
  Object.defineProperty(fn, "name", { value: spec.name });
  fn.export = e.name;
  return fn;
}

function namedFunctions(tuq) {
  const f = {};
  for (const spec of NAMED) f[spec.name] = makeNamed(tuq, spec);
  for (const spec of DRAWS) f[spec.name] = makeDraws(tuq, spec);
  return f;
}

// ---- The package's own instance ---------------------------------------------

const tuq = await instantiate();
export default tuq;

export function call(name, inputs, active, options) {
  return tuq.call(name, inputs, active, options);
}
export function warnings(name, inputs, active) {
  return tuq.warnings(name, inputs, active);
}

// The eleven exports by their C names: f(inputs, active, options) is
// call(NAME, inputs, active, options).
const byC = (name) => (inputs, active, options) => tuq.call(name, inputs, active, options);
export const TUQ_RADIATOR_CALC = byC("TUQ_RADIATOR_CALC");
export const TUQ_TRANSM_IRRAD_CALC = byC("TUQ_TRANSM_IRRAD_CALC");
export const BOREHOLE = byC("BOREHOLE");
export const EXT_TUQ1 = byC("EXT_TUQ1");
export const MPUK = byC("MPUK");
export const MPUK_ = byC("MPUK_");
export const RANDOM_UNIFORM = byC("RANDOM_UNIFORM");
export const SOLAR_RADIATION = byC("SOLAR_RADIATION");
export const TRANSMRAD_4WALLDISTRIB = byC("TRANSMRAD_4WALLDISTRIB");
export const WATER = byC("WATER");
export const WATER2 = byC("WATER2");

export const {
  pipe_pair_loss, twin_pipe_loss, borehole, solar_radiation, window_transmission,
  room_distribution, radiator_output, water_draws, water_draws_reduced, uniform, runtime_uniform,
} = tuq;
export { NAMED, DRAWS };
