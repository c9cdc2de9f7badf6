"""The trace's tables: each cell the value of the command's --trace file, read here with the
csv module; numeric columns that numpy takes without a copy; empty cells as NaN."""

import csv
import io
import math
import os
import pathlib
import unittest

from support import command, need_nlbar, need_numpy, nlbar, numpy, scratch, source

# Examples whose traces fill every kind of column: line searches, acceleration, arc length
# with the sign rule, a stop mid-way, a program without reactions.
CASES = [
    ("bararc", "lsearch.dat"),
    ("bararc", "accel.dat"),
    ("bararc", "sign_rule.dat"),
    ("baritr", "limit.dat"),
    ("barinc", "spring.dat"),
    ("barnew", "far.dat"),
]


def rows(trace, kind):
    lines = [l for l in trace.splitlines() if not l.startswith("#")]
    return [r for r in csv.DictReader(io.StringIO("\n".join(lines))) if r["kind"] == kind]


@need_nlbar
class TablesAreTheTrace(unittest.TestCase):
    def test_cells_as_the_command_wrote_them(self):
        for program, name in CASES:
            path = source(os.path.join("examples", program, name))
            with self.subTest(example=name), scratch() as d:
                cmd = command(program, path, d)
                r = nlbar.run(program, pathlib.Path(path))
                for table, kind in ((r.passes, "pass"), (r.increments, "increment")):
                    expected = rows(cmd.trace, kind)
                    self.assertEqual(len(table), len(expected))
                    self.assertGreater(len(table) + (kind == "pass"), 0)
                    for col in table.columns:
                        got = list(table[col])
                        want = [e[col] for e in expected]
                        if col == "status":
                            self.assertEqual(got, want)
                        elif col == "ls_ratios":
                            self.assertEqual(got, [tuple(float(x) for x in w.split(";") if x)
                                                   for w in want])
                        else:
                            for g, w in zip(got, want):
                                if w == "":
                                    self.assertTrue(math.isnan(g), (col, g))
                                else:
                                    self.assertEqual(g, float(w), col)
                                    self.assertEqual(type(g), int if "." not in w and "e" not in w
                                                     and col in INTS else float, col)

    def test_table_access(self):
        r = nlbar.run("bararc", pathlib.Path(source("examples/bararc/snap_arc.dat")))
        inc = r.increments
        self.assertEqual(len(inc), 26)  # the example's README: 26 increments
        self.assertEqual(list(inc.inc), list(range(1, 27)))
        self.assertIs(type(inc.to_dict()["dt4"]), type(inc.dt4))
        self.assertEqual(list(inc.to_dict()), inc.columns)
        self.assertIn("load_factor", inc)
        with self.assertRaises(KeyError):
            inc["no_such_column"]
        with self.assertRaises(IndexError):
            inc.dt4[26]
        self.assertEqual(inc.dt4[-1], inc.dt4[25])
        # The load factor peaks at 47.82 in increment 4 and falls to -47.82 at 16 (README).
        self.assertEqual(round(inc.load_factor[3], 2), 47.82)
        self.assertEqual(round(inc.load_factor[15], 2), -47.82)

    def test_an_input_error_has_empty_tables(self):
        r = nlbar.run("barinc", "4 1 0 0\n", raise_errors=False)
        self.assertEqual((len(r.passes), len(r.increments)), (0, 0))
        self.assertIn("dt4", r.increments.columns)


INTS = {"inc", "pass", "ls_trials", "passes", "neg_pivots", "switched", "sign"}


@need_nlbar
class TraceFiles(unittest.TestCase):
    """A trace file read back: how its run ended, or that it was cut short."""

    def test_end_row_or_cut_short(self):
        import warnings
        path = source("examples/baritr/limit.dat")  # stops with ITER 100 in increment 8
        with scratch() as d:
            cmd = command("baritr", path, d)
            self.assertEqual(cmd.code, 1)
            full = cmd.trace
            end_row = full.rindex("\nend,") + 1
            last = full.rindex("\npass,", 0, end_row - 1) + 1
            cases = [("whole", full, 1, "ITER 100", None),
                     ("no_end_row", full[:end_row], None, None, 0),
                     ("row_cut", full[:last + 10], None, None, -1),
                     ("interrupted", full[:end_row] + "end" + "," * 29 +
                      "130,,,interrupted by SIGINT\n", 130, "interrupted by SIGINT", 0)]
            passes = len(rows(full, "pass"))
            for name, text, code, message, dropped in cases:
                with self.subTest(name):
                    file = os.path.join(d, name + ".csv")
                    with open(file, "w", newline="") as f:
                        f.write(text)
                    with warnings.catch_warnings(record=True) as w:
                        warnings.simplefilter("always")
                        t = nlbar.read_trace(file)
                    self.assertEqual((t.exit_code, t.message), (code, message))
                    self.assertEqual(len(t.passes), passes + (dropped or 0))
                    self.assertEqual(len(t.increments), len(rows(full, "increment")))
                    if code is None:
                        self.assertEqual(t.early, "the trace ends early (the run was interrupted?)")
                        self.assertEqual([str(x.message) for x in w],
                                         [file + ": " + t.early])
                        self.assertIs(w[0].category, nlbar.TraceWarning)
                    else:
                        self.assertIsNone(t.early)
                        self.assertEqual(w, [])


@need_nlbar
@need_numpy
class ColumnsInNumpy(unittest.TestCase):
    def test_no_copy_and_kinds(self):
        r = nlbar.run("bararc", pathlib.Path(source("examples/bararc/lsearch.dat")))
        lf = r.increments.load_factor
        a = numpy.asarray(lf)
        b = numpy.asarray(lf)
        self.assertEqual(a.dtype, numpy.float64)
        # Two arrays of one column are views of the same memory: neither was copied.
        self.assertTrue(numpy.shares_memory(a, b))
        self.assertFalse(a.flags.writeable)
        self.assertEqual(numpy.asarray(r.passes["pass"]).dtype, numpy.int64)
        # barinc has no passes: its increments' pass count is empty, so NaN reals.
        p = numpy.asarray(nlbar.run("barinc", pathlib.Path(source(
            "examples/barinc/spring.dat"))).increments.passes)
        self.assertEqual(p.dtype, numpy.float64)
        self.assertTrue(numpy.isnan(p).all())

    def test_array_outlives_the_result(self):
        a = numpy.asarray(nlbar.run("baritr", pathlib.Path(source(
            "examples/baritr/green_full.dat"))).increments.dt4)
        import gc
        gc.collect()
        self.assertEqual(a.tolist(), list(a))
        self.assertTrue(numpy.isfinite(a).all())


try:
    import pandas
except ImportError:
    pandas = None


@need_nlbar
@need_numpy
@unittest.skipIf(pandas is None, "pandas is missing (Debian: python3-pandas)")
class TablesAsArrays(unittest.TestCase):
    def check(self, table, where):
        frame, record = table.to_pandas(), table.to_numpy()
        self.assertEqual(list(frame.columns), table.columns)
        self.assertEqual(list(record.dtype.names), table.columns)
        self.assertEqual((len(frame), len(record)), (len(table), len(table)))
        for name in table.columns:
            cells = list(table[name])
            with self.subTest(where=where, column=name):
                if name in ("status", "ls_ratios"):
                    kind = numpy.dtype(object)
                elif name in INTS and not any(isinstance(c, float) for c in cells):
                    kind = numpy.dtype(numpy.int64)
                else:
                    kind = numpy.dtype(numpy.float64)
                self.assertEqual((frame[name].dtype, record[name].dtype), (kind, kind))
                for got in (frame[name].tolist(), record[name].tolist()):
                    self.assertEqual(repr(got), repr(cells))  # NaN cells compare by text

    def test_typed_columns_of_every_kind(self):
        for program, name in CASES:
            r = nlbar.run(program, pathlib.Path(source("examples/%s/%s" % (program, name))))
            for table in ("increments", "passes"):
                self.check(getattr(r, table), "%s %s" % (name, table))
        # barinc's increments have no pass counts (reals, all NaN); line-search ratios tuples.
        spring = nlbar.run("barinc", pathlib.Path(source("examples/barinc/spring.dat")))
        self.assertTrue(spring.increments.to_pandas()["passes"].isna().all())
        ls = nlbar.run("bararc", pathlib.Path(source("examples/bararc/lsearch.dat")))
        self.assertIsInstance(ls.passes.to_numpy()["ls_ratios"][0], tuple)

    def test_tables_without_rows(self):
        r = nlbar.run("barinc", "4 1 0 0\n", raise_errors=False)
        for table in (r.increments, r.passes):
            self.check(table, "refused input")


if __name__ == "__main__":
    unittest.main()
