"""nlbar.run against the commands of the same build: for every example the same report bytes,
stop message, exit code and trace file; bad input raises with the command's own message."""

import errno
import os
import pathlib
import unittest
import warnings

from support import Command, command, examples, need_nlbar, nlbar, read, scratch, source


@need_nlbar
class ExamplesAsTheCommands(unittest.TestCase):
    def test_every_example(self):
        for program, path in examples():
            with self.subTest(example=os.path.relpath(path, source("."))), scratch() as d:
                cmd = command(program, path, d)
                r = nlbar.run(program, pathlib.Path(path), raise_errors=False)
                if os.path.basename(path) == "restart_2.dat":
                    # A restart with no RESIN: the command finds its RESIN created empty, the
                    # module has no record given; restart chains are in test_restart.
                    self.assertEqual((r.exit_code, cmd.code), (2, 2))
                    continue
                self.assertEqual(r.report, cmd.report)
                self.assertEqual(r.stop + "\n", cmd.out)
                self.assertEqual(r.exit_code, cmd.code)
                self.assertEqual(r.trace, cmd.trace)
                self.assertEqual(r.errors, cmd.err.splitlines())
                if program in ("bararc", "bartruss"):
                    # The command creates RESOUT empty; a run without automatic increments
                    # writes nothing to it.
                    self.assertEqual(r.resout or b"", cmd.resout)
                else:
                    self.assertIsNone(r.resout)

    def test_text_input_is_the_file(self):
        # The same bytes given as a str make the same report; only the trace's input line
        # names "<input>" (or the name given) instead of the path.
        path = source("examples/baritr/green_modified.dat")
        by_path = nlbar.run("baritr", pathlib.Path(path))
        with open(path, newline="") as f:
            text = f.read()
        by_text = nlbar.run("baritr", text)
        named = nlbar.run("baritr", text, name=path)
        self.assertEqual(by_text.report, by_path.report)
        self.assertIn("# input = <input>\n", by_text.trace)
        self.assertEqual(named.trace, by_path.trace)

    def test_a_stop_is_a_result(self):
        # limit.dat passes the limit point under load control and ends with ITER 100.
        r = nlbar.run("baritr", pathlib.Path(source("examples/baritr/limit.dat")))
        self.assertEqual((r.stop, r.exit_code, r.errors, r.error), ("ITER 100", 1, [], None))


# Bad inputs: (program, input text, file line, quantity, value). Each is a good example with one
# value spoiled, so the refusal expected is the one the README's record tables give for it.
SPRING = source("examples/barinc/spring.dat")


def spoiled(path, line, old, new):
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    assert old in lines[line - 1], (path, line, old)
    lines[line - 1] = lines[line - 1].replace(old, new, 1)
    return "\n".join(lines)


BAD = [
    ("barinc", spoiled(SPRING, 1, "5.0E7", "5.0Q7"), 1, "EA", '"5.0Q7"'),
    ("barinc", spoiled(SPRING, 5, "1 ", "7 "), 5, "NSPR", "7"),
    ("barinc", spoiled(SPRING, 6, "4 ", "6 "), 6, "IVSPR(1)", "6"),
    ("baritr", spoiled(source("examples/baritr/green_full.dat"), 1, "4  1", "4  5"), 1, "ITYPE",
     "5"),
    ("bararc", spoiled(source("examples/bararc/snap_arc.dat"), 7, "1  1  0  0", "1  2  0  0"),
     7, "IARC", "2"),
    ("barnew", "4 1 1 0\n", 1, "", ""),
]


@need_nlbar
class BadInput(unittest.TestCase):
    def test_raises_with_the_command_message(self):
        for program, text, line, quantity, value in BAD:
            with self.subTest(program=program, quantity=quantity), scratch() as d:
                path = os.path.join(d, "bad.dat")
                with open(path, "w", newline="") as f:
                    f.write(text)
                cmd = Command(program, [path, "report.txt"], d)
                self.assertEqual(cmd.code, 2)
                with self.assertRaises(nlbar.InputError) as caught:
                    nlbar.run(program, pathlib.Path(path))
                e = caught.exception
                self.assertEqual(str(e) + "\n", cmd.err)
                self.assertEqual((e.file, e.line, e.quantity, e.value),
                                 (path, line, quantity, value))
                # The text given as a str: the same message but for the name.
                with self.assertRaises(nlbar.InputError) as caught:
                    nlbar.run(program, text, name=path)
                self.assertEqual(str(caught.exception) + "\n", cmd.err)

    def test_result_with_the_error_when_asked(self):
        program, text, line, quantity, value = BAD[1]
        r = nlbar.run(program, text, raise_errors=False)
        self.assertEqual(r.exit_code, 2)
        self.assertIsNone(r.stop)
        self.assertEqual(r.errors, ["barinc: <input>, line 5: NSPR = 7: outside 0 to 4"])
        self.assertEqual((r.error.line, r.error.quantity, r.error.value), (5, "NSPR", "7"))

    def test_files_that_cannot_be_read(self):
        with scratch() as d:
            missing = os.path.join(d, "none.dat")
            for path, reason in ((missing, "cannot open the input file: No such file or directory"),
                                 (d, "cannot open the input file: it is a directory")):
                with self.subTest(reason=reason):
                    cmd = Command("barinc", [path, os.path.join(d, "r.txt")], d)
                    with self.assertRaises(nlbar.InputError) as caught:
                        nlbar.run("barinc", pathlib.Path(path))
                    self.assertEqual(str(caught.exception) + "\n", cmd.err)
                    self.assertEqual(caught.exception.reason, reason)
                    # Only the missing file is Python's FileNotFoundError too.
                    self.assertEqual(isinstance(caught.exception, FileNotFoundError),
                                     path == missing)
            with self.assertRaises(FileNotFoundError) as caught:
                nlbar.run_many([pathlib.Path(missing)], program="barinc")
            self.assertEqual((caught.exception.errno, caught.exception.filename),
                             (errno.ENOENT, missing))

    def test_faults_of_a_call_quote_the_start_of_the_text(self):
        # (call, exception, message): a long text is quoted by its start, never whole, and a
        # name is never cut short.
        long_text = "4  5.0E7  2500.0  0.0\n" * 500
        cases = [
            (lambda: nlbar.run("barinc", long_text + "\ud800"), ValueError,
             "the input text has a character that is not text ('\\ud800' at 11001): "
             "'4  5.0E7  2500.0  0.0\\n4  5.0E7  2500.0  '... (11001 characters)"),
            (lambda: nlbar.run("barinc", long_text, name=5), TypeError,
             "name must be a str, not int"),
            (lambda: nlbar.run("barinc", pathlib.Path("a\0b")), ValueError,
             "the path 'a\\x00b' has a NUL character"),
            (lambda: nlbar.run("barinc", "4 1 0 0\n", name="ab\0cd"), nlbar.InputError,
             "barinc: ab\\x00cd, line 1: AL = 0: the bar has no length"),
            (lambda: nlbar.run_many([("barinc", long_text)], threads="2"), TypeError, None),
        ]
        for call, kind, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(kind) as caught:
                    call()
                if message is not None:
                    self.assertEqual(str(caught.exception), message)
                self.assertLess(len(str(caught.exception)), 200)

    def test_text_decoded_with_escapes_is_read_as_its_bytes(self):
        # A value with a byte that is not UTF-8: the text read with errors="surrogateescape"
        # is refused with the message of the file itself.
        with scratch() as d:
            path = os.path.join(d, "latin.dat")
            with open(path, "wb") as f:
                f.write(read(SPRING, "rb").replace(b"5.0E7", b"5.0\xe97", 1))
            with open(path, errors="surrogateescape", newline="") as f:
                text = f.read()
            errors = []
            for input in (pathlib.Path(path), text):
                with self.assertRaises(nlbar.InputError) as caught:
                    nlbar.run("barinc", input, name=path)
                errors.append(caught.exception)
        self.assertEqual(errors[0], errors[1])
        self.assertEqual((errors[1].line, errors[1].quantity), (1, "EA"))

    def test_calls_that_are_not_runs(self):
        with self.assertRaises(ValueError):
            nlbar.run("barxyz", "")
        with self.assertRaises(TypeError):
            nlbar.run("barinc", b"4 1 0 0")
        with self.assertRaises(TypeError):
            nlbar.run("bararc", "", resin="RESIN")


if __name__ == "__main__":
    unittest.main()


@need_nlbar
class WarningsAndStrict(unittest.TestCase):
    # green_full.dat with ITERTY = 3: baritr takes any value but 1 as modified Newton-Raphson,
    # so the run goes on with one warning, and --strict refuses it.
    def spoiled_input(self, d):
        text = read(source("examples/baritr/green_full.dat")).replace(
            "1.0E-6  1                    BETOK ITERTY", "1.0E-6  3                    BETOK ITERTY")
        self.assertIn("1.0E-6  3 ", text)
        path = os.path.join(d, "w.dat")
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def test_warnings_are_the_commands_warning_lines(self):
        with scratch() as d:
            path = self.spoiled_input(d)
            cmd = Command("baritr", ["w.dat", "report.txt"], d)
            r = nlbar.run("baritr", pathlib.Path(path), name="w.dat")
        self.assertEqual(cmd.code, 0)
        self.assertEqual(r.warnings, cmd.err.splitlines())
        self.assertEqual(len(r.warnings), 1)
        self.assertIn("ITERTY = 3", r.warnings[0])
        self.assertEqual(r.errors, [])
        self.assertEqual(r.report, cmd.report)

    def test_warnings_also_through_the_warnings_module(self):
        with scratch() as d:
            path = self.spoiled_input(d)
            with warnings.catch_warnings(record=True) as shown:
                warnings.simplefilter("always")
                r = nlbar.run("baritr", pathlib.Path(path), name="w.dat")
                nlbar.run_many([pathlib.Path(path)] * 2, program="baritr")
            line = r.warnings[0]
            self.assertIn("w.dat, line 10: ITERTY = 3", line)
            self.assertEqual([(w.category, str(w.message), w.filename) for w in shown],
                             [(nlbar.InputWarning, line, __file__)]
                             + [(nlbar.InputWarning, line.replace("w.dat", path), __file__)] * 2)
            # As errors, they stop the call; the runs have ended by then.
            with warnings.catch_warnings():
                warnings.simplefilter("error", nlbar.InputWarning)
                with self.assertRaises(nlbar.InputWarning):
                    nlbar.run("baritr", pathlib.Path(path))
        with warnings.catch_warnings(record=True) as shown:
            warnings.simplefilter("always")
            nlbar.run("baritr", pathlib.Path(source("examples/baritr/green_full.dat")))
        self.assertEqual(shown, [])

    def test_strict_refuses_as_the_command_does(self):
        with scratch() as d:
            path = self.spoiled_input(d)
            cmd = Command("baritr", ["--strict", "w.dat", "report.txt"], d)
            with self.assertRaises(nlbar.InputError) as caught:
                nlbar.run("baritr", pathlib.Path(path), name="w.dat", strict=True)
            r = nlbar.run("baritr", pathlib.Path(path), name="w.dat", strict=True,
                          raise_errors=False)
        self.assertEqual(cmd.code, 2)
        self.assertEqual(r.exit_code, 2)
        self.assertEqual(r.errors, cmd.err.splitlines())
        self.assertEqual(str(caught.exception), cmd.err.rstrip("\n"))
