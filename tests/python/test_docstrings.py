"""Every example in the docstrings of the package runs as written, from the repository's root
(where its paths lead), and shows what it says."""

import doctest
import os
import unittest

from support import SOURCE, nlbar, numpy

try:
    import pandas
except ImportError:
    pandas = None

MISSING = ("the module nlbar cannot be imported" if nlbar is None else
           "numpy is missing (Debian: python3-numpy)" if numpy is None else
           "pandas is missing (Debian: python3-pandas)" if pandas is None else None)


def load_tests(loader, tests, pattern):
    if MISSING:
        @unittest.skip(MISSING)
        class Docstrings(unittest.TestCase):
            def test_examples(self):
                pass
        return loader.loadTestsFromTestCase(Docstrings)
    here = []

    def enter(test):
        here.append(os.getcwd())
        os.chdir(SOURCE)

    def leave(test):
        os.chdir(here.pop())

    suite = unittest.TestSuite()
    for module in (nlbar, nlbar.inputs, nlbar.structures, nlbar._tables, nlbar._core):
        suite.addTests(doctest.DocTestSuite(module, setUp=enter, tearDown=leave))
    # An empty suite would pass with nothing run: the examples are there to be run.
    assert suite.countTestCases() >= 2, suite.countTestCases()
    return suite
