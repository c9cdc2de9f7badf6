"""Shared pieces of the Python module's tests: the commands of this build run as a user runs
them, each in a directory of its own, and the examples they are compared on."""

import contextlib
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("NLBAR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = os.environ.get("NLBAR_BIN_DIR", "")

try:
    import nlbar
except ImportError as e:  # the module is not built, or PYTHONPATH does not lead to it
    nlbar = None
    NLBAR_MISSING = "the module nlbar cannot be imported (%s)" % e
else:
    NLBAR_MISSING = None

try:
    import numpy
except ImportError:
    numpy = None


def need_nlbar(test):
    return unittest.skipIf(nlbar is None, NLBAR_MISSING or "")(test)


def need_numpy(test):
    return unittest.skipIf(numpy is None, "numpy is missing (Debian: python3-numpy)")(test)


def examples():
    """(program, path) of every example input, in a fixed order."""
    out = []
    for program in nlbar.programs if nlbar is not None else ():
        for path in sorted(glob.glob(os.path.join(SOURCE, "examples", program, "*.dat"))):
            out.append((program, os.path.abspath(path)))
    return out


def source(relative):
    return os.path.join(SOURCE, relative)


def read(path, mode="r"):
    with open(path, mode, newline="" if "b" not in mode else None) as f:
        return f.read()


@contextlib.contextmanager
def scratch():
    """A fresh directory, removed afterwards with everything in it."""
    d = tempfile.mkdtemp(prefix="nlbar-py-")
    try:
        yield d
    finally:
        shutil.rmtree(d)


class Command:
    """What one command run gave: exit code, console, report, trace and RESOUT files."""

    def __init__(self, program, args, cwd, report="report.txt", trace=None, resout=None):
        exe = os.path.join(BIN, program)
        if not os.access(exe, os.X_OK):
            raise unittest.SkipTest("the program %s is not built in %s" % (program, BIN or "?"))
        p = subprocess.run([exe] + args, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL)
        self.code = p.returncode
        self.out = p.stdout.decode("utf-8", "surrogateescape")
        self.err = p.stderr.decode("utf-8", "surrogateescape")
        self.report = _maybe(os.path.join(cwd, report), "r")
        self.trace = _maybe(os.path.join(cwd, trace), "r") if trace else None
        self.resout = _maybe(os.path.join(cwd, resout), "rb") if resout else None


def _maybe(path, mode):
    return read(path, mode) if os.path.exists(path) else None


def command(program, input_path, cwd, *extra):
    """Runs `program` on `input_path` in `cwd` with a trace and RESOUT under fixed names."""
    args = ["--trace", "trace.csv"]
    restart = "RESOUT" in nlbar._core.program_files[program]
    if restart:
        args += ["--resout", "resout.bin"] + list(extra)
    return Command(program, args + [input_path, "report.txt"], cwd, trace="trace.csv",
                   resout="resout.bin" if restart else None)
