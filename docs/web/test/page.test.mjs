// docs/web/index.html in headless Chromium (Debian's chromium, driven by
// playwright-core): served from 127.0.0.1 with the installed package beside
// it as ext-tuq/, an export's form filled in, the outputs and warnings read
// from the page and compared with the native tool's batch output for the
// same row; a sweep drawn. SCREENSHOT set: the page saved there.
//   EXT_TUQ_PAGE_DIR   the directory of index.html
//   EXT_TUQ_PACKAGE    the installed package (node_modules/ext-tuq)
//   EXT_TUQ_NATIVE_TOOL, CHROMIUM, SCREENSHOT
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { spawnSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const pageDir = process.env.EXT_TUQ_PAGE_DIR, pkg = process.env.EXT_TUQ_PACKAGE;
const native = process.env.EXT_TUQ_NATIVE_TOOL || "";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json" };

// The page's directory, with the package at ext-tuq/.
const server = createServer(async (req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname));
  const file = path.startsWith("/ext-tuq/") ? join(pkg, path.slice(9)) : join(pageDir, path === "/" ? "index.html" : path);
  try {
    const body = await readFile(file);
    res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const root = typeof process.getuid === "function" && process.getuid() === 0;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  chromiumSandbox: !root,
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--no-first-run"],
});
after(async () => {
  await browser.close();
  server.close();
});

// The native tool's values (17 significant digits) and warnings of one row.
function nativeRow(name, x, active) {
  const args = active === undefined ? ["batch", "-"] : ["--active", String(active), "batch", "-"];
  const r = spawnSync(native, args, { input: `${name},${x.join(",")}\n` });
  assert.equal(r.status, 0, String(r.stderr));
  const values = String(r.stdout).trim().split("\n")[1].split(",").slice(1);
  const warnings = String(r.stderr).split("\n").filter(Boolean).map((l) => l.replace(/^ext-tuq: <stdin>:1: warning: \w+: /, ""));
  return { values, warnings };
}

async function fill(page, name, x, active) {
  await page.selectOption("#export", name);
  for (let k = 0; k < x.length; k++) await page.fill(`#in-${k}`, String(x[k]));
  if (active !== undefined) await page.fill("#active", String(active));
  const outputs = await page.$$eval("[id^=out-]", (l) => l.map((e) => e.textContent));
  const warnings = await page.$$eval("#warnings li", (l) => l.map((e) => e.textContent));
  return { outputs, warnings };
}

test("the page's outputs and warnings are the native tool's", { skip: !native && "EXT_TUQ_NATIVE_TOOL not set" }, async () => {
  const page = await browser.newPage({ viewport: { width: 1100, height: 1000 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForSelector("body[data-ready='1']", { timeout: 20000 });
  const cases = [
    ["MPUK_", [5, 3, 80, 50, 8]],
    ["MPUK_", [99, 3, 80, 50, 8]],
    ["MPUK", [11, 3, 90, 60, -5]],
    ["SOLAR_RADIATION", [172, 12.5, 50], 1],
    ["SOLAR_RADIATION", [400, 12, 50], 1],
    ["TUQ_RADIATOR_CALC", [45, 20, 1000, 50, 1.3], 1],
    ["BOREHOLE", [10, 12, 8, 0.3, 2, 2.5, 0.026, 0.04, 0.15, 0.06, 1200]],
    ["TRANSMRAD_4WALLDISTRIB", [100, 200, 300, 400, 10, 0, 8, 9, 40, 0.5], 1],
  ];
  for (const [name, x, active] of cases) {
    const seen = await fill(page, name, x, active);
    const want = nativeRow(name, x, active);
    assert.deepEqual(seen.outputs, want.values, `${name} ${x}`);
    assert.deepEqual(seen.warnings, want.warnings, `${name} ${x}`);
  }
  // The sweep: a curve over the default points, redrawn for another input.
  await fill(page, "SOLAR_RADIATION", [172, 12, 50], 1);
  await page.selectOption("#vary", "2");
  await page.selectOption("#plot-output", "3");
  const d = await page.getAttribute("#curve", "d");
  assert.ok(d && d.split("L").length > 50, "the curve has its points");
  // Latitude from pole to pole in June: polar day and night are warned of.
  assert.match(await page.textContent("#sweep-note"), /^101 points; [1-9]\d* with a domain warning; 0 not finite/);
  assert.deepEqual(errors, []);
  if (process.env.SCREENSHOT) await page.screenshot({ path: process.env.SCREENSHOT, fullPage: true });
  await page.close();
});
