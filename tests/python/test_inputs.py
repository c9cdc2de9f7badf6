"""nlbar.inputs: texts built from the quantities by name read as the example files they were
transcribed from (the same report), conditional records, and the programs' own refusals."""

import pathlib
import unittest
import warnings

from support import need_nlbar, nlbar, source

# The values of the example files, transcribed by hand from them.
BAR = dict(NV=4, ITYPE=1, E=2.0e5, ARA=10.0, POISS=0.0, ANIT=0.0, X=[0.0, 100.0], Z=[0.0, 5.0],
           QFI=[0.0, 0.0, 0.0, -1.0], IBC=[1, 1, 1, 0])
SHALLOW = dict(NV=4, EA=5.0e7, AL=2500.0, ANIT=0.0, Z=[0.0, 25.0], QFI=[0.0, 0.0, 0.0, -1.0],
               IBC=[1, 1, 1, 0], NSPR=1, IVSPR=[4], SPRK=[0.5])
SNAP = dict(BAR, NSPR=0, FACI=1.0, NINC=26, IWRIT=0, IAUTO=1, IARC=1, IACC=0, IRES=0,
            BETOK=1.0e-6, ITERTY=1, ITEMX=10, ILSMX=0, ITDES=4, FACMX=50.0, FACMN=0.01,
            ISWCH=0, DLDES=0.5, DLMX=0.5, DLMN=0.05)
CASES = [
    ("barinc", "barinc/spring.dat", dict(SHALLOW, DLAM=1.0, NINC=12, IWRIT=0)),
    ("barnew", "barnew/zero.dat", dict(SHALLOW, QFI=[0.0, 0.0, 0.0, -10.0],
                                       DT=[0.0, 0.0, 0.0, 0.0], BETOK=1.0e-6, IWRIT=0)),
    ("baritr", "baritr/green_full.dat", dict(BAR, E=5.0e7, ARA=1.0, POISS=0.3, X=[0.0, 2500.0],
                                             Z=[0.0, 25.0], NSPR=1, IVSPR=[4], SPRK=[0.5],
                                             DLAM=2.0, NINC=7, IWRIT=0, BETOK=1.0e-6, ITERTY=1)),
    ("bararc", "bararc/snap_arc.dat", SNAP),
    ("bararc", "bararc/accel.dat", dict(BAR, NSPR=0, FACI=10.0, NINC=4, IWRIT=1, IAUTO=0,
                                        IARC=0, IACC=1, IRES=0, BETOK=1.0e-6, ITERTY=2,
                                        ITEMX=30, ILSMX=0, R1C=2.0, R2C=2.0)),
    ("bararc", "bararc/lsearch.dat", dict(BAR, ITYPE=2, NSPR=1, IVSPR=[4], SPRK=[30.0],
                                          FACI=100.0, NINC=3, IWRIT=0, IAUTO=0, IARC=0,
                                          IACC=0, IRES=0, BETOK=1.0e-6, ITERTY=1, ITEMX=20,
                                          ILSMX=4, PERMLS=0.8, AMPMX=4.0, ETMXA=8.0,
                                          ETMNA=0.05)),
]


@need_nlbar
class InputsAsTheExamples(unittest.TestCase):
    def test_same_report_as_the_file(self):
        for program, example, quantities in CASES:
            with self.subTest(example=example):
                text = getattr(nlbar.inputs, program)(**quantities)
                by_file = nlbar.run(program, pathlib.Path(source("examples/" + example)))
                self.assertEqual(nlbar.run(program, text).report, by_file.report)
                # Names in lower case make the same text.
                lower = {k.lower(): v for k, v in quantities.items()}
                self.assertEqual(getattr(nlbar.inputs, program)(**lower), text)


@need_nlbar
class Refusals(unittest.TestCase):
    def test_program_refusals_and_call_faults(self):
        cases = [
            # The programs' own checks, with their messages and the line of the built text.
            (dict(IAUTO=2), nlbar.InputError, "bararc: <input>, line 7: IAUTO = 2: not 0 or 1"),
            (dict(ITYPE=5), nlbar.InputError, "bararc: <input>, line 1: ITYPE = 5: outside 1 to 4"),
            (dict(NSPR=7), nlbar.InputError, "bararc: <input>, line 6: NSPR = 7: outside 0 to 4"),
            (dict(X=[0.0, 0.0], Z=[5.0, 5.0]), nlbar.InputError, "nodes 1 and 2 coincide"),
            (dict(E=float("inf")), nlbar.InputError, 'E = "inf": not a real number'),
            (dict(NV=6), nlbar.InputError, "bararc: INPUT 1000"),
            # Acceleration with full Newton-Raphson.
            (dict(IACC=1, R1C=2.0, R2C=1.0), nlbar.InputError, "bararc: INPUT2 1009"),
            # Faults of the call itself.
            (dict(IBC=[1, 1, 1]), TypeError, "IBC takes 4 values (NV = 4), not 3"),
            (dict(NINC=26.0), TypeError, "NINC must be an integer"),
            (dict(DLMX=None), TypeError, "DLMX missing"),
            (dict(IBC=1), TypeError, "IBC takes 4 values (NV = 4), not 1"),
            (dict(X=0.0), TypeError, "X takes 2 values, not 0.0"),
            (dict(NOSUCH=1), TypeError, "no quantity NOSUCH"),
        ]
        for change, error, message in cases:
            with self.subTest(change=change):
                q = dict(SNAP)
                q.update(change)
                q = {k: v for k, v in q.items() if v is not None}
                with self.assertRaises(error) as caught:
                    nlbar.inputs.bararc(**q)
                self.assertIn(message, str(caught.exception))

    def test_one_value_as_a_number_and_quantities_not_read(self):
        # A record of one value takes the number itself; a quantity whose record is not read
        # (a spring's IVSPR and SPRK with NSPR = 0) is left out with a warning for each.
        spring = dict(SHALLOW, DLAM=1.0, NINC=12, IWRIT=0)
        listed = nlbar.inputs.barinc(**spring)
        self.assertEqual(nlbar.inputs.barinc(**dict(spring, IVSPR=4, SPRK=0.5)), listed)
        bare = {k: v for k, v in spring.items() if k not in ("IVSPR", "SPRK")}
        self.assertEqual(nlbar.inputs.text("barinc", **dict(bare, ivspr=4, sprk=[0.5])), listed)
        with warnings.catch_warnings(record=True) as shown:
            warnings.simplefilter("always")
            text = nlbar.inputs.barinc(**dict(spring, NSPR=0))
        self.assertEqual(text, nlbar.inputs.barinc(**dict(bare, NSPR=0)))
        self.assertEqual([(w.category, str(w.message), w.filename) for w in shown], [
            (nlbar.InputWarning, "barinc input: %s is not read: its record (%d) is read only "
             "when NSPR > 0" % (name, number), __file__)
            for name, number in (("IVSPR", 6), ("SPRK", 7))])

    def test_inputs_leave_the_working_directory_alone(self):
        import os
        from support import scratch
        here = os.getcwd()
        with scratch() as d:
            os.chdir(d)
            try:
                nlbar.inputs.bararc(**dict(SNAP, IRES=1))
                self.assertEqual(os.listdir(d), [])
            finally:
                os.chdir(here)


if __name__ == "__main__":
    unittest.main()
