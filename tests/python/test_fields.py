"""Result.fields of a bartruss run: the values of the command's --fields file, read from that
file, for every example and for runs that keep only some increments or start from RESIN; views
of one copy of the values, kept across a pickle; none for the other programs."""

import csv
import ctypes
import ctypes.util
import os
import pathlib
import pickle
import unittest

from support import Command, need_nlbar, need_numpy, nlbar, numpy, read, scratch, source

EXAMPLES = ["two_bar.dat", "two_bar_mnr.dat", "pyramid.dat", "star_dome.dat"]


def read_fields(path):
    """The states of a --fields file: (increments, load factors, displacements, forces, NDIM),
    the displacements per node in the file's columns (uy left out in the plane). Each state
    starts with its load row."""
    with open(path, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    incs, loads, disps, forces = [], [], [], []
    ndim = 3
    for row in csv.DictReader(lines):
        if row["kind"] == "load":
            incs.append(int(row["inc"]))
            loads.append(float(row["force"]))
            disps.append([])
            forces.append([])
        elif row["kind"] == "node":
            ndim = 2 if row["uy"] == "" else 3
            cols = ("ux", "uz") if ndim == 2 else ("ux", "uy", "uz")
            disps[-1].append([float(row[c]) for c in cols])
        else:
            forces[-1].append(float(row["force"]))
    return incs, loads, disps, forces, ndim


def fields_command(path, cwd, *extra):
    """The command's run of `path` with a fields file; its states."""
    Command("bartruss", ["--fields", "fields.csv"] + list(extra) + [path, "report.txt"], cwd)
    return read_fields(os.path.join(cwd, "fields.csv"))


@need_nlbar
@need_numpy
class FieldsAsTheFile(unittest.TestCase):
    def assert_same(self, fields, by_file):
        incs, loads, disps, forces, ndim = by_file
        self.assertEqual(fields.NDIM, ndim)
        self.assertEqual(fields.increments.dtype, numpy.int64)
        self.assertEqual(fields.increments.tolist(), incs)
        # The file's reals are the shortest texts that read back to the same doubles.
        self.assertEqual(fields.load_factors.tolist(), loads)
        self.assertEqual(fields.displacements.shape, (len(incs), fields.NN, ndim))
        self.assertEqual(fields.displacements.tolist(), disps)
        self.assertEqual(fields.forces.shape, (len(incs), fields.NB))
        self.assertEqual(fields.forces.tolist(), forces)

    def test_every_example(self):
        for name in EXAMPLES:
            path = source("examples/bartruss/" + name)
            with self.subTest(example=name), scratch() as d:
                r = nlbar.run("bartruss", pathlib.Path(path))
                self.assert_same(r.fields, fields_command(path, d))

    def test_failed_increments_and_a_restart(self):
        # Two bars that cannot converge in 3 passes under load steps of 150: the states are
        # the start and the increments that converged; then a restart from its RESOUT starts
        # from the state it left (increment 0 at that load factor).
        text = read(source("examples/bartruss/two_bar.dat"))
        lines = text.splitlines(True)
        lines[14] = "150.0  4  0  1  0  0  0\n"
        lines[15] = "1.0E-6  1  3  0\n"
        lines[16] = "4  200.0  1.0  0\n"
        del lines[17]
        first = "".join(lines)
        with scratch() as d:
            pathlib.Path(d, "first.dat").write_text(first, newline="")
            by_file = fields_command("first.dat", d, "--resout", "out.bin")
            r = nlbar.run("bartruss", first)
            self.assert_same(r.fields, by_file)
            status = r.increments.status
            self.assertNotEqual(set(status), {"converged"})
            self.assertEqual(len(r.fields), 1 + status.count("converged"))
            lines[14] = "150.0  2  0  1  0  0  1\n"
            second = "".join(lines)
            pathlib.Path(d, "second.dat").write_text(second, newline="")
            by_file = fields_command("second.dat", d, "--resin", "out.bin", "--resout",
                                     "out2.bin")
            restarted = nlbar.run("bartruss", second, resin=r.resout)
            self.assert_same(restarted.fields, by_file)
            self.assertEqual(restarted.fields.load_factors[0], r.increments.load_factor[-1])

    def test_views_of_one_copy_that_pickle(self):
        r = nlbar.run("bartruss", pathlib.Path(source("examples/bartruss/star_dome.dat")))
        a, b = r.fields, r.fields
        for name in ("increments", "load_factors", "displacements", "forces"):
            x, y = getattr(a, name), getattr(b, name)
            self.assertTrue(numpy.shares_memory(x, y), name)
            self.assertFalse(x.flags.writeable, name)
        back = pickle.loads(pickle.dumps(r))
        self.assertEqual(back, r)
        self.assertEqual(back.fields.displacements.tolist(), a.displacements.tolist())
        many = nlbar.run_many([("bartruss", pathlib.Path(source("examples/bartruss/pyramid.dat")))],
                              threads=1)
        self.assertEqual(many[0].fields.forces.shape, (25, 6))

    def test_none_without_fields(self):
        path = pathlib.Path(source("examples/bartruss/two_bar.dat"))
        self.assertIsNone(nlbar.run("bartruss", path, fields=False).fields)
        arc = nlbar.run("bararc", pathlib.Path(source("examples/bararc/snap_arc.dat")))
        self.assertIsNone(arc.fields)


def _held_bytes():
    """The bytes glibc's allocator has handed out and not taken back; None elsewhere."""
    libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6")
    if not hasattr(libc, "mallinfo2"):
        return None

    class Info(ctypes.Structure):
        _fields_ = [(n, ctypes.c_size_t) for n in
                    ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                     "uordblks", "fordblks", "keepcost")]

    libc.mallinfo2.restype = Info
    i = libc.mallinfo2()
    return i.uordblks + i.hblkhd


@need_nlbar
@need_numpy
class FieldsMemory(unittest.TestCase):
    def test_a_run_holds_its_fields_once(self):
        if _held_bytes() is None:
            self.skipTest("glibc's mallinfo2 is missing: the memory held cannot be measured")
        # A dome of 6 rings (127 nodes, 342 bars) for 12 increments, its report kept nowhere:
        # what a result with fields holds beyond one without is the arrays' bytes.
        text = nlbar.structures.lattice_dome(6, 100.0, 10.0, NINC=12)
        nlbar.run("bartruss", text, report=False)  # the allocator's own first growth
        before = _held_bytes()
        without = nlbar.run("bartruss", text, report=False, fields=False)
        middle = _held_bytes()
        kept = nlbar.run("bartruss", text, report=False)
        after = _held_bytes()
        f = kept.fields
        values = sum(getattr(f, n).nbytes for n in ("increments", "load_factors",
                                                    "displacements", "forces"))
        self.assertEqual(len(f), 13)
        self.assertGreater(values, 13 * (127 * 3 + 342) * 8)
        extra = (after - middle) - (middle - before)
        self.assertLess(extra, values * 1.1 + 16384)
        self.assertGreater(extra, values * 0.9 - 16384)
        del without


if __name__ == "__main__":
    unittest.main()
