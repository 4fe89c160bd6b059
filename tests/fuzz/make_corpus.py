#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: one input per export and regime, in the
layout that fuzz_exports.cpp decodes (export byte, flags byte, raw active
word, then the input vector as little-endian doubles).

Run from anywhere: python3 tests/fuzz/make_corpus.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

ORDINAL = {
    "TUQ_RADIATOR_CALC": 1, "TUQ_TRANSM_IRRAD_CALC": 2, "BOREHOLE": 3,
    "EXT_TUQ1": 4, "MPUK": 5, "MPUK_": 6, "RANDOM_UNIFORM": 7,
    "SOLAR_RADIATION": 8, "TRANSMRAD_4WALLDISTRIB": 9, "WATER": 10,
    "WATER2": 11,
}

# flags: bits 0-1 active word 0, 1, -1 or raw; bit 2 null active/echo.
ACTIVE0, ACTIVE1, ACTIVE_M1, ACTIVE_RAW, NULL_WORDS = 0, 1, 2, 3, 4

SEEDS = [
    ("radiator_power_law", "TUQ_RADIATOR_CALC", ACTIVE1, 0, [70, 20, 1000, 50, 1.3]),
    ("radiator_linear_branch", "TUQ_RADIATOR_CALC", ACTIVE1, 0, [20, 70, 1000, 50, 1.3]),
    ("radiator_nominal_zero", "TUQ_RADIATOR_CALC", ACTIVE_RAW, 5, [70, 20, 1000, 0, 1.3]),
    ("radiator_inactive", "TUQ_RADIATOR_CALC", ACTIVE0, 0, [70, 20, 1000, 50, 1.3]),
    ("transm_facades", "TUQ_TRANSM_IRRAD_CALC", ACTIVE1, 0, [10, 20, 30, 40, 2, 3, 4, 5, 0.5]),
    ("borehole_worked", "BOREHOLE", NULL_WORDS, 0,
     [10, 4, 2, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500]),
    ("borehole_equal_conductivity", "BOREHOLE", 0, 0,
     [10, 4, 2, 0.4, 2.0, 2.0, 0.0262, 0.032, 0.11, 0.06, 1500]),
    ("tuq1_active", "EXT_TUQ1", ACTIVE1, 0, []),
    ("tuq1_inactive", "EXT_TUQ1", ACTIVE0, 0, []),
    ("twin_dn50", "MPUK", 0, 0, [5, 3, 80, 50, 8]),
    ("twin_not_fitting", "MPUK", NULL_WORDS, 0, [16, 3, 80, 50, 8]),
    ("pair_dn50", "MPUK_", 0, 0, [5, 3, 80, 50, 8]),
    ("pair_largest", "MPUK_", NULL_WORDS, 0, [16, 4, 80, 50, 8]),
    # T1 = T2 = -0 over Tg = +0: the flows come out +0 and -0.
    ("pair_signed_zero", "MPUK_", 0, 0, [5, 3, -0.0, -0.0, 0.0]),
    ("borehole_signed_zero", "BOREHOLE", 0, 0,
     [-0.0, 0.0, 0.0, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500]),
    ("runiform_active", "RANDOM_UNIFORM", ACTIVE_M1, 0, []),
    ("solar_summer_noon", "SOLAR_RADIATION", ACTIVE1, 0, [172, 12, 50]),
    ("solar_winter_midnight", "SOLAR_RADIATION", ACTIVE1, 0, [355, 0, 50]),
    ("solar_polar", "SOLAR_RADIATION", ACTIVE1, 0, [172, 12, 80]),
    ("solar_inactive", "SOLAR_RADIATION", ACTIVE0, 0, [172, 12, 50]),
    ("distrib_room", "TRANSMRAD_4WALLDISTRIB", ACTIVE1, 0,
     [100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6]),
    ("distrib_area_zero", "TRANSMRAD_4WALLDISTRIB", ACTIVE_RAW, -7,
     [100, 200, 300, 400, 0, 1e-7, 12, 13, -1, 1.5]),
    ("water_two_trials", "WATER", 0, 0, [2, 0, 0.31, 0.14]),
    ("water_nan_count", "WATER", NULL_WORDS, 0, [math.nan, 0, 0.5, 0.5]),
    ("water2_reduced", "WATER2", 0, 0, [3, 0.31, 0.14, 1, 2]),
    ("water2_negative_reduction", "WATER2", 0, 0, [3, 1, 1, 5, -1]),
]


def encode(export, flags, raw_active, values):
    head = struct.pack("<BBi", ORDINAL[export] - 1, flags, raw_active)
    return head + b"".join(struct.pack("<d", float(v)) for v in values)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, export, flags, raw, values in SEEDS:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(encode(export, flags, raw, values))


if __name__ == "__main__":
    main()
