"""Runs one test module of the Python module's tests for CTest: exit 0 when all passed, 1 when
one failed, 77 (CTest's skip code here) when some were skipped, their reasons printed."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def main():
    suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        for test, reason in result.skipped:
            print("SKIPPED %s: %s" % (test.id(), reason))
        sys.exit(77)


# A process pool started by spawn imports this file again in each worker: only the first
# process runs the tests.
if __name__ == "__main__":
    main()
