"""Results that cross processes: results, their tables and input errors through pickle, and
run_many on a process pool started by spawn and on a Dask cluster of two worker processes, each
giving what the runs give in this process."""

import concurrent.futures
import multiprocessing
import pathlib
import pickle
import unittest

from support import examples, need_nlbar, nlbar, read, source

try:
    import distributed
except ImportError:
    distributed = None

SNAP = pathlib.Path(source("examples/bararc/snap_arc.dat"))
# A refusal with every field of the message: file, line, quantity and value.
BAD = ("barinc", read(source("examples/barinc/spring.dat")).replace(
    "\n1                           NSPR", "\n7                           NSPR"), "bad.dat")


def mixed_items():
    """Every example once (a restart without its RESIN is refused) and one bad input."""
    return [(p, pathlib.Path(f)) for p, f in examples()] + [BAD[:2]]


@need_nlbar
class Pickle(unittest.TestCase):
    def test_results_come_back_equal(self):
        results = [nlbar.run(p, pathlib.Path(f), raise_errors=False) for p, f in examples()]
        results.append(nlbar.run("bararc", SNAP, report=False))
        for r in results:
            with self.subTest(result=repr(r)):
                back = pickle.loads(pickle.dumps(r))
                self.assertEqual(back, r)
                self.assertEqual(pickle.loads(pickle.dumps(r, protocol=0)), r)
                self.assertEqual((back.report, back.trace, back.resout, back.errors, back.state),
                                 (r.report, r.trace, r.resout, r.errors, r.state))
                for table in ("increments", "passes"):
                    for protocol in (0, pickle.HIGHEST_PROTOCOL):
                        self.assertEqual(pickle.loads(pickle.dumps(getattr(r, table), protocol)),
                                         getattr(r, table))
        # Equality tells runs apart: the same input without its report, another example.
        self.assertNotEqual(results[-1], nlbar.run("bararc", SNAP))
        self.assertNotEqual(results[0], results[1])
        for thing in (results[0], results[0].increments, results[0].increments.dt4):
            self.assertNotEqual(thing, None)  # another type: unequal, not an error

    def test_tables_and_columns_keep_their_cells(self):
        # The passes of a run with line searches: empty cells are not-a-number, the trials'
        # ratios tuples, the trial counts integers.
        inc = nlbar.run("bararc", pathlib.Path(source("examples/bararc/lsearch.dat"))).passes
        back = pickle.loads(pickle.dumps(inc))
        self.assertEqual(back.columns, inc.columns)
        for name in inc.columns:
            with self.subTest(column=name):
                a, b = inc[name], back[name]
                self.assertEqual(type(a), type(b))
                self.assertEqual(repr(list(a)), repr(list(b)))  # nan cells compare by text
        for protocol in (0, pickle.HIGHEST_PROTOCOL):
            col = pickle.loads(pickle.dumps(inc.ls_trials, protocol))
            self.assertEqual((col.name, col.tolist()), ("ls_trials", inc.ls_trials.tolist()))

    def test_input_errors_come_back_with_every_field(self):
        with self.assertRaises(nlbar.InputError) as caught:
            nlbar.run(BAD[0], BAD[1], name=BAD[2])
        e = caught.exception
        back = pickle.loads(pickle.dumps(e))
        self.assertIsInstance(back, nlbar.InputError)
        self.assertEqual((back.message, back.file, back.line, back.quantity, back.value),
                         ("barinc: bad.dat, line 5: NSPR = 7: outside 0 to 4", "bad.dat", 5,
                          "NSPR", "7"))
        self.assertEqual(str(back), e.message)
        self.assertEqual(back, e)
        self.assertEqual(back.result, e.result)
        missing = nlbar.run("barinc", pathlib.Path("/nonexistent/in.dat"), raise_errors=False)
        back = pickle.loads(pickle.dumps(missing.error))
        self.assertIsInstance(back, FileNotFoundError)
        self.assertEqual(str(back), missing.error.message)


def serial(items):
    return nlbar.run_many(items, threads=1, raise_errors=False)


@need_nlbar
class ProcessPool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pool = concurrent.futures.ProcessPoolExecutor(
            2, mp_context=multiprocessing.get_context("spawn"))

    @classmethod
    def tearDownClass(cls):
        cls.pool.shutdown()

    def test_run_many_gives_the_results_of_this_process(self):
        items = mixed_items() * 3
        here = serial(items)
        for chunk_size in (None, 1, 5, 1000):
            with self.subTest(chunk_size=chunk_size):
                got = nlbar.run_many(items, executor=self.pool, chunk_size=chunk_size,
                                     raise_errors=False)
                self.assertEqual(got, here)
        with self.assertRaises(nlbar.InputError) as caught:
            nlbar.run_many(items, executor=self.pool)
        self.assertEqual(caught.exception, next(r.error for r in here if r.error))

    def test_an_error_raised_in_a_worker_keeps_its_message(self):
        future = self.pool.submit(nlbar.run, BAD[0], BAD[1], name=BAD[2])
        with self.assertRaises(nlbar.InputError) as caught:
            future.result()
        self.assertEqual((caught.exception.message, caught.exception.line),
                         ("barinc: bad.dat, line 5: NSPR = 7: outside 0 to 4", 5))
        self.assertEqual(self.pool.submit(nlbar.run, "bararc", SNAP).result(),
                         nlbar.run("bararc", SNAP))


@need_nlbar
@unittest.skipIf(distributed is None, "dask.distributed is missing (Debian: python3-distributed)")
class DaskCluster(unittest.TestCase):
    def test_run_many_on_two_worker_processes(self):
        items = mixed_items() * 4
        # Every server of the cluster on the loopback address, none on every address.
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                      worker_dashboard_address="127.0.0.1:0") as cluster, \
                distributed.Client(cluster) as client:
            got = nlbar.run_many(items, executor=client.get_executor(), raise_errors=False)
            workers = client.run(lambda: __import__("os").getpid())
        self.assertEqual(len(set(workers.values())), 2)
        self.assertEqual(got, serial(items))


if __name__ == "__main__":
    unittest.main()
