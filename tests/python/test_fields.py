"""Result.fields of a bartruss run: the values of the command's --fields file, read from that
file, for every example and for runs that keep only some increments or start from RESIN; the
reactions in equilibrium with the loads; views of one copy of the values, kept across a pickle;
none for the other programs."""

import collections
import csv
import ctypes
import ctypes.util
import os
import pathlib
import pickle
import unittest

from support import Command, need_nlbar, need_numpy, nlbar, numpy, read, scratch, source

EXAMPLES = ["two_bar.dat", "two_bar_mnr.dat", "pyramid.dat", "star_dome.dat"]
ARRAYS = ("increments", "load_factors", "displacements", "forces", "reaction_at", "reactions")

ByFile = collections.namedtuple("ByFile", "incs loads disps forces ndim reaction_at reactions")


def read_fields(path, held=None):
    """The states of a --fields file, each starting with its load row: the displacements per
    node in the file's columns (uy left out in the plane), and the reactions as the (node,
    direction) of each held direction (direction 1 ux, 2 uy, 3 uz) and per state the value of
    each, NaN where the cell is empty. Unless `held` names them, the held directions are the
    cells of reac rows that hold a value at some state (a file whose every state has unknown
    reactions does not tell them)."""
    with open(path, newline="") as f:
        lines = [line for line in f if not line.startswith("#")]
    incs, loads, disps, forces, reacs = [], [], [], [], []
    ndim = 3
    for row in csv.DictReader(lines):
        if row["kind"] == "load":
            incs.append(int(row["inc"]))
            loads.append(float(row["force"]))
            for per_state in (disps, forces, reacs):
                per_state.append([])
        elif row["kind"] == "node":
            ndim = 2 if row["uy"] == "" else 3
            cols = ("ux", "uz") if ndim == 2 else ("ux", "uy", "uz")
            disps[-1].append([float(row[c]) for c in cols])
        elif row["kind"] == "bar":
            forces[-1].append(float(row["force"]))
        else:
            assert row["kind"] == "reac", row
            reacs[-1] += [((int(row["id"]), d), row[c])
                          for d, c in ((1, "ux"), (2, "uy"), (3, "uz"))]
    if held is None:
        held = sorted({at for state in reacs for at, cell in state if cell != ""})
    reactions = [[float(dict(state).get(at) or "nan") for at in held] for state in reacs]
    return ByFile(incs, loads, disps, forces, ndim, held, reactions)


def sprung():
    """A two-bar truss pinned at node 1, node 3 held in z and prescribed in x (0 at every
    load factor), the apex on a spring in x (K = 50) under a load of 0.1 in x and -1 in z:
    held directions of a support, a prescribed one and a spring at a node free in z."""
    return nlbar.inputs.bartruss(
        nodes=[[-50, 0], [0, 10], [50, 0]], bars=[[1, 2, 2e5, 1, 0, 0], [2, 3, 2e5, 1, 0, 0]],
        supports=[[1, 1, 1], [3, -1, 1]], loads=[[2, 0.1, -1]], springs=[[2, 1, 50.0]],
        monitor=[[2, 3]], FACI=1, NINC=6, IWRIT=0, IAUTO=1, IARC=1, IACC=0, IRES=0,
        BETOK=1e-6, ITERTY=1, ITEMX=10, ILSMX=0, ITDES=4, FACMX=50, FACMN=0.01, ISWCH=0,
        DLDES=1, DLMX=1, DLMN=0.05)


def fields_command(path, cwd, *extra, held=None):
    """The command's run of `path` with a fields file; its states."""
    Command("bartruss", ["--fields", "fields.csv"] + list(extra) + [path, "report.txt"], cwd)
    return read_fields(os.path.join(cwd, "fields.csv"), held)


@need_nlbar
@need_numpy
class FieldsAsTheFile(unittest.TestCase):
    def assert_same(self, fields, by_file):
        incs, loads, disps, forces, ndim, reaction_at, reactions = by_file
        self.assertEqual(fields.NDIM, ndim)
        self.assertEqual(fields.increments.dtype, numpy.int64)
        self.assertEqual(fields.increments.tolist(), incs)
        # The file's reals are the shortest texts that read back to the same doubles.
        self.assertEqual(fields.load_factors.tolist(), loads)
        self.assertEqual(fields.displacements.shape, (len(incs), fields.NN, ndim))
        self.assertEqual(fields.displacements.tolist(), disps)
        self.assertEqual(fields.forces.shape, (len(incs), fields.NB))
        self.assertEqual(fields.forces.tolist(), forces)
        self.assertEqual(fields.reaction_at.dtype, numpy.int64)
        self.assertEqual(fields.reaction_at.shape, (len(reaction_at), 2))
        self.assertEqual([tuple(at) for at in fields.reaction_at.tolist()], reaction_at)
        self.assertEqual(fields.reactions.shape, (len(incs), len(reaction_at)))
        # NaN where the file leaves the cells empty, equal in the same places.
        numpy.testing.assert_array_equal(fields.reactions, numpy.array(reactions))

    def test_every_example(self):
        for name in EXAMPLES:
            path = source("examples/bartruss/" + name)
            with self.subTest(example=name), scratch() as d:
                r = nlbar.run("bartruss", pathlib.Path(path))
                self.assert_same(r.fields, fields_command(path, d))

    def test_springs_prescribed_directions_and_prestress(self):
        # The structure prestressed by ANIT starts where no out-of-balance has been evaluated:
        # its first state's reactions are not known, the later ones are.
        cases = [("sprung", sprung(), [(1, 1), (1, 3), (2, 1), (3, 1), (3, 3)]),
                 ("prestressed", nlbar.structures.von_mises(ANIT=-50.0, NINC=4),
                  [(1, 1), (1, 3), (3, 1), (3, 3)])]
        for name, text, held in cases:
            with self.subTest(name), scratch() as d:
                pathlib.Path(d, "in.dat").write_text(text, newline="")
                by_file = fields_command("in.dat", d)
                self.assertEqual(by_file.reaction_at, held)
                f = nlbar.run("bartruss", text).fields
                self.assert_same(f, by_file)
                self.assertGreater(len(f), 2)
                self.assertEqual(numpy.isnan(f.reactions[0]).all(), name == "prestressed")
                self.assertFalse(numpy.isnan(f.reactions[1:]).any())

    def test_failed_increments_and_a_restart(self):
        # Two bars that cannot converge in 3 passes under load steps of 150: the states are
        # the start and the increments that converged; then a restart from its RESOUT starts
        # from the state it left (increment 0 at that load factor), where no out-of-balance
        # has been evaluated, so its reactions are not known.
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
            # Both ends pinned in x and z; unloaded at the start.
            self.assertEqual(by_file.reaction_at, [(1, 1), (1, 3), (3, 1), (3, 3)])
            self.assertEqual(r.fields.reactions[0].tolist(), [0.0] * 4)
            lines[14] = "150.0  2  0  1  0  0  1\n"
            second = "".join(lines)
            pathlib.Path(d, "second.dat").write_text(second, newline="")
            by_file = fields_command("second.dat", d, "--resin", "out.bin", "--resout",
                                     "out2.bin", held=by_file.reaction_at)
            restarted = nlbar.run("bartruss", second, resin=r.resout)
            self.assert_same(restarted.fields, by_file)
            self.assertTrue(numpy.isnan(restarted.fields.reactions[0]).all())
            self.assertEqual(restarted.fields.load_factors[0], r.increments.load_factor[-1])

    def test_views_of_one_copy_that_pickle(self):
        r = nlbar.run("bartruss", pathlib.Path(source("examples/bartruss/star_dome.dat")))
        a, b = r.fields, r.fields
        for name in ARRAYS:
            x, y = getattr(a, name), getattr(b, name)
            self.assertTrue(numpy.shares_memory(x, y), name)
            self.assertFalse(x.flags.writeable, name)
        back = pickle.loads(pickle.dumps(r))
        self.assertEqual(back, r)
        self.assertEqual(back.fields.displacements.tolist(), a.displacements.tolist())
        self.assertEqual(back.fields.reaction_at.tolist(), a.reaction_at.tolist())
        self.assertEqual(back.fields.reactions.tolist(), a.reactions.tolist())
        # A result pickled before the reactions were kept (its fields state of seven members)
        # reads back with every other array, and no held direction.
        make, (program, outcome) = r.__reduce__()
        rebuild, (maker, state) = outcome.__reduce__()
        old = make(program, rebuild(maker, state[:-1] + (state[-1][:7],)))
        self.assertEqual(old.fields.displacements.tolist(), a.displacements.tolist())
        self.assertEqual(old.fields.reaction_at.shape, (0, 2))
        self.assertEqual(old.fields.reactions.shape, (len(a), 0))
        many = nlbar.run_many([("bartruss", pathlib.Path(source("examples/bartruss/pyramid.dat")))],
                              threads=1)
        self.assertEqual(many[0].fields.forces.shape, (25, 6))

    def test_the_restart_state_of_a_truss(self):
        # Result.state reads the truss's RESOUT: the last state, as the fields hold it (the
        # displacements direction by direction), and the last tangent's negative pivots, as
        # the trace's last increment row gives them.
        r = nlbar.run("bartruss", pathlib.Path(source("examples/bartruss/star_dome.dat")))
        s, f = r.state, r.fields
        self.assertEqual((s["NN"], s["NB"], s["NDIM"]), (13, 24, 3))
        self.assertEqual(s["FACTOT"], f.load_factors[-1])
        dt = numpy.array(s["DT"]).reshape(f.NDIM, f.NN).T
        self.assertEqual(dt.tolist(), f.displacements[-1].tolist())
        self.assertEqual(list(s["AN"]), f.forces[-1].tolist())
        self.assertEqual(s["NNEG"], r.increments.neg_pivots[-1])
        self.assertEqual(len(s["ALN"]), 24)

    def test_none_without_fields(self):
        path = pathlib.Path(source("examples/bartruss/two_bar.dat"))
        self.assertIsNone(nlbar.run("bartruss", path, fields=False).fields)
        arc = nlbar.run("bararc", pathlib.Path(source("examples/bararc/snap_arc.dat")))
        self.assertIsNone(arc.fields)


@need_nlbar
@need_numpy
class ReactionsInEquilibrium(unittest.TestCase):
    def test_reactions_balance_the_loads(self):
        # Per direction, the loads at load factor 1 as the inputs give them (the two-bar truss
        # and the pyramid: a unit load down at the apex).
        cases = [("two_bar.dat", {1: 0.0, 3: -1.0}), ("pyramid.dat", {1: 0.0, 2: 0.0, 3: -1.0}),
                 ("sprung", {1: 0.1, 3: -1.0})]
        for name, loads in cases:
            with self.subTest(name):
                text = sprung() if name == "sprung" else pathlib.Path(
                    source("examples/bartruss/" + name))
                f = nlbar.run("bartruss", text).fields
                self.assertGreater(len(f), 5)
                # What is out of balance is at most what the convergence test (BETOK = 1e-6)
                # leaves, against the largest load of the run.
                scale = numpy.abs(f.load_factors).max() * sum(abs(q) for q in loads.values())
                direction = f.reaction_at[:, 1]
                self.assertEqual(set(direction.tolist()), set(loads))
                for d, q in loads.items():
                    out = f.reactions[:, direction == d].sum(axis=1) + f.load_factors * q
                    self.assertLessEqual(numpy.abs(out).max(), 1e-6 * scale, (d, out))

    def test_a_spring_reacts_to_its_stretch(self):
        # The apex's spring (K = 50 in x) pulls it back by K times its x-displacement; the
        # two-bar truss's supports each carry half the load by symmetry.
        f = nlbar.run("bartruss", sprung()).fields
        spring = f.reactions[:, f.reaction_at.tolist().index([2, 1])]
        numpy.testing.assert_allclose(spring, -50.0 * f.displacements[:, 1, 0], rtol=1e-12)
        self.assertGreater(numpy.abs(spring).max(), 0.1)
        g = nlbar.run("bartruss", pathlib.Path(source("examples/bartruss/two_bar.dat"))).fields
        near = dict(rtol=0.0, atol=1e-9 * numpy.abs(g.load_factors).max())
        half = numpy.outer(g.load_factors, [0.5, 0.5])
        numpy.testing.assert_allclose(g.reactions[:, [1, 3]], half, **near)
        numpy.testing.assert_allclose(g.reactions[:, 0], -g.reactions[:, 2], **near)
        self.assertGreater(numpy.abs(g.reactions[:, 0]).max(), 1000.0)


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
        values = sum(getattr(f, n).nbytes for n in ARRAYS)
        self.assertEqual(len(f), 13)
        self.assertGreater(values, 13 * (127 * 3 + 342) * 8)
        extra = (after - middle) - (middle - before)
        self.assertLess(extra, values * 1.1 + 16384)
        self.assertGreater(extra, values * 0.9 - 16384)
        del without


if __name__ == "__main__":
    unittest.main()
