// The batch command of the native tool (`ext-tuq batch FILE`) over the
// WebAssembly module: the same CSV in, the same bytes out.
//
// Input, one call per line, `export,x0,x1,...`. Blank lines and lines
// starting with '#' are skipped, and so are a UTF-8 byte-order mark at the
// start and a first row whose first field is "export" (a header). Lines end
// in LF or CR LF; a CR inside a line is an error. Empty fields after a
// line's last input are absent, as a CSV writer pads the shorter rows of a
// table.
//
// Output, one CSV: a batch of one export `export,<output columns>` then
// `NAME,y0,...`, the columns as the module's table names them; of several,
// `line,export,y0,...` with as many y columns as the most outputs of the
// exports named, each row's values by position and empty beyond its own.
// --echo-inputs puts the inputs before the outputs. Numbers have 17
// significant digits (printf's %.17g), echoed inputs the shortest text that
// reads back; an output the export leaves alone is an empty field. A bad
// line stops the batch: the rows before it are written, the message names
// the line and column, and the status is 2. With keepGoing a bad line is a
// row of its line number, its export and empty fields (every row then starts
// with its line number; in JSON an object with its "error"), and the batch
// goes on to its end, status 1.
//
// Text is handled as bytes (latin1 strings), so whatever the input holds
// comes out byte for byte where it is repeated.

export const EXIT_OK = 0, EXIT_FAILURE = 1, EXIT_BAD_INPUT = 2;

// A JavaScript string as the latin1 string of its UTF-8 bytes, and back.
export const bytes = (s) => String.fromCharCode(...new TextEncoder().encode(s));
const toBytes = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));
const trim = (s) => s.replace(/^[ \t]+/, "").replace(/[ \t]+$/, "");
const isHeaderName = (s) => s.length === 6 && s.toLowerCase() === "export";

// The length of the well-formed UTF-8 sequence at s[at] (no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0.
function utf8Length(s, at) {
  const c = s.charCodeAt(at);
  let n = 0, lo = 0x80, hi = 0xbf;  // the second byte's range
  if (c >= 0xc2 && c <= 0xdf) n = 2;
  else if (c >= 0xe0 && c <= 0xef) n = 3, lo = c === 0xe0 ? 0xa0 : 0x80, hi = c === 0xed ? 0x9f : 0xbf;
  else if (c >= 0xf0 && c <= 0xf4) n = 4, lo = c === 0xf0 ? 0x90 : 0x80, hi = c === 0xf4 ? 0x8f : 0xbf;
  if (n === 0 || at + n > s.length || s.charCodeAt(at + 1) < lo || s.charCodeAt(at + 1) > hi) return 0;
  for (let i = 2; i < n; i++) if ((s.charCodeAt(at + i) & 0xc0) !== 0x80) return 0;
  return n;
}

// Text from outside as a message shows it: control bytes and bytes that are
// not well-formed UTF-8 as \xNN, at most `limit` characters; returns the
// text and where it stopped.
function escapeFrom(s, limit) {
  let e = "", at = 0;
  for (let shown = 0; at < s.length && shown < limit; shown++) {
    const c = s.charCodeAt(at);
    const n = c < 0x80 ? 1 : utf8Length(s, at);
    if (c < 0x20 || c === 0x7f || n === 0) {
      e += `\\x${c.toString(16).padStart(2, "0")}`;
      at++;
    } else {
      e += s.slice(at, at + n);
      at += n;
    }
  }
  return [e, at];
}
export const escape = (s) => escapeFrom(s, s.length)[0];

// User input as a message repeats it: escaped, at most 40 characters, the
// rest replaced by its length.
export function echo(s) {
  const [e, at] = escapeFrom(s, 40);
  return at < s.length ? `${e}... (${s.length} bytes)` : e;
}

function lines(text) {
  const out = text.split("\n");
  if (out.length && out[out.length - 1] === "") out.pop();
  return out.map((l) => (l.endsWith("\r") ? l.slice(0, -1) : l));
}

// The tool's JSON text of a string (bytes as they are, `"` and `\`
// escaped, control bytes as \u00XX) and of a number (17 digits; NaN, which
// JSON lacks, as null, the infinities as the strings "Infinity" and
// "-Infinity").
function jsonString(s) {
  let j = '"';
  for (const c of s) {
    const u = c.charCodeAt(0);
    if (c === '"' || c === "\\") j += "\\";
    j += u < 0x20 ? `\\u${u.toString(16).padStart(4, "0")}` : c;
  }
  return j + '"';
}
const jsonNumber = (tuq, v) =>
  Number.isFinite(v) ? tuq.formatNumber(v) : Number.isNaN(v) ? "null" : v > 0 ? '"Infinity"' : '"-Infinity"';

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

// tuq: a module instance (instantiate()); text: the input as a latin1
// string; source: its name in messages (latin1). options: active,
// activeGiven, quiet, json, echoInputs, keepGoing. Returns {status, out,
// err}, out and err as latin1 strings.
export function runBatch(tuq, text, source, options = {}) {
  const active = options.active ?? 1;
  const echoInputs = !!options.echoInputs, quiet = !!options.quiet, json = !!options.json;
  const keepGoing = !!options.keepGoing;
  const byName = new Map(tuq.metadata.exports.map((e) => [e.name, e]));
  if (text.startsWith("\xEF\xBB\xBF")) text = text.slice(3);
  const all = lines(text);
  const where = escape(source);

  // The data lines' first fields: one export or several, the first export
  // named, and the most inputs and outputs of those named. An unknown name
  // stops the batch at its line: it does not make the rows before it mixed.
  let mixed = false, maxIn = 0, maxOut = 0, firstExport = null;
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
      firstExport ??= e;
      maxIn = Math.max(maxIn, e.inputs.length);
      maxOut = Math.max(maxOut, e.outputs.length);
    }
    mixed = seen.size > 1;
  }
  // Rows start with their line number where the exports are mixed, and
  // under keepGoing, where a bad line's row says which line it was.
  const numbered = mixed || keepGoing;
  // The fields after the export: inputs (with echoInputs) and outputs.
  const width = mixed ? (echoInputs ? maxIn : 0) + maxOut
    : firstExport ? (echoInputs ? firstExport.inputs.length : 0) + firstExport.outputs.length : 0;

  let out = "", err = "", headerWritten = false, lineNo = 0, badLines = 0;
  const header = () => {
    if (json || headerWritten) return;
    headerWritten = true;
    out += numbered ? "line,export" : "export";
    if (mixed) {
      if (echoInputs) for (let k = 0; k < maxIn; k++) out += `,x${k}`;
      for (let k = 0; k < maxOut; k++) out += `,y${k}`;
    } else if (firstExport) {
      if (echoInputs) for (const s of firstExport.inputs) out += `,${bytes(s.symbol)}`;
      for (const s of firstExport.outputs) out += `,${bytes(s.column)}`;
    }
    out += "\n";
  };

  // Consecutive rows of one export, evaluated together in line order.
  let block = { e: null, rows: [], lines: [], warnings: [] };
  const flush = () => {
    const { e, rows } = block;
    if (!e || rows.length === 0) return;
    header();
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
      let row = numbered ? `${block.lines[i]},${e.name}` : e.name;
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

  // A bad line: without keepGoing the batch stops after the rows before it;
  // with it, the line's row has its number, its export (where the name is
  // one) and empty fields, and the batch goes on. True: stop.
  const bad = (message, e) => {
    flush();
    if (keepGoing) {
      if (json) out += `{"line": ${lineNo}, "export": ${e ? jsonString(e.name) : "null"}, "error": ${jsonString(message)}}\n`;
      else header(), (out += `${lineNo},${e ? e.name : ""}${",".repeat(width)}\n`);
      badLines++;
    }
    err += `ext-tuq: ${where}:${lineNo}: ${message}\n`;
    return !keepGoing;
  };
  const stopped = () => ({ status: EXIT_BAD_INPUT, out, err });

  let first = true;
  for (const line of all) {
    lineNo++;
    const t = trim(line);
    if (t === "" || t[0] === "#") continue;
    if (t.includes("\r")) {
      first = false;
      if (bad("a carriage return inside the line: CR-only line ends are not read; " +
              "end the lines with LF or CR LF", null)) return stopped();
      continue;
    }
    const fields = t.split(",").map(trim);
    if (first) {
      first = false;
      if (isHeaderName(fields[0])) continue;
    }
    const e = byName.get(fields[0]);
    if (!e) {
      const nearest = tuq.closestExport(toBytes(fields[0]));
      if (bad(`column 1: unknown export '${echo(fields[0])}'` +
              (nearest ? `; did you mean '${nearest}'?` : "") + " (ext-tuq list shows all)", null))
        return stopped();
      continue;
    }
    if (options.activeGiven && !e.active) {
      if (bad(`--active/--inactive has no meaning for ${e.name}: it does not read the active word`, e))
        return stopped();
      continue;
    }
    const nIn = e.inputs.length;
    while (fields.length - 1 > nIn && fields[fields.length - 1] === "") fields.pop();
    if (fields.length - 1 !== nIn) {
      if (bad(`${e.name} takes ${nIn} inputs, ${fields.length - 1} given`, e)) return stopped();
      continue;
    }
    const x = [];
    let problem = "";
    for (let k = 0; k < nIn && !problem; k++) {
      const p = tuq.parseNumber(fields[k + 1]);
      if (p.problem !== undefined)
        problem = `column ${k + 2} (${e.inputs[k].symbol} of ${e.name}): '${echo(fields[k + 1])}' ${p.problem}`;
      x.push(p.value);
    }
    if (problem) {
      if (bad(problem, e)) return stopped();
      continue;
    }
    if (block.rows.length === 256 || (block.rows.length > 0 && block.e !== e)) flush();
    block.e = e;
    block.rows.push(x);
    block.lines.push(lineNo);
    const warnings = quiet && !json ? [] : tuq.warnings(e.name, x, active).map((w) => w.text);
    block.warnings.push(warnings);
    if (!quiet)
      for (const w of warnings)
        err += `ext-tuq: ${where}:${lineNo}: warning: ${e.name}: ${bytes(w)}\n`;
  }
  flush();
  return { status: badLines > 0 ? EXIT_FAILURE : EXIT_OK, out, err };
}
