#!/usr/bin/env node
// ext-tuq batch FILE|- over the WebAssembly module: the native tool's batch
// command, the same bytes out, the same messages and statuses (see
// batch.js). Its options are read as the native tool reads them: all of
// them first, then the command; a usage error is one line and a pointer to
// --help.
import { readFileSync, writeSync } from "node:fs";
import { instantiate, version } from "../index.js";
import { runBatch, bytes, echo, escape, EXIT_OK, EXIT_BAD_INPUT, EXIT_FAILURE } from "../batch.js";

const usage = `Usage: ext-tuq [OPTION]... batch FILE|-
  or:  ext-tuq --version
Run CSV rows of export calls (NAME,x0,x1,...) through the ext_tuq library
compiled to WebAssembly, writing the CSV of the native ext-tuq batch.

Options:
  --active N     the active word (default 1); --inactive sets it to 0; only for
                 the exports that read the word
  --inactive     the active word 0
  --quiet        no domain warnings on standard error
  --echo-inputs  the inputs in the CSV too
  --json         JSON lines (one object per row) instead of the CSV
  --keep-going   a bad line gives a row of its line number and export with
                 empty outputs, and a message; the rest is computed (exit
                 status 1 if a line was bad)
  --version      the version
  -h, --help     this text
  --             the end of the options

Batch lines:
  NAME,x0,x1,... (blank lines and '#' comments skipped; a first line starting
  with 'export' is a header; LF or CR LF line ends; empty fields after the
  last input are absent). The output is one CSV: for one export
  'export,<outputs>' then NAME,y0,...; for several 'line,export,y0,...' with
  the input line number and the outputs by position. Columns are named by
  symbol; an output that shares its symbol with an input is SYMBOL_out.

Exit status:
  0  success
  1  a file or standard output failed, or a batch line was bad under
     --keep-going
  2  bad input (the message names the argument, or the line and column)
`;

// The C library's texts of the reasons a file or stream fails, by the code
// Node.js gives them; another reason as Node.js words it.
const REASONS = {
  ENOENT: "No such file or directory", EACCES: "Permission denied", EPERM: "Operation not permitted",
  EISDIR: "Is a directory", ENOTDIR: "Not a directory", ELOOP: "Too many levels of symbolic links",
  ENAMETOOLONG: "File name too long", EIO: "Input/output error", ENOSPC: "No space left on device",
  EPIPE: "Broken pipe", EBADF: "Bad file descriptor", EFBIG: "File too large",
  EDQUOT: "Disk quota exceeded", EROFS: "Read-only file system", ENXIO: "No such device or address",
  EMFILE: "Too many open files", ENFILE: "Too many open files in system",
};
function reason(e) {
  if (REASONS[e.code]) return REASONS[e.code];
  const m = /^\w+: ([^,]*)/.exec(e.message)?.[1] ?? e.message;
  return m.charAt(0).toUpperCase() + m.slice(1);
}

// Whole latin1 text to a descriptor; a full pipe is waited for.
function writeAll(fd, text) {
  const b = Buffer.from(text, "latin1");
  for (let at = 0; at < b.length;) {
    try {
      at += writeSync(fd, b, at, b.length - at);
    } catch (e) {
      if (e.code !== "EAGAIN") throw e;
    }
  }
}

function fail(text, status) {
  try {
    writeAll(2, text);
  } catch {}
  process.exit(status);
}
const usageError = (message) =>
  fail(`ext-tuq: ${message}\nTry 'ext-tuq --help' for more information.\n`, EXIT_BAD_INPUT);

// A word like an option: "-" and more, and not a number ("-80", "-inf").
const tuq = await instantiate();
const looksLikeOption = (w) => w.length > 1 && w[0] === "-" && tuq.parseNumber(w).problem !== undefined;

const args = process.argv.slice(2);
const options = {};
const rest = [];
let optionsEnd = Infinity, showVersion = false;
const meaningless = [];
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  if (a === "--") {
    optionsEnd = rest.length;
    rest.push(...args.slice(i + 1));
    break;
  }
  if (a === "--active" || a === "--lib") {
    if (i + 1 >= args.length) usageError(`${a} needs a value`);
    const v = args[++i];
    if (a === "--lib") meaningless.push("--lib has no meaning for this front end (it runs its own module)");
    else if (!/^[ \t\n\v\f\r]*[+-]?[0-9]+$/.test(v) || Number(v) < -2147483648 || Number(v) > 2147483647)
      usageError(`--active ${echo(bytes(v))}: not a 32-bit integer`);
    else (options.active = Number(v)), (options.activeGiven = true);
  } else if (a === "--inactive") (options.active = 0), (options.activeGiven = true);
  else if (a === "--echo-inputs") options.echoInputs = true;
  else if (a === "--keep-going") options.keepGoing = true;
  else if (a === "--json") options.json = true;
  else if (a === "--quiet") options.quiet = true;
  else if (a === "--markdown") meaningless.push("--markdown has no meaning for batch");
  else if (a === "--by-ordinal")
    meaningless.push("--by-ordinal has no meaning for batch here (only the Windows loader has ordinals)");
  else if (a === "--version") showVersion = true;
  else if (a === "--help" || a === "-h" || a === "help") {
    writeAll(1, usage);
    process.exit(EXIT_OK);
  } else rest.push(a);
}
if (showVersion) {
  if (rest.length) usageError("--version takes no arguments");
  writeAll(1, `ext-tuq ${version} (WebAssembly)\n`);
  process.exit(EXIT_OK);
}
if (rest.length === 0) usageError("no command");
for (let k = 0; k < rest.length && k < optionsEnd; k++)
  if (looksLikeOption(rest[k])) usageError(`unknown option ${echo(bytes(rest[k]))}`);
if (rest[0] !== "batch") usageError(`this front end runs only batch, not '${echo(bytes(rest[0]))}'`);
if (meaningless.length)
  fail(`ext-tuq: ${meaningless[0]}\n`, EXIT_BAD_INPUT);
if (options.json && options.echoInputs)
  fail("ext-tuq: --echo-inputs with --json has no meaning for batch (each JSON line carries its inputs)\n",
       EXIT_BAD_INPUT);
if (rest.length !== 2) usageError("batch takes one file name, or - for standard input");

const file = rest[1];
const source = file === "-" ? "<stdin>" : bytes(file);
let text;
try {
  text = readFileSync(file === "-" ? 0 : file).toString("latin1");
} catch (e) {
  fail(`ext-tuq: batch: cannot ${file !== "-" && e.syscall === "open" ? "open" : "read"} ` +
       `${escape(source)}: ${reason(e)}\n`, EXIT_FAILURE);
}
const r = runBatch(tuq, text, source, options);
let status = r.status, trouble = "";
try {
  writeAll(1, r.out);
} catch (e) {
  // After a bad line the batch's own status stands.
  if (status !== EXIT_BAD_INPUT) (trouble = reason(e)), (status = EXIT_FAILURE);
}
let err = r.err;
if (trouble) err += `ext-tuq: batch: cannot write standard output: ${trouble}\n`;
if (err) fail(err, status);
process.exitCode = status;
