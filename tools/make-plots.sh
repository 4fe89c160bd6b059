#!/bin/sh
# Draws the plots of docs/functions.md with the ext-tuq tool itself (sweep
# --plot, through gnuplot), and keeps each plot's CSV beside it.
#
#   tools/make-plots.sh [PATH/ext-tuq [OUTDIR]]
#
# Defaults: build/dev/ext-tuq and docs/plots. `cmake --build build/dev
# --target docs` runs it together with the regeneration of
# docs/functions.md.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$here/build/dev/ext-tuq}
out=${2:-$here/docs/plots}
mkdir -p "$out"

# Radiator output against water temperature for three exponents
# (room 20 °C, nominal 1000 W at 50 K).
"$tool" sweep TUQ_RADIATOR_CALC --vary Tw=20:90:141 --each n=1.1,1.3,1.5 \
  --plot-outputs Phi --plot "$out/radiator-output.png" --output "$out/radiator-output.csv" \
  _ 20 1000 50 _

# SOLAR_RADIATION over a day at latitude 50, on 21 June (day 172) and
# 21 December (day 355).
"$tool" sweep SOLAR_RADIATION --vary hour=0:24:193 --each n=172,355 \
  --plot-outputs G0 --plot "$out/solar-day-lat50.png" --output "$out/solar-day-lat50.csv" \
  _ _ 50

# MPUK_ heat loss of both pipes against the size index, every insulation
# series (supply 80 °C, return 50 °C, ground 8 °C).
"$tool" sweep MPUK_ --vary size=0:16:17 --each series=1,2,3,4 \
  --plot-outputs q1,q2 --plot "$out/mpuk-pair-loss.png" --output "$out/mpuk-pair-loss.csv" \
  _ _ 80 50 8

# A grid: SOLAR_RADIATION's G0 over the hour and the latitude on 21 June.
"$tool" --quiet sweep SOLAR_RADIATION --vary hour=0:24:49 --vary lat=-90:90:37 \
  --plot-outputs G0 --plot "$out/solar-grid-day172.png" --output "$out/solar-grid-day172.csv" \
  172 _ _

echo "plots written to $out"
