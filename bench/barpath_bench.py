#!/usr/bin/python3
"""barpath against its baselines, in one run (see bench/README.md, "barpath").

    /usr/bin/python3 bench/barpath_bench.py [BIN-DIR] [--ninc N] [--repeat R]

BIN-DIR holds the programs (default: build/bin beside this script's parent). A bararc run of
NINC increments (default 200000, the snap-through input of run_bench.cpp with steps of 10/NINC)
writes a report and a trace in a scratch directory ($NLBAR_BENCH_DIR, else $TMPDIR, else /tmp);
then, R times each (default 5) in a shuffled order:

  trace_table    barpath TRACE --csv OUT      against pandas.read_csv of the trace
                                              (in process, without starting Python or the
                                              import: the baseline's most favourable time)
  report_table   barpath REPORT --csv OUT     against the bararc run that wrote REPORT
                                              (IWRIT = 0 and IWRIT = 1)

Each ratio is barpath's fastest repetition over the baseline's fastest, against its target
(trace_table at most 0.5, report_table at most 2). Then barpath's peak resident size for
--csv, --svg and --html of the trace and the full report (target: under 64 MiB), read by GNU
time (/usr/bin/time). Needs pandas for the system's Python 3.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

INPUT = """4  1  2.0E5  10.0  0.0  0.0   NV ITYPE E ARA POISS ANIT - shallow inclined bar
0.0  100.0                    X(1) X(2)
0.0  5.0                      Z(1) Z(2) - node 2 sits 5 above node 1
0.0  0.0  0.0  -1.0           QFI - unit downward load at node 2
1  1  1  0                    IBC - node 1 pinned, node 2 held in x
0                             NSPR
1.0  {ninc}  {iwrit}  1  1  0  0   FACI NINC IWRIT IAUTO IARC IACC IRES
1.0E-6  1  10  0              BETOK ITERTY ITEMX ILSMX - full Newton-Raphson
4  50.0  0.01  0              ITDES FACMX FACMN ISWCH - arc-length from the start
{step}  {step}  {least}        DLDES DLMX DLMN
"""


def child(args, cwd):
    """Wall time (s) of one child run; fails on a non-zero exit."""
    start = time.perf_counter()
    proc = subprocess.run(args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {proc.returncode}: {proc.stderr.decode(errors='replace')}")
    return wall


def peak_kib(args, cwd):
    """Peak resident size (KiB) of one child run, read by GNU time: a child that this process
    started itself would count this process's own peak (the kernel keeps it across exec)."""
    proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(args)}: exit {proc.returncode}: {proc.stderr.decode(errors='replace')}")
    return int(proc.stderr.decode().split()[-1])


def pandas_read(path):
    import pandas  # imported once, before the first timing

    start = time.perf_counter()
    frame = pandas.read_csv(path, comment="#")
    wall = time.perf_counter() - start
    assert len(frame) > 0
    return wall


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("bin", nargs="?", default=os.path.join(root, "build", "bin"))
    ap.add_argument("--ninc", type=int, default=200000)
    ap.add_argument("--repeat", type=int, default=5)
    a = ap.parse_args()
    bindir = os.path.abspath(a.bin)
    barpath, bararc = os.path.join(bindir, "barpath"), os.path.join(bindir, "bararc")
    import pandas

    base = os.environ.get("NLBAR_BENCH_DIR") or tempfile.gettempdir()
    work = tempfile.mkdtemp(prefix="nlbar-barpath-", dir=base)
    try:
        step = f"{10.0 / a.ninc:.6E}"
        least = f"{1.0 / a.ninc:.6E}"
        for iwrit in (0, 1):
            with open(os.path.join(work, f"in{iwrit}.dat"), "w") as f:
                f.write(INPUT.format(ninc=a.ninc, iwrit=iwrit, step=step, least=least))
        child([bararc, "--trace", "t.csv", "in0.dat", "traced.txt"], work)
        sizes = {n: os.path.getsize(os.path.join(work, n)) / 1e6 for n in ("t.csv",)}

        cases = {
            "trace_table": (lambda: child([barpath, "t.csv", "--csv", "o.csv"], work),
                            lambda: pandas_read(os.path.join(work, "t.csv")), 0.5),
        }
        for iwrit in (0, 1):
            rep = f"r{iwrit}.txt"
            cases[f"report_table_iwrit{iwrit}"] = (
                lambda rep=rep: child([barpath, rep, "--csv", "o.csv"], work),
                lambda iwrit=iwrit, rep=rep: child([bararc, f"in{iwrit}.dat", rep], work),
                2.0,
            )
        # Every report exists before barpath first reads it.
        for iwrit in (0, 1):
            child([bararc, f"in{iwrit}.dat", f"r{iwrit}.txt"], work)
            sizes[f"r{iwrit}.txt"] = os.path.getsize(os.path.join(work, f"r{iwrit}.txt")) / 1e6
        runs = [(name, side) for name in cases for side in (0, 1)] * a.repeat
        random.shuffle(runs)
        best = {}
        for name, side in runs:
            os.sync()
            t = cases[name][side]()
            best[(name, side)] = min(best.get((name, side), t), t)

        print(f"barpath benchmarks, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
              f"{os.cpu_count()} cores, {os.uname().sysname} {os.uname().release}, "
              f"pandas {pandas.__version__}")
        print(f"bararc, NINC = {a.ninc}: trace {sizes['t.csv']:.1f} MB, reports "
              f"{sizes['r0.txt']:.1f} MB (IWRIT = 0), {sizes['r1.txt']:.1f} MB (IWRIT = 1); "
              f"fastest of {a.repeat}")
        ok = True
        for name, (_, _, target) in cases.items():
            n, b = best[(name, 0)], best[(name, 1)]
            met = n / b <= target
            ok = ok and met
            print(f"  {name:22s} {n:7.3f} s / {b:7.3f} s = {n / b:5.2f} (target {target}) "
                  f"{'met' if met else 'NOT MET'}")
        for what, args in (("--csv of the trace", ["t.csv", "--csv", "o.csv"]),
                           ("--svg of the trace", ["t.csv", "--svg", "o.svg"]),
                           ("--html of the trace", ["t.csv", "--html", "t.html"]),
                           ("--csv of the IWRIT = 1 report", ["r1.txt", "--csv", "o.csv"]),
                           ("--svg and --html of the report", ["r1.txt", "--svg", "o.svg",
                                                               "--html", "o.html"])):
            rss = peak_kib([barpath] + args, work)
            met = rss < 64 * 1024
            ok = ok and met
            print(f"  peak resident size, {what:31s} {rss / 1024:6.1f} MiB "
                  f"{'met' if met else 'NOT MET'}")
        print(f"  page of the trace: {os.path.getsize(os.path.join(work, 't.html')) / 1e6:.2f} MB")
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
