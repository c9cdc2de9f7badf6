"""Restart chains, threads and the working directory: the two-run restart example as the
commands run it, run_many and a thread pool giving the serial results, the lock released
while a run computes, and no file made anywhere by a run."""

import concurrent.futures
import os
import pathlib
import threading
import time
import unittest

from support import Command, examples, need_nlbar, nlbar, scratch, source

RESTART_1 = pathlib.Path(source("examples/bararc/restart_1.dat"))
RESTART_2 = pathlib.Path(source("examples/bararc/restart_2.dat"))


@need_nlbar
class RestartChain(unittest.TestCase):
    def test_two_runs_as_the_commands(self):
        with scratch() as d:
            c1 = Command("bararc", ["--resout", "run1.res", str(RESTART_1), "r1.txt"], d,
                         report="r1.txt", resout="run1.res")
            c2 = Command("bararc", ["--resin", "run1.res", "--resout", "run2.res",
                                    str(RESTART_2), "r2.txt"], d, report="r2.txt",
                         resout="run2.res")
        r1 = nlbar.run("bararc", RESTART_1)
        r2 = nlbar.run("bararc", RESTART_2, resin=r1.resout)
        self.assertEqual((c1.code, c2.code), (0, 0))
        self.assertEqual((r1.report, r1.resout), (c1.report, c1.resout))
        self.assertEqual((r2.report, r2.resout, r2.stop), (c2.report, c2.resout, "BARARC"))
        # The state is the run's last increment: load factor, displacement, force.
        for r in (r1, r2):
            inc = r.increments
            self.assertEqual(r.state["FACTOT"], inc.load_factor[-1])
            self.assertEqual(r.state["DT"][3], inc.dt4[-1])
            self.assertEqual(r.state["AN"], inc.axial_force[-1])

    def test_restart_without_or_with_a_damaged_resin(self):
        good = nlbar.run("bararc", RESTART_1).resout
        cases = [(None, "RESIN: no restart file was given"),
                 (b"", "RESIN: the file is empty"),
                 (good[:-1], "RESIN: not a restart file: the file ends without its end byte")]
        for resin, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(nlbar.InputError) as caught:
                    nlbar.run("bararc", RESTART_2, resin=resin)
                self.assertTrue(str(caught.exception).startswith("bararc: " + message),
                                str(caught.exception))


def same(a, b):
    return (a.report, a.stop, a.exit_code, a.trace, a.resout, a.errors) == (
        b.report, b.stop, b.exit_code, b.trace, b.resout, b.errors)


@need_nlbar
class Threads(unittest.TestCase):
    def setUp(self):
        # Every example (the restart with its RESIN) four times over, in a mixed order.
        resin = nlbar.run("bararc", RESTART_1).resout
        items = [(p, pathlib.Path(f)) + ((resin,) if f.endswith("restart_2.dat") else ())
                 for p, f in examples()]
        self.items = (items * 4)[::-1]
        self.serial = [nlbar.run(*i[:2], resin=i[2] if len(i) == 3 else None,
                                 raise_errors=False) for i in self.items]

    def test_run_many_gives_the_serial_results(self):
        for threads in (1, 8, None):
            with self.subTest(threads=threads):
                got = nlbar.run_many(self.items, threads=threads)
                self.assertEqual(len(got), len(self.serial))
                for g, s in zip(got, self.serial):
                    self.assertTrue(same(g, s))

    def test_a_thread_pool_gives_the_serial_results(self):
        def one(i):
            return nlbar.run(*i[:2], resin=i[2] if len(i) == 3 else None)
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            got = list(pool.map(one, self.items))
        for g, s in zip(got, self.serial):
            self.assertTrue(same(g, s))

    def test_the_lock_is_released_while_a_run_computes(self):
        # A long run in a thread; this thread's Python code runs meanwhile only if the run
        # does not hold the interpreter lock.
        text = open(source("examples/bararc/snap_arc.dat")).read().replace(
            "26  0  1  1  0  0", "30000  0  0  1  0  0", 1)
        span = {}

        def work():
            span["start"] = time.monotonic()
            nlbar.run("bararc", text)
            span["end"] = time.monotonic()
        t = threading.Thread(target=work)
        t.start()
        ticks = []
        while t.is_alive():
            ticks.append(time.monotonic())
        t.join()
        inside = [x for x in ticks if span["start"] + 0.01 < x < span["end"] - 0.01]
        self.assertGreater(span["end"] - span["start"], 0.05, "the run is too short to tell")
        self.assertGreater(len(inside), 100)

    def test_many_with_bad_items(self):
        items = [("barinc", "4 1 0 0\n"), ("barinc", pathlib.Path(
            source("examples/barinc/spring.dat")))]
        with self.assertRaises(nlbar.InputError):
            nlbar.run_many(items, threads=2)
        bad, good = nlbar.run_many(items, threads=2, raise_errors=False)
        self.assertEqual((bad.exit_code, good.exit_code), (2, 0))
        with self.assertRaises(ValueError):
            nlbar.run_many(items, threads=0)


@need_nlbar
class NoFiles(unittest.TestCase):
    def test_runs_leave_the_working_directory_as_it_was(self):
        here = os.getcwd()
        with scratch() as d:
            os.chdir(d)
            try:
                for program, path in examples():
                    nlbar.run(program, pathlib.Path(path), raise_errors=False)
                nlbar.run_many([(p, pathlib.Path(f)) for p, f in examples()],
                               raise_errors=False)
                nlbar.run("bararc", RESTART_2, resin=nlbar.run("bararc", RESTART_1).resout)
                self.assertEqual(os.listdir(d), [])
            finally:
                os.chdir(here)


if __name__ == "__main__":
    unittest.main()
