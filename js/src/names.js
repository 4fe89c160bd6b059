// The JavaScript name of each export, as in the Python package: the named
// functions take the inputs by symbol (or in order) and return objects of
// the outputs by symbol. `skip`: input positions the export never reads
// (not arguments; passed as 0). The two drawing exports are functions of a
// count n.
export const NAMED = [
  { name: "pipe_pair_loss", export: "MPUK_", skip: [] },
  { name: "twin_pipe_loss", export: "MPUK", skip: [] },
  { name: "borehole", export: "BOREHOLE", skip: [] },
  { name: "solar_radiation", export: "SOLAR_RADIATION", skip: [] },
  { name: "window_transmission", export: "TUQ_TRANSM_IRRAD_CALC", skip: [] },
  { name: "room_distribution", export: "TRANSMRAD_4WALLDISTRIB", skip: [] },
  { name: "radiator_output", export: "TUQ_RADIATOR_CALC", skip: [] },
  { name: "water_draws", export: "WATER", skip: [1] },
  { name: "water_draws_reduced", export: "WATER2", skip: [] },
];
export const DRAWS = [
  { name: "uniform", export: "EXT_TUQ1" },
  { name: "runtime_uniform", export: "RANDOM_UNIFORM" },
];
