#!/usr/bin/env python3
"""The collection of an imperfection study (imperfection.sh): reads each run's trace.csv and
writes, in the study folder, limits.csv (run, seed, amplitude, stop, limit load), histogram.svg
(the limit loads of the imperfect domes against the perfect dome's) and family.svg (load factor
against crown drop of every run). The limit load of a run is the largest load factor before the
first increment with a negative pivot or a falling load; empty when the run stopped before
either. Exit code 0, or 2 with one line on standard error when nothing can be drawn."""

import csv
import os
import statistics
import sys


def read_trace(path):
    """The increment rows of a trace (dicts by column) and the end row's message."""
    rows, message = [], ""
    with open(path, newline="") as f:
        body = [line for line in f if not line.startswith("#")]
    for row in csv.DictReader(body):
        if row["kind"] == "increment":
            rows.append(row)
        elif row["kind"] == "end":
            message = row["message"]
    return rows, message


def limit_load(rows):
    best = previous = 0.0
    for row in rows:
        load = float(row["load_factor"])
        if int(row["neg_pivots"]) > 0 or load < previous:
            return best
        best = previous = max(best, load)
    return None


def main(study):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    # The same runs give the same plots, byte for byte: no date, fixed element ids.
    plt.rcParams["svg.hashsalt"] = "nlbar"
    fixed = {"Date": None}

    runs = []
    with open(os.path.join(study, "runs.txt")) as f:
        for line in f:
            run, seed, amplitude = line.split()
            runs.append((run, seed, amplitude))
    table, paths = [], {}
    for run, seed, amplitude in runs:
        trace = os.path.join(study, run, "trace.csv")
        if not os.path.exists(trace):
            table.append((run, seed, amplitude, "no trace", None))
            continue
        rows, message = read_trace(trace)
        table.append((run, seed, amplitude, message, limit_load(rows)))
        # The start is the origin; the crown's drop is minus its z-displacement, u1z.
        paths[run] = ([0.0] + [-float(r["u1z"]) for r in rows],
                      [0.0] + [float(r["load_factor"]) for r in rows])
    with open(os.path.join(study, "limits.csv"), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["run", "seed", "amplitude", "stop", "limit_load"])
        for run, seed, amplitude, message, limit in table:
            w.writerow([run, seed, amplitude, message, "" if limit is None else repr(limit)])

    perfect = table[0][4]
    found = [t[4] for t in table[1:] if t[4] is not None]
    if not found:
        sys.stderr.write("collect-imperfection: %s: no imperfect run reached its limit point\n"
                         % study)
        return 2
    fig, ax = plt.subplots(figsize=(7, 4))
    ax.hist(found, bins=max(5, min(30, len(found) // 5)), color="C0")
    if perfect is not None:
        ax.axvline(perfect, color="C3", lw=2, label="perfect dome %.2f" % perfect)
        ax.legend()
    ax.set_xlabel("limit load factor")
    ax.set_ylabel("runs")
    ax.set_title("%d of %d imperfect domes reached their limit point" % (len(found),
                                                                        len(table) - 1))
    fig.tight_layout()
    fig.savefig(os.path.join(study, "histogram.svg"), metadata=fixed)
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(7, 4))
    for run, (drop, load) in paths.items():
        if run != "perfect":
            ax.plot(drop, load, color="C0", lw=0.5, alpha=0.4)
    if "perfect" in paths:
        ax.plot(*paths["perfect"], color="C3", lw=2, label="perfect")
        ax.legend()
    ax.set_xlabel("crown drop")
    ax.set_ylabel("load factor")
    ax.set_title("bartruss: %d runs" % len(paths))
    fig.tight_layout()
    fig.savefig(os.path.join(study, "family.svg"), metadata=fixed)
    plt.close(fig)
    print("imperfection: %d of %d imperfect domes reached their limit point, %.2f to %.2f "
          "(median %.2f); the perfect dome's %s; in %s/limits.csv"
          % (len(found), len(table) - 1, min(found), max(found), statistics.median(found),
             "none" if perfect is None else "%.2f" % perfect, study))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: collect-imperfection.py STUDY\n")
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
