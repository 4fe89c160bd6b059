// The reproducibility corpus of tests/repro/corpus.cpp over the package:
// the same seeded rows of every export (one splitmix64 stream per export,
// seeded from its name; edge values, bad selectors and active words as
// there), the same hash per export (64-bit FNV-1a over the outputs' bytes and
// the echo word, NaN outputs as 0x7ff8000000000000, a slot left alone as the
// sentinel 0x7ff4dead0000beef): its hashes are those of `corpus LIB --values`.
const MASK = (1n << 64n) - 1n;
const SENTINEL_HI = 0x7ff4dead, SENTINEL_LO = 0x0000beef;
const ECHO_FILL = 0x5a5a5a5a;

class Rng {
  constructor(seed) { this.s = seed; }
  next() {
    this.s = (this.s + 0x9e3779b97f4a7c15n) & MASK;
    let z = this.s;
    z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & MASK;
    z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & MASK;
    return z ^ (z >> 31n);
  }
  unit() { return Number(this.next() >> 11n) * 2 ** -53; }
  range(lo, hi) { return lo + (hi - lo) * this.unit(); }
  below(n) { return Number(this.next() % BigInt(n)); }
}

// 64-bit FNV-1a in four 16-bit limbs (the prime is 2^40 + 0x1b3).
class Fnv {
  constructor() { this.h = [0x2325, 0x8422, 0x9ce4, 0xcbf2]; }
  byte(b) {
    const h = this.h;
    h[0] ^= b;
    const r0 = h[0] * 0x1b3, r1 = h[1] * 0x1b3 + (r0 >>> 16);
    const r2 = h[2] * 0x1b3 + h[0] * 0x100 + Math.floor(r1 / 65536);
    const r3 = h[3] * 0x1b3 + h[1] * 0x100 + Math.floor(r2 / 65536);
    h[0] = r0 & 0xffff; h[1] = r1 & 0xffff; h[2] = r2 & 0xffff; h[3] = r3 & 0xffff;
  }
  word(w) { for (let i = 0; i < 4; i++) this.byte((w >>> (8 * i)) & 0xff); }
  hex() { return this.h.slice().reverse().map((x) => x.toString(16).padStart(4, "0")).join(""); }
}

function fnvText(text) {
  let h = 0xcbf29ce484222325n;
  for (const c of text) h = ((h ^ BigInt(c.charCodeAt(0))) * 0x100000001b3n) & MASK;
  return h;
}

// NaN inputs by their bits: the signs are kept (written through a view).
const NAN = [0x7ff80000, 0], NEG_NAN = [0xfff80000, 0];
const EDGES = [0.0, -0.0, NAN, NEG_NAN, Infinity, -Infinity, 4.9e-324, -1e-310,
  1.7976931348623157e308, -1.7976931348623157e308, 1.0, -1.0, 1e-7, 1e-13, 1e300, -1e300];
const BAD_SELECTORS = [-1, 17, 18, 0, 5, 2.5, 0.999, -0.0, NAN, 1e10, -1e10, 2147483648.0,
  -2147483649.0, Infinity, -Infinity];

const T = [-20, 130], IRR = [0, 1000], AREA = [0, 30], UNIT = [0, 1];
const sel = (lo, hi) => [lo, hi, true];
const EXPORTS = [
  ["TUQ_RADIATOR_CALC", [[20, 90], [10, 25], [100, 3000], [0, 60], [1.1, 1.5]], 3, true],
  ["TUQ_TRANSM_IRRAD_CALC", [IRR, IRR, IRR, IRR, AREA, AREA, AREA, AREA, UNIT], 5, true],
  ["BOREHOLE", [[-5, 20], [-5, 30], [-5, 30], [0.2, 0.5], [0.5, 3], [0.5, 4], [0.02, 0.035],
    [0.035, 0.045], [0.1, 0.2], [0.045, 0.08], [100, 3000]], 4, false],
  ["EXT_TUQ1", [], 1, true],
  ["MPUK", [sel(0, 16), sel(3, 4), T, T, [-10, 25]], 5, false],
  ["MPUK_", [sel(0, 16), sel(1, 4), T, T, [-10, 25]], 2, false],
  ["RANDOM_UNIFORM", [], 1, true],
  ["SOLAR_RADIATION", [[1, 366], [-24, 48], [-90, 90]], 5, true],
  ["TRANSMRAD_4WALLDISTRIB", [[0, 5000], [0, 5000], [0, 5000], [0, 5000], AREA, AREA, AREA, AREA,
    [0, 50], UNIT], 5, true],
  ["WATER", [sel(0, 1000), [-1, 1], UNIT, UNIT], 3, false],
  ["WATER2", [sel(0, 1000), UNIT, UNIT, sel(0, 1000), sel(0, 1000)], 3, false],
];

function draw(r, [lo, hi, selector]) {
  if (selector) {
    if (r.below(8) === 0) return BAD_SELECTORS[r.below(BAD_SELECTORS.length)];
    return lo + r.below(Math.trunc(hi - lo) + 1);
  }
  if (r.below(20) === 0) return EDGES[r.below(EDGES.length)];
  return r.range(lo, hi);
}

// The hash lines of `corpus LIB --calls N --values`, through tuq.call on one
// row at a time (a Float64Array row, so NaN inputs keep their bits).
export function corpusHashes(tuq, calls = 100000) {
  let text = "";
  for (const [name, slots, nOut, active] of EXPORTS) {
    const r = new Rng(fnvText(name));
    const h = new Fnv();
    const row = new Float64Array(slots.length);
    const words = new Uint32Array(row.buffer);
    for (let i = 0; i < calls; i++) {
      slots.forEach((s, k) => {
        const v = draw(r, s);
        if (Array.isArray(v)) [words[2 * k + 1], words[2 * k]] = v;
        else row[k] = v;
      });
      if (name[0] === "W" && r.below(500) === 0) row[0] = r.range(1e3, 1e5);
      let word = 1;
      if (active) {
        const c = r.below(20);
        word = c <= 1 ? 0 : c === 2 ? -1 : c === 3 ? 0x40000000 : 1;
      }
      const res = tuq.call(name, row, active ? word : undefined, { rows: 1, check: false });
      const bits = new Uint32Array(res.outputs.buffer, res.outputs.byteOffset, 2 * nOut);
      for (let k = 0; k < nOut; k++) {
        let lo = bits[2 * k], hi = bits[2 * k + 1];
        if (!res.written[k]) [lo, hi] = [SENTINEL_LO, SENTINEL_HI];
        else if (Number.isNaN(res.outputs[k])) [lo, hi] = [0, 0x7ff80000];
        h.word(lo);
        h.word(hi);
      }
      h.word((res.echo ? res.echo[0] : ECHO_FILL) >>> 0);
    }
    text += `${name.padEnd(24)} ${h.hex()} ${calls}\n`;
  }
  return text;
}
