"""nlbar.structures: the two-bar truss and the pyramid follow the closed-form path of a
symmetric truss under an apex load for all four strain measures; the default two-bar truss is
examples/bartruss/two_bar.dat, the star dome and the six-bar pyramid are the example files'
structures; the lattice domes have their counts and are dome.py's, and an imperfect dome has
only its free nodes' heights moved, by the seeded normal draws."""

import math
import pathlib
import random
import subprocess
import sys
import unittest

from support import need_nlbar, need_numpy, nlbar, read, source


def closed_form_load_factor(n, r, h, w, E, ARA, POISS, ITYPE, P0=1.0):
    """The load factor of a symmetric truss of n bars from a circle of radius r to an apex of
    height h, in equilibrium at an apex drop w (ANIT = 0). By symmetry the apex moves straight
    down and the horizontal forces cancel; each bar of initial length L0 = sqrt(r^2 + h^2) and
    length L = sqrt(r^2 + (h - w)^2) pushes the apex in z by (AN / Lref) (h - w), Lref = L0 for
    Green's strain (work-conjugate to the force per initial length), L for the others; their
    sum balances the load -lambda P0."""
    L0 = math.sqrt(r * r + h * h)
    L = math.sqrt(r * r + (h - w) ** 2)
    area = ARA
    if ITYPE == 1:
        e = -w * (2.0 * h - w) / (2.0 * L0 * L0)  # (L^2 - L0^2) / (2 L0^2)
    elif ITYPE == 2:
        e = (L - L0) / L0
    else:
        e = math.log(L / L0)
        if ITYPE == 4:  # each lateral dimension scales by (L / L0)^-POISS
            area = ARA * (L0 / L) ** (2.0 * POISS)
    AN = E * area * e
    Lref = L0 if ITYPE == 1 else L
    return -n * (h - w) * AN / (Lref * P0)


@need_nlbar
@need_numpy
class ClosedForms(unittest.TestCase):
    def test_apex_drop_and_load_factor(self):
        E, ARA = 2.0e5, 1.0
        cases = []
        for ITYPE in (1, 2, 3, 4):
            POISS = 0.3 if ITYPE == 4 else 0.0
            cases.append(("von_mises", 2, 50.0, 10.0, ITYPE, POISS,
                          nlbar.structures.von_mises(50.0, 10.0, ITYPE=ITYPE, POISS=POISS),
                          1, 2))
            cases.append(("pyramid", 5, 40.0, 6.0, ITYPE, POISS,
                          nlbar.structures.pyramid(5, 40.0, 6.0, ITYPE=ITYPE, POISS=POISS), 0,
                          3))
        for name, n, r, h, ITYPE, POISS, text, apex, NDIM in cases:
            with self.subTest(structure=name, ITYPE=ITYPE):
                f = nlbar.run("bartruss", text).fields
                self.assertEqual(f.NDIM, NDIM)
                u = f.displacements[:, apex, :]
                w = -u[:, -1]
                # Through both limit points to the mirror image of the start, and beyond.
                self.assertGreater(w.max(), 2.0 * h)
                # Straight down: no sideways motion of the apex.
                self.assertLess(abs(u[:, :-1]).max(), 1e-9 * h)
                peak = abs(f.load_factors).max()
                for k in range(len(f)):
                    expected = closed_form_load_factor(n, r, h, w[k], E, ARA, POISS, ITYPE)
                    self.assertLess(abs(f.load_factors[k] - expected), 1e-6 * peak,
                                    (k, w[k], f.load_factors[k], expected))

    def test_default_two_bar_truss_is_the_example(self):
        path = pathlib.Path(source("examples/bartruss/two_bar.dat"))
        self.assertEqual(nlbar.run("bartruss", nlbar.structures.von_mises()).report,
                         nlbar.run("bartruss", path).report)


def records(text):
    """The numbers of each record line of an input text: the leading values of each line, up
    to the first word that is not a number (the comments), lines without any left out."""
    out = []
    for line in text.splitlines():
        values = []
        for word in line.split():
            try:
                values.append(float(word))
            except ValueError:
                break
        if values:
            out.append(values)
    return out


@need_nlbar
class Counts(unittest.TestCase):
    def test_lattice_domes_are_dome_py(self):
        for R, load in ((1, "crown"), (3, "uniform"), (5, "crown")):
            with self.subTest(rings=R, load=load):
                text = nlbar.structures.lattice_dome(R, 100.0, 10.0, load=load, ITYPE=3)
                head = [int(v) for v in records(text)[0]]
                self.assertEqual(head, [1 + 3 * R * (R + 1), 9 * R * R + 3 * R, 3, 3])
                p = subprocess.run([sys.executable, source("examples/bartruss/dome.py"),
                                    "--rings", str(R), "--span", "100", "--rise", "10",
                                    "--load", load, "--ITYPE", "3"],
                                   capture_output=True, text=True, check=True)
                self.assertEqual(records(text), records(p.stdout))

    def test_star_dome(self):
        text = nlbar.structures.star_dome()
        self.assertEqual(records(text)[0], [13, 24, 3, 1])
        # The example files' values, but for the last bits of the co-ordinates on circles.
        for made, example in ((text, "star_dome.dat"),
                              (nlbar.structures.pyramid(6, 50.0, 8.0, ITYPE=2), "pyramid.dat")):
            ours = records(made)
            theirs = records(read(source("examples/bartruss/" + example)))[:len(ours)]
            self.assertEqual([len(v) for v in ours], [len(v) for v in theirs])
            for a, b in zip(ours, theirs):
                for x, y in zip(a, b):
                    self.assertAlmostEqual(x, y, delta=1e-12 * max(1.0, abs(y)), msg=example)
        r = nlbar.run("bartruss", text)
        self.assertEqual((r.fields.NN, r.fields.NB), (13, 24))
        self.assertEqual((r.stop, len(r.increments)), ("BARTRUSS", 16))

    def test_refusals(self):
        cases = [
            (lambda: nlbar.structures.pyramid(2, 50.0, 8.0), ValueError,
             "pyramid: n = 2: a crown held in space needs at least 3 bars"),
            (lambda: nlbar.structures.lattice_dome(2, 100.0, 60.0), ValueError,
             "lattice_dome: rise 60.0: the rise must be above 0 and at most span/2"),
            (lambda: nlbar.structures.lattice_dome(2, 100.0, 10.0, load="edge"), ValueError,
             'lattice_dome: load = \'edge\': "crown" or "uniform"'),
            (lambda: nlbar.structures.von_mises(ARA=0.0), nlbar.InputError, "ARA = 0"),
        ]
        for make, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    make()
                self.assertIn(message, str(caught.exception))


@need_nlbar
class Imperfections(unittest.TestCase):
    def dome_py(self, *args):
        return subprocess.run([sys.executable, source("examples/bartruss/dome.py"), "--rings",
                               "2", "--span", "100", "--rise", "10", "--load", "uniform"] +
                              list(args), capture_output=True, text=True)

    def test_free_heights_move_by_the_seeded_draws(self):
        # 2 rings: nodes 1 to 7 are free, 8 to 19 the restrained outer ring.
        perfect = records(nlbar.structures.lattice_dome(2, 100.0, 10.0, load="uniform"))
        for seed in (0, 7):
            with self.subTest(seed=seed):
                text = nlbar.structures.lattice_dome(2, 100.0, 10.0, load="uniform",
                                                     imperfection=0.3, seed=seed)
                made = records(text)
                rng = random.Random(seed)
                for n in range(1, 20):
                    (x, y, z), (x0, y0, z0) = made[n], perfect[n]
                    self.assertEqual((x, y), (x0, y0), msg=n)
                    dz = 0.3 * rng.gauss(0.0, 1.0) if n <= 7 else 0.0
                    self.assertAlmostEqual(z, z0 + dz, delta=1e-12, msg=n)
                # Everything after the co-ordinates is the perfect dome's.
                self.assertEqual(made[20:], perfect[20:])
                p = self.dome_py("--imperfection", "0.3", "--seed", str(seed))
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(records(p.stdout), made)
        self.assertNotEqual(made[1:8], records(nlbar.structures.lattice_dome(
            2, 100.0, 10.0, load="uniform", imperfection=0.3, seed=8))[1:8])

    def test_zero_amplitude_is_the_perfect_dome(self):
        self.assertEqual(nlbar.structures.lattice_dome(2, 100.0, 10.0, imperfection=0.0, seed=5),
                         nlbar.structures.lattice_dome(2, 100.0, 10.0))
        # dome.py's text differs only in its last line, the arguments it was given.
        plain = self.dome_py().stdout.splitlines()
        zero = self.dome_py("--imperfection", "0", "--seed", "5").stdout.splitlines()
        self.assertEqual(zero[:-1], plain[:-1])

    def test_refused_amplitudes(self):
        for a in ("-0.1", "inf", "nan"):
            with self.subTest(amplitude=a):
                message = "imperfection %r: the amplitude must be 0 or above, and finite" % float(a)
                with self.assertRaises(ValueError) as caught:
                    nlbar.structures.lattice_dome(2, 100.0, 10.0, imperfection=float(a))
                self.assertEqual(str(caught.exception), "lattice_dome: " + message)
                p = self.dome_py("--imperfection", a)
                self.assertEqual(p.returncode, 2)
                self.assertIn("error: --" + message, p.stderr)
                self.assertEqual(p.stdout, "")


if __name__ == "__main__":
    unittest.main()
