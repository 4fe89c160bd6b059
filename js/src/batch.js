// The batch command of the native tool (`ext-tuq batch FILE`) over the
// WebAssembly module: the same CSV in, the same bytes out.
//
// Input, one call per line, `export,x0,x1,...`. Blank lines and lines
// starting with '#' are skipped, and so are a UTF-8 byte-order mark at the
// start and a first row whose first field is "export" (a header). Lines end
// in LF or CR LF; a CR inside a line is an error.
//
// Output, one CSV: a batch of one export `export,<output columns>` then
// `NAME,y0,...`; of several, `line,export,y0,...` with as many y columns as
// the most outputs of the exports named, each row's values by position and
// empty beyond its own. --echo-inputs puts the inputs before the outputs.
// Numbers have 17 significant digits (printf's %.17g), echoed inputs the
// shortest text that reads back; an output the export leaves alone is an
// empty field. A bad line stops the batch: the rows before it are written,
// the message names the line and column, and the status is 2.
//
// Text is handled as bytes (latin1 strings), so whatever the input holds
// comes out byte for byte where it is repeated.

export const EXIT_OK = 0, EXIT_FAILURE = 1, EXIT_BAD_INPUT = 2;

// A JavaScript string as the latin1 string of its UTF-8 bytes.
const bytes = (s) => String.fromCharCode(...new TextEncoder().encode(s));
const trim = (s) => s.replace(/^[ \t]+/, "").replace(/[ \t]+$/, "");
const isHeaderName = (s) => s.length === 6 && s.toLowerCase() === "export";

// User input as a message repeats it: at most 40 characters (UTF-8 bytes
// counted at their first byte), control bytes as \xNN.
function echo(s) {
  let e = "", shown = 0, at = 0;
  for (; at < s.length && shown < 40; at++) {
    const c = s.charCodeAt(at);
    e += c < 0x20 || c === 0x7f ? `\\x${c.toString(16).padStart(2, "0")}` : s[at];
    if (at + 1 >= s.length || (s.charCodeAt(at + 1) & 0xc0) !== 0x80) shown++;
  }
  if (at < s.length) e += `... (${s.length} bytes)`;
  return e;
}

function lines(text) {
  const out = text.split("\n");
  if (out.length && out[out.length - 1] === "") out.pop();
  return out.map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l));
}

// tuq: a module instance (instantiate()); text: the input as a latin1
// string; source: its name in messages. Returns {status, out, err}, out
// and err as latin1 strings.
// The tool's JSON text of a string (bytes as they are, `"` and `\`
// escaped, control bytes as \u00XX) and of a number (17 digits; NaN and
// infinities, which JSON lacks, as null).
function jsonString(s) {
  let j = '"';
  for (const c of s) {
    const u = c.charCodeAt(0);
    if (c === '"' || c === "\\") j += "\\";
    j += u < 0x20 ? `\\u${u.toString(16).padStart(4, "0")}` : c;
  }
  return j + '"';
}
const jsonNumber = (tuq, v) => (Number.isFinite(v) ? tuq.formatNumber(v) : "null");

// One row as the tool's JSON object (a line of --json).
function jsonRow(tuq, e, x, active, outputs, written, echoWord, warnings, line) {
  let j = `{"line": ${line}, "export": ${jsonString(e.name)}, "inputs": {`;
  j += e.inputs.map((s, k) => `${jsonString(bytes(s.symbol))}: ${jsonNumber(tuq, x[k])}`).join(", ") + "}";
  if (e.active) j += `, "active": ${active}`;
  const units = e.outputs.map((_, k) => tuq.outputUnit(e.name, k, x));
  j += ", \"outputs\": [" + e.outputs.map((s, k) => {
    let o = `{"position": ${k}, "symbol": ${jsonString(bytes(s.symbol))}, "value": `;
    o += written[k] ? jsonNumber(tuq, outputs[k]) : 'null, "written": false';
    o += `, "unit": ${jsonString(bytes(units[k]))}`;
    if (s.caveat) o += `, "caveat": ${jsonString(bytes(s.caveat))}`;
    return o + "}";
  }).join(", ") + "]";
  if (e.active) j += `, "active_echo": ${echoWord}`;
  return j + ', "warnings": [' + warnings.map((w) => jsonString(bytes(w))).join(", ") + "]}";
}

export function runBatch(tuq, text, source, options = {}) {
  const active = options.active ?? 1;
  const echoInputs = !!options.echoInputs, quiet = !!options.quiet, json = !!options.json;
  const byName = new Map(tuq.metadata.exports.map((e) => [e.name, e]));
  if (text.startsWith("\xEF\xBB\xBF")) text = text.slice(3);
  const all = lines(text);

  // The data lines' first fields: one export or several, and the most
  // inputs and outputs of those named.
  let mixed = false, maxIn = 0, maxOut = 0;
  {
    const seen = new Set();
    let first = true;
    for (const line of all) {
      const t = trim(line);
      if (t === "" || t[0] === "#") continue;
      const name = trim(t.split(",")[0]);
      if (first) {
        first = false;
        if (isHeaderName(name)) continue;
      }
      const e = byName.get(name);
      if (!e || seen.has(name)) continue;
      seen.add(name);
      maxIn = Math.max(maxIn, e.inputs.length);
      maxOut = Math.max(maxOut, e.outputs.length);
    }
    mixed = seen.size > 1;
  }

  let out = "", err = "", headerWritten = false, lineNo = 0;
  const header = (e) => {
    if (json) return;
    if (mixed) {
      out += "line,export";
      if (echoInputs) for (let k = 0; k < maxIn; k++) out += `,x${k}`;
      for (let k = 0; k < maxOut; k++) out += `,y${k}`;
    } else {
      out += "export";
      if (echoInputs) for (const s of e.inputs) out += `,${bytes(s.symbol)}`;
      for (const s of e.outputs) out += `,${bytes(s.column)}`;
    }
    out += "\n";
  };

  // Consecutive rows of one export, evaluated together in line order.
  let block = { e: null, rows: [], lines: [], warnings: [] };
  const flush = () => {
    const { e, rows } = block;
    if (!e || rows.length === 0) return;
    if (!headerWritten) header(e), (headerWritten = true);
    const nIn = e.inputs.length, nOut = e.outputs.length;
    const r = tuq.call(e.name, Float64Array.from(rows.flat()), e.active ? active : undefined,
                       { rows: rows.length, check: false });
    for (let i = 0; i < rows.length; i++) {
      if (json) {
        out += jsonRow(tuq, e, rows[i], active, r.outputs.subarray(i * nOut, i * nOut + nOut),
                       r.written.subarray(i * nOut, i * nOut + nOut), r.echo?.[i],
                       block.warnings[i], block.lines[i]) + "\n";
        continue;
      }
      let row = mixed ? `${block.lines[i]},${e.name}` : e.name;
      if (echoInputs) {
        for (let k = 0; k < nIn; k++) row += "," + tuq.formatShortest(rows[i][k]);
        if (mixed) row += ",".repeat(maxIn - nIn);
      }
      for (let k = 0; k < nOut; k++) {
        row += ",";
        if (r.written[i * nOut + k]) row += tuq.formatNumber(r.outputs[i * nOut + k]);
      }
      if (mixed) row += ",".repeat(maxOut - nOut);
      out += row + "\n";
    }
    block = { e: null, rows: [], lines: [], warnings: [] };
  };
  const fail = (message) => {
    flush();
    err += `ext-tuq: ${source}:${lineNo}: ${message}\n`;
    return { status: EXIT_BAD_INPUT, out, err };
  };

  let first = true;
  for (const line of all) {
    lineNo++;
    const t = trim(line);
    if (t === "" || t[0] === "#") continue;
    if (t.includes("\r"))
      return fail("a carriage return inside the line: CR-only line ends are not read; " +
                  "end the lines with LF or CR LF");
    const fields = t.split(",").map(trim);
    if (first) {
      first = false;
      if (isHeaderName(fields[0])) continue;
    }
    const e = byName.get(fields[0]);
    if (!e) {
      let nearest = "";
      try {
        tuq.info(fields[0]);
      } catch (x) {
        nearest = /did you mean '([^']*)'/.exec(x.message)?.[1] ?? "";
      }
      return fail(`column 1: unknown export '${echo(fields[0])}'` +
                  (nearest ? `; did you mean '${nearest}'?` : "") + " (ext-tuq list shows all)");
    }
    if (options.activeGiven && !e.active)
      return fail(`--active/--inactive has no meaning for ${e.name}: it does not read the active word`);
    const nIn = e.inputs.length;
    if (fields.length - 1 !== nIn)
      return fail(`${e.name} takes ${nIn} inputs, ${fields.length - 1} given`);
    if (block.rows.length === 256 || (block.rows.length > 0 && block.e !== e)) flush();
    const x = [];
    for (let k = 0; k < nIn; k++) {
      const p = tuq.parseNumber(fields[k + 1]);
      if (p.problem !== undefined)
        return fail(`column ${k + 2} (${e.inputs[k].symbol} of ${e.name}): '${echo(fields[k + 1])}' ${p.problem}`);
      x.push(p.value);
    }
    block.e = e;
    block.rows.push(x);
    block.lines.push(lineNo);
    const warnings = quiet && !json ? [] : tuq.warnings(e.name, x, active).map((w) => w.text);
    block.warnings.push(warnings);
    if (!quiet)
      for (const w of warnings)
        err += `ext-tuq: ${source}:${lineNo}: warning: ${e.name}: ${bytes(w)}\n`;
  }
  flush();
  return { status: EXIT_OK, out, err };
}
