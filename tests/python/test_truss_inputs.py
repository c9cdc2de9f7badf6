"""nlbar.inputs.bartruss: the truss from tables of rows (lists or numpy arrays) and the
controls by name make texts that run as the example files they were transcribed from (the same
report); faults of the tables and the program's own refusals."""

import pathlib
import unittest
import warnings

from support import need_nlbar, nlbar, numpy, source

# The values of the example files, transcribed by hand from them.
TWO_BAR = dict(nodes=[[-50.0, 0.0], [0.0, 10.0], [50.0, 0.0]],
               bars=[[1, 2, 2.0e5, 1.0, 0.0, 0.0], [2, 3, 2.0e5, 1.0, 0.0, 0.0]],
               supports=[[1, 1, 1], [3, 1, 1]], loads=[[2, 0.0, -1.0]], monitor=[[2, 3]])
ARC = dict(FACI=1.0, NINC=24, IWRIT=0, IAUTO=1, IARC=1, IACC=0, IRES=0, BETOK=1.0e-6, ITERTY=1,
           ITEMX=10, ILSMX=0, ITDES=4, FACMX=50.0, FACMN=0.01, ISWCH=0)
S = 43.30127018922193  # 50 sin 60
P = [[0.0, 0.0, 8.0], [50.0, 0.0, 0.0], [25.0, S, 0.0], [-25.0, S, 0.0], [-50.0, 0.0, 0.0],
     [-25.0, -S, 0.0], [25.0, -S, 0.0]]
T = 21.650635094610966  # 25 sin 60
STAR_NODES = [[0.0, 0.0, 8.0], [25.0, 0.0, 6.0], [12.5, T, 6.0], [-12.5, T, 6.0],
              [-25.0, 0.0, 6.0], [-12.5, -T, 6.0], [12.5, -T, 6.0], [S, 25.0, 0.0],
              [0.0, 50.0, 0.0], [-S, 25.0, 0.0], [-S, -25.0, 0.0], [0.0, -50.0, 0.0],
              [S, -25.0, 0.0]]
STAR_PAIRS = [(1, 2), (1, 3), (1, 4), (1, 5), (1, 6), (1, 7), (2, 3), (3, 4), (4, 5), (5, 6),
              (6, 7), (7, 2), (2, 13), (2, 8), (3, 8), (3, 9), (4, 9), (4, 10), (5, 10),
              (5, 11), (6, 11), (6, 12), (7, 12), (7, 13)]
CASES = [
    ("two_bar.dat", dict(TWO_BAR, NDIM=2, ITYPE=1, **ARC, DLDES=1.0, DLMX=1.0, DLMN=0.05)),
    ("two_bar_mnr.dat", dict(TWO_BAR, ITYPE=2, FACI=100.0, NINC=30, IWRIT=0, IAUTO=1, IARC=0,
                             IACC=1, IRES=0, BETOK=1.0e-6, ITERTY=2, ITEMX=12, ILSMX=3,
                             PERMLS=0.01, AMPMX=4.0, ETMXA=10.0, ETMNA=0.01, ITDES=4,
                             FACMX=200.0, FACMN=1.0, ISWCH=1, CSTIFS=0.5, R1C=2.0, R2C=2.0)),
    ("pyramid.dat", dict(nodes=P, bars=[[n, 1, 2.0e5, 1.0, 0.0, 0.0] for n in range(2, 8)],
                         supports=[[n, 1, 1, 1] for n in range(2, 8)],
                         loads=[[1, 0.0, 0.0, -1.0]], springs=[], monitor=[1, 3], ITYPE=2,
                         **ARC, DLDES=0.8, DLMX=0.8, DLMN=0.04)),
    ("star_dome.dat", dict(nodes=STAR_NODES,
                           bars=[[i, j, 2.0e5, 1.0, 0.0, 0.0] for i, j in STAR_PAIRS],
                           supports=[[n, 1, 1, 1] for n in range(8, 14)],
                           loads=[[1, 0.0, 0.0, -1.0]], monitor=[[1, 3], [2, 3], [2, 1]],
                           NDIM=3, ITYPE=1, **dict(ARC, NINC=16), DLDES=0.5, DLMX=0.5,
                           DLMN=0.02)),
]


@need_nlbar
class TrussInputsAsTheExamples(unittest.TestCase):
    def test_same_report_as_the_file(self):
        for example, quantities in CASES:
            with self.subTest(example=example):
                text = nlbar.inputs.bartruss(**quantities)
                path = pathlib.Path(source("examples/bartruss/" + example))
                self.assertEqual(nlbar.run("bartruss", text).report,
                                 nlbar.run("bartruss", path).report)
        # Controls in lower case, and nlbar.inputs.text, make the same text.
        example, q = CASES[0]
        lower = {k if k in TWO_BAR or k in ("NDIM", "ITYPE") else k.lower(): v
                 for k, v in q.items()}
        self.assertEqual(nlbar.inputs.text("bartruss", **lower), nlbar.inputs.bartruss(**q))

    @unittest.skipIf(numpy is None, "numpy is missing (Debian: python3-numpy)")
    def test_numpy_tables(self):
        # Float arrays hold the node numbers and codes as integral reals.
        example, q = CASES[2]
        arrays = dict(q, nodes=numpy.array(P), bars=numpy.array(q["bars"], dtype=float),
                      supports=numpy.array(q["supports"]), monitor=numpy.array([[1, 3]]))
        self.assertEqual(nlbar.inputs.bartruss(**arrays), nlbar.inputs.bartruss(**q))


@need_nlbar
class TrussRefusals(unittest.TestCase):
    def test_table_faults_and_program_refusals(self):
        base = CASES[0][1]
        cases = [
            # The program's own checks, on the lines of the built text.
            (dict(bars=[[1, 1, 2.0e5, 1.0, 0.0, 0.0], [2, 3, 2.0e5, 1.0, 0.0, 0.0]]),
             nlbar.InputError, "bartruss: <input>, line 5: J = 1: the bar joins node 1 to "
             "itself"),
            (dict(monitor=[]), nlbar.InputError, "NMON = 0"),
            (dict(springs=[[2, 2, 10.0]]), nlbar.InputError,
             "bartruss: <input>, line 13: DIR = 2: not 1 (x) or 3 (z), the directions of the "
             "x-z plane"),
            (dict(ITYPE=5), nlbar.InputError, "<input>, line 1: ITYPE = 5"),
            (dict(IAUTO=2), nlbar.InputError, "<input>, line 15: IAUTO = 2"),
            # Faults of the call itself.
            (dict(bars=[[1, 2, 2.0e5, 1.0, 0.0]]), TypeError,
             "bars row 1 has 5 values, not 6 (I J E ARA POISS ANIT)"),
            (dict(supports=[[1, 1, 1, 1]]), TypeError,
             "supports row 1 has 4 values, not 3 (NODE CX CZ)"),
            (dict(loads=[[2.5, 0.0, -1.0]]), TypeError, "loads row 1: NODE must be an integer"),
            (dict(NDIM=4), TypeError, "NDIM must be 2 (the x-z plane) or 3 (space), not 4"),
            (dict(DLMN=None), TypeError, "DLMN missing"),
            (dict(NN=3), TypeError, "no quantity NN"),
        ]
        for change, error, message in cases:
            with self.subTest(change=change):
                q = dict(base)
                q.update(change)
                q = {k: v for k, v in q.items() if v is not None}
                with self.assertRaises(error) as caught:
                    nlbar.inputs.bartruss(**q)
                self.assertIn(message, str(caught.exception))

    def test_control_not_read_is_warned(self):
        q = dict(CASES[0][1], CSTIFS=0.5)
        with warnings.catch_warnings(record=True) as shown:
            warnings.simplefilter("always")
            text = nlbar.inputs.bartruss(**q)
        self.assertEqual(text, nlbar.inputs.bartruss(**CASES[0][1]))
        self.assertEqual([(w.category, str(w.message)) for w in shown],
                         [(nlbar.InputWarning, "bartruss input: CSTIFS is not read: its record "
                           "(12) is read only when IAUTO = 1 and ISWCH = 1")])


if __name__ == "__main__":
    unittest.main()
