"""A result's tables, taken from the trace's records while the run goes on, against the tables
nlbar.read_trace reads from the same trace's text: the same columns, cells of the same type and,
for reals, the same bits (-0 and NaN included)."""

import os
import pathlib
import struct
import unittest
import warnings

from support import examples, need_nlbar, nlbar, scratch, source


def cells(table):
    """Every column of a table as (name, [(type, value or its bits)])."""
    out = []
    for name in table.columns:
        col = []
        for v in table[name]:
            col.append((type(v), struct.pack("<d", v) if isinstance(v, float) else v))
        out.append((name, col))
    return out


@need_nlbar
class RecordsAreTheText(unittest.TestCase):
    def test_every_example_and_a_pass_cut_short(self):
        runs = [(p, pathlib.Path(f)) for p, f in examples()]
        # (A restart without its RESIN is refused before its rows: its tables are empty.)
        # A run stopped by its line search (LSLOOP 1002), its last pass cut short after its
        # test: that row's correction cells are empty.
        lsearch = pathlib.Path(source("examples/bararc/lsearch.dat")).read_text()
        runs.append(("bararc", lsearch.replace("\n30.0 ", "\n0.0  ", 1)))
        rows = 0
        for program, given in runs:
            r = nlbar.run(program, given, raise_errors=False)
            with self.subTest(run=repr(r)), scratch() as d:
                path = os.path.join(d, "t.csv")
                with open(path, "wb") as f:
                    f.write(r.trace.encode("utf-8", "surrogateescape"))
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    t = nlbar.read_trace(path)
                self.assertEqual(cells(r.increments), cells(t.increments))
                self.assertEqual(cells(r.passes), cells(t.passes))
                rows += len(r.increments) + len(r.passes)
                self.assertEqual(r._o.constants, t.constants)
        self.assertIn("LSLOOP 1002", r.trace)
        self.assertGreater(rows, 500)


if __name__ == "__main__":
    unittest.main()
