"""The Python module against processes: 10,000 small bararc runs (the snap-through bar under
arc-length control, 8 increments, each run its own arc length) through nlbar.run_many on 8
threads, and the same runs as 8 parallel jobs of the bararc command, each with its own report
and restart files in a scratch directory. Prints both wall times and their ratio.

    PYTHONPATH=<build>/python /usr/bin/python3 bench/python_sweep.py <build>/bin [RUNS]
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

import nlbar

BIN = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 10000

BAR = dict(NV=4, ITYPE=1, E=2.0e5, ARA=10.0, POISS=0.0, ANIT=0.0, X=[0.0, 100.0], Z=[0.0, 5.0],
           QFI=[0.0, 0.0, 0.0, -1.0], IBC=[1, 1, 1, 0], NSPR=0, FACI=1.0, NINC=8, IWRIT=0,
           IAUTO=1, IARC=1, IACC=0, IRES=0, BETOK=1e-6, ITERTY=1, ITEMX=10, ILSMX=0, ITDES=4,
           FACMX=50.0, FACMN=0.01, ISWCH=0)


def main():
    texts = []
    for k in range(RUNS):
        length = 0.2 + 0.8 * k / RUNS
        texts.append(nlbar.inputs.bararc(**BAR, DLDES=length, DLMX=length, DLMN=length / 10))

    t0 = time.perf_counter()
    results = nlbar.run_many(texts, threads=8, program="bararc")
    threads = time.perf_counter() - t0
    assert all(r.exit_code == 0 for r in results)

    exe = os.path.abspath(os.path.join(BIN, "bararc"))
    d = tempfile.mkdtemp(prefix="nlbar-bench-")
    try:
        for k, t in enumerate(texts):
            with open(os.path.join(d, "%d.dat" % k), "w") as f:
                f.write(t)

        def job(k):
            base = os.path.join(d, str(k))
            return subprocess.run([exe, "--resin", base + ".rin", "--resout", base + ".rout",
                                   base + ".dat", base + ".txt"], cwd=d,
                                  stdout=subprocess.DEVNULL).returncode

        t0 = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            codes = list(pool.map(job, range(RUNS)))
        processes = time.perf_counter() - t0
        assert codes == [0] * RUNS
        with open(os.path.join(d, "%d.txt" % (RUNS - 1)), newline="") as f:
            assert f.read() == results[-1].report
    finally:
        shutil.rmtree(d)
    print("runs %d: run_many on 8 threads %.3f s, 8 parallel processes %.3f s, ratio %.1f"
          % (RUNS, threads, processes, processes / threads))


if __name__ == "__main__":
    main()
