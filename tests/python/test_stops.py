"""Runs that stop before their end: a SIGINT (Ctrl-C, or raised by another thread) ends a long
run or batch within 0.1 s with KeyboardInterrupt and no thread of it left; a handler that does
not raise lets the run go on; memory that runs out is a MemoryError, with or without the
report kept; a thread that cannot be started says so."""

import os
import pathlib
import signal
import subprocess
import sys
import threading
import time
import unittest
import warnings

from support import need_nlbar, nlbar, read, source

SNAP = pathlib.Path(source("examples/bararc/snap_arc.dat"))
# snap_arc.dat with a million increments of a fixed arc length (IAUTO = 0): about two seconds
# a run, ten times the wait here, so a run that is not stopped fails the test by ending.
LONG = read(SNAP).replace("26  0  1  1  0  0", "1000000  0  0  1  0  0", 1)
assert LONG != read(SNAP)


def threads_of_this_process():
    return len(os.listdir("/proc/self/task"))


def send_later(delay, how, sent):
    def go():
        time.sleep(delay)
        sent.append(time.monotonic())
        if how == "raise_signal":
            signal.raise_signal(signal.SIGINT)
        else:  # Ctrl-C in a terminal: the signal to the process, any thread takes it
            os.kill(os.getpid(), signal.SIGINT)
    t = threading.Thread(target=go)
    t.start()
    return t


@need_nlbar
class Interrupt(unittest.TestCase):
    CALLS = [
        ("run", lambda: nlbar.run("bararc", LONG)),
        ("run without report", lambda: nlbar.run("bararc", LONG, report=False)),
        ("run_many on 4 threads", lambda: nlbar.run_many([("bararc", LONG)] * 4, threads=4,
                                                         report=False)),
        ("run_many on 1 thread", lambda: nlbar.run_many([("bararc", LONG)] * 3, threads=1,
                                                        report=False)),
    ]

    def setUp(self):
        # Python's own handler, which raises KeyboardInterrupt, also where the test was started
        # with SIGINT ignored (a background job of a shell without job control).
        self.previous = signal.signal(signal.SIGINT, signal.default_int_handler)

    def tearDown(self):
        signal.signal(signal.SIGINT, self.previous)

    def test_sigint_stops_runs_within_a_tenth_of_a_second(self):
        before = threads_of_this_process()
        for how in ("raise_signal", "kill"):
            for label, call in self.CALLS:
                with self.subTest(call=label, signal=how):
                    sent = []
                    sender = send_later(0.2, how, sent)
                    try:
                        with self.assertRaises(KeyboardInterrupt):
                            call()
                        took = time.monotonic() - sent[0]
                    finally:
                        sender.join()
                    self.assertLess(took, 0.1)
                    self.assertEqual(threads_of_this_process(), before)
        # Nothing of the interrupted runs stays behind for the next one.
        self.assertEqual(nlbar.run("bararc", SNAP).stop, "BARARC")

    def test_a_handler_that_does_not_raise_lets_the_run_go_on(self):
        caught = []
        signal.signal(signal.SIGINT, lambda *args: caught.append(args[0]))
        sent = []
        text = read(SNAP).replace("26  0  1  1  0  0", "60000  0  0  1  0  0", 1)
        sender = send_later(0.02, "raise_signal", sent)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", nlbar.InputWarning)
            r = nlbar.run("bararc", text, report=False)
        sender.join()
        self.assertEqual((caught, r.stop, r.exit_code), ([signal.SIGINT], "BARARC", 0))
        self.assertGreater(len(r.increments), 1000)


# A child that caps its address space a little above what it uses, then runs; it prints what
# the call raised.
CHILD = r"""
import pathlib, resource, sys, nlbar
snap = pathlib.Path(sys.argv[1])
text = snap.read_text().replace("26  0  1  1  0  0", "3000000  0  0  1  0  0", 1)
size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
cap = size + int(sys.argv[2]) * 2**20
resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
calls = {"run": lambda: nlbar.run("bararc", text, name="long.dat"),
         "run without report": lambda: nlbar.run("bararc", text, name="long.dat", report=False),
         "run_many": lambda: nlbar.run_many([("bararc", text)] * 2, threads=1),
         "64 threads": lambda: nlbar.run_many([("bararc", snap)] * 64, threads=64)}
try:
    calls[sys.argv[3]]()
    print("returned")
except BaseException as e:
    print("%s: %s" % (type(e).__name__, e))
"""


def in_capped_child(call, megabytes):
    p = subprocess.run([sys.executable, "-c", CHILD, str(SNAP), str(megabytes), call],
                       capture_output=True, text=True, timeout=60)
    return p.stdout.strip() + p.stderr.strip()


@need_nlbar
class OutOfMemory(unittest.TestCase):
    def test_a_run_that_cannot_get_memory_raises_memory_error(self):
        kept = ("MemoryError: bararc: long.dat: out of memory (a run holds its report and "
                "trace in memory; report=False keeps no report)")
        cases = [("run", kept),
                 ("run without report", "MemoryError: bararc: long.dat: out of memory (a run "
                  "holds its trace in memory)"),
                 ("run_many", kept.replace("long.dat", "<input>"))]
        for call, expected in cases:
            with self.subTest(call=call):
                self.assertEqual(in_capped_child(call, 64), expected)

    def test_a_thread_that_cannot_be_started(self):
        # Each thread's stack takes 8 MiB of the 24 left: the batch cannot have its 64.
        got = in_capped_child("64 threads", 24)
        self.assertRegex(got, r"^RuntimeError: cannot start thread \d+ of 64 for the runs: "
                              r"Resource temporarily unavailable \(ask for fewer threads\)$")


if __name__ == "__main__":
    unittest.main()
