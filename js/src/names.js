// The JavaScript name of each export, as in the Python package, from the
// metadata table: the named functions take the inputs by symbol (or in
// order) and return objects of the outputs by symbol. `skip`: input
// positions the export never reads (not arguments; passed as 0). The two
// drawing exports, which have no inputs, are functions of a count n.
import { metadata } from "./metadata.js";

export const NAMED = metadata.exports
  .filter((e) => e.inputs.length > 0)
  .map((e) => ({
    name: e.function,
    export: e.name,
    skip: e.inputs.flatMap((s, k) => (s.unread ? [k] : [])),
  }));
export const DRAWS = metadata.exports
  .filter((e) => e.inputs.length === 0)
  .map((e) => ({ name: e.function, export: e.name }));
