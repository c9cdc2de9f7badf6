"""cmake --install with a prefix puts the package under that prefix, says where, and the
package installed there is the one a Python given that place imports and runs."""

import os
import re
import subprocess
import sys
import unittest

from support import need_nlbar, scratch, source

BUILD = os.environ.get("NLBAR_BUILD_DIR", "")
CMAKE = os.environ.get("NLBAR_CMAKE", "")


@need_nlbar
@unittest.skipIf(not BUILD or not CMAKE, "NLBAR_BUILD_DIR and NLBAR_CMAKE are not set (run by CTest)")
class InstallPrefix(unittest.TestCase):
    def test_the_package_goes_under_the_prefix(self):
        with scratch() as prefix:
            p = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix],
                               capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stderr)
            said = re.findall(r"^-- nlbar: the Python package nlbar is in (\S+)/nlbar; "
                              r"PYTHONPATH=(\S+) finds it for Python 3\.\d+$", p.stdout, re.M)
            self.assertEqual(len(said), 1, p.stdout)
            where, path = said[0]
            self.assertEqual(where, path)
            self.assertEqual(os.path.commonpath([prefix, where]), prefix)
            self.assertTrue(os.path.isfile(os.path.join(where, "nlbar", "__init__.py")))
            # Only the installed package is on the path of this interpreter.
            env = dict(os.environ, PYTHONPATH=path)
            run = subprocess.run(
                [sys.executable, "-c", "import nlbar, pathlib, sys; print(nlbar.__file__); "
                 "print(nlbar.run('barinc', pathlib.Path(sys.argv[1])).stop)",
                 source("examples/barinc/spring.dat")],
                capture_output=True, text=True, env=env, cwd=prefix)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.splitlines(),
                             [os.path.join(where, "nlbar", "__init__.py"), "BARINC"])
            # The installed dome generator (1 ring: 7 nodes, 12 bars), away from the source tree,
            # takes its geometry from the installed package.
            dome = os.path.join(prefix, "share", "nlbar", "examples", "bartruss", "dome.py")
            run = subprocess.run([sys.executable, dome, "--rings", "1", "--span", "10",
                                  "--rise", "2"], capture_output=True, text=True, env=env,
                                 cwd=prefix)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.split()[:4], ["7", "12", "3", "1"])


if __name__ == "__main__":
    unittest.main()
