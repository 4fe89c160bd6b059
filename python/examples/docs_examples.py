"""The worked examples of docs/python.md: prints each one's table (Markdown)
and, given a directory, draws the figure there.

    .venv/bin/python python/examples/docs_examples.py docs/plots
"""
import sys
import warnings
from typing import Any, Sequence, Tuple

import numpy as np

import ext_tuq


def table(header: Sequence[str], rows: Sequence[Sequence[str]]) -> str:
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("--:" for _ in header) + "|"]
    lines += ["| " + " | ".join(rows_i) + " |" for rows_i in rows]
    return "\n".join(lines)


def year_of_radiation() -> Tuple[str, Tuple[Any, Any, Any]]:
    """Daily extraterrestrial radiation H0 (at 12 h) over a year at three latitudes."""
    days = np.arange(1, 366)
    lats = np.array([0.0, 45.0, 70.0])
    with warnings.catch_warnings():
        # latitude 70 has polar night and polar day: a DomainWarning says so
        warnings.simplefilter("ignore", ext_tuq.DomainWarning)
        r = ext_tuq.solar_radiation(n=days[:, None], hour=12, lat=lats)  # shape (365, 3)
    months = [1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335]  # first of each month
    rows = [[str(d)] + [f"{r.H0[d - 1, k]:.0f}" for k in range(3)] +
            [f"{r.N[d - 1, k]:.2f}" for k in range(3)] for d in months]
    text = table(["day", "H0 at 0°", "H0 at 45°", "H0 at 70°", "N at 0°", "N at 45°", "N at 70°"],
                 rows)
    annual = r.H0.sum(axis=0) / 1000  # kWh/m² over the year
    text += "\n\nSum over the year, kWh/m²: " + ", ".join(
        f"{a:.0f} at {lat:.0f}°" for a, lat in zip(annual, lats))
    return text, (days, lats, r)


def pipe_table() -> str:
    """Heat loss q1 + q2 of the pipe pair and of the twin pipe, every size and series."""
    sizes = np.arange(17)
    pair = ext_tuq.pipe_pair_loss(size=sizes[:, None], series=[1, 2, 3, 4], T1=80, T2=50, Tg=8)
    with warnings.catch_warnings():
        # the twin pipes that do not fit their casing: NaN, and a DomainWarning
        warnings.simplefilter("ignore", ext_tuq.DomainWarning)
        twin = ext_tuq.twin_pipe_loss(size=sizes[:, None], series=[3, 4], T1=80, T2=50, Tg=8)
    total_pair = pair.q1 + pair.q2
    total_twin = twin.q1 + twin.q2
    rows = [[str(s)] + [f"{v:.2f}" for v in total_pair[s]] +
            [("NaN" if np.isnan(v) else f"{v:.2f}") for v in total_twin[s]] for s in sizes]
    return table(["size", "pair s1", "pair s2", "pair s3", "pair s4", "twin s3", "twin s4"], rows)


def borehole_spacing() -> str:
    """R11, R12 and the leg heat flows of a 32 mm U-pipe in a 110 mm borehole,
    shank spacing from touching legs (E = Dp) to legs at the wall (E = Db - Dp)."""
    E = np.linspace(0.032, 0.078, 7)
    r = ext_tuq.borehole(Tb=10, T1=4, T2=6, lambda_p=0.42, lambda_f=1.5, lambda_g=2.5,
                         Di=0.026, Dp=0.032, Db=0.11, E=E, h=1000)
    rows = [[f"{E[k] * 1000:.1f}", f"{r.R11[k]:.4f}", f"{r.R12[k]:.4f}", f"{r.q1[k]:.2f}",
             f"{r.q2[k]:.2f}"] for k in range(len(E))]
    return table(["E [mm]", "R11 [m·K/W]", "R12 [m·K/W]", "q1 [W/m]", "q2 [W/m]"], rows)


def plot(directory: str, days: Any, lats: Any, r: Any) -> str:
    import matplotlib  # type: ignore[import]
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt  # type: ignore[import]

    fig, ax = plt.subplots(figsize=(7.5, 4.2), dpi=100)
    for k, lat in enumerate(lats):
        ax.plot(days, r.H0[:, k] / 1000, label=f"latitude {lat:.0f}°")
    ax.set_xlabel("day of the year")
    ax.set_ylabel("H0 at 12 h [kWh/m²]")
    ax.set_title("Daily extraterrestrial radiation on a horizontal surface (SOLAR_RADIATION)")
    ax.set_xlim(1, 365)
    ax.grid(alpha=0.3)
    ax.legend()
    fig.tight_layout()
    path = f"{directory}/python-daily-radiation.png"
    # no time stamp in the file: the same inputs give the same bytes
    fig.savefig(path, metadata={"Software": None})
    return path


def main() -> None:
    text, data = year_of_radiation()
    print("## year_of_radiation\n\n" + text + "\n")
    print("## pipe_table\n\n" + pipe_table() + "\n")
    print("## borehole_spacing\n\n" + borehole_spacing())
    if len(sys.argv) > 1:
        print("\nwrote " + plot(sys.argv[1], *data), file=sys.stderr)


if __name__ == "__main__":
    main()
