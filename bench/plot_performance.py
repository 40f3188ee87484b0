#!/usr/bin/python3
"""Draws the seconds of each measure against the log's size from the rows that
bench/whole_process.sh writes.

    /usr/bin/python3 bench/plot_performance.py [ROWS.csv] [OUT.png]

Defaults: bench/whole_process.csv and docs/performance.png. For each size and measure the
fastest row counts, so several runs of the script can share one file. Needs matplotlib
(scripts/deps --bench installs Debian's; it belongs to /usr/bin/python3).
"""

import csv
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402

LABELS = {
    "cat": "cat (page cache)",
    "summary": "velmira-cli --summary",
    "csv": "velmira-cli --csv FILE",
    "window": "window: load until painted",
}


def main() -> None:
    rows_path = sys.argv[1] if len(sys.argv) > 1 else "bench/whole_process.csv"
    out_path = sys.argv[2] if len(sys.argv) > 2 else "docs/performance.png"
    best: dict[tuple[str, float], float] = {}
    with open(rows_path, newline="") as f:
        for row in csv.DictReader(f):
            key = (row["measure"], float(row["size_mb"]))
            seconds = float(row["seconds"])
            best[key] = min(seconds, best.get(key, seconds))

    fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
    for measure, label in LABELS.items():
        points = sorted((size, s) for (m, size), s in best.items() if m == measure)
        if points:
            ax.plot([p[0] for p in points], [p[1] for p in points], marker="o", label=label)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("log size (MiB)")
    ax.set_ylabel("seconds, whole process, best run")
    ax.set_title("VELMIRA: time against log size")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(out_path)


if __name__ == "__main__":
    main()
