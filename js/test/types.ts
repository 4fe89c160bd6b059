// The TypeScript declarations as a TypeScript user meets them: this file
// type-checks (tsc --strict) against the installed package.
import tuq, { pipe_pair_loss, call, metadata, solar_radiation, uniform, MPUK_, instantiate, type ExportName } from "ext-tuq";
const r = pipe_pair_loss(5, 3, 80, 50, 8);
const q: number = r.q1;
const w: string[] = r.warnings;
const rows = call("MPUK_", new Float64Array(10));
const o: Float64Array = rows.outputs;
const one = call("SOLAR_RADIATION", [172, 12, 50], 1);
const s = solar_radiation([1, 2], 12, 50, { active: 1 });
const g: Float64Array = s.G0 as Float64Array;
const u: Float64Array = uniform(3);
const n: ExportName = "WATER";
const m = metadata.exports[0].inputs[0].limits.lo;
(async () => { const t = await instantiate(); t.borehole(1,2,3,4,5,6,7,8,9,10,11); })();
console.log(q, w, o, one.outputs, g, u, n, m, MPUK_([1,2,3,4,5]).outputs, tuq.metadata.version);
