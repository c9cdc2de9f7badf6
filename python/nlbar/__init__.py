"""nlbar in Python: the four programs run in the calling process.

    import nlbar
    r = nlbar.run("bararc", "examples/bararc/snap_arc.dat")   # a path, or the input text
    r.report, r.stop, r.exit_code           # as the command writes and returns them
    r.increments["load_factor"]             # the trace's tables, one column per quantity
    numpy.asarray(r.increments.dt4)         # shares the column's memory
    r.resout, r.state                       # the restart record, bytes and values by name

A run touches no file: the input text, the report, the trace and the restart records are held
in memory. Runs release the interpreter lock and share nothing, so threads run them side by
side (see run_many).
"""

import os

from . import _core
from . import inputs

__all__ = ["run", "run_many", "read_trace", "Result", "InputError", "TraceWarning", "inputs",
           "programs"]

programs = tuple(_core.programs)

# The fields of a restart record, in the order of its bytes.
_STATE = ("AN", "ALN", "ARN", "CSTIF0", "FACTOT")


class InputError(Exception):
    """Bad input, with the message the command writes on standard error.

    Attributes: message (the whole line, program name first), file, line (0: the file as a
    whole), quantity and value (empty when the message names none), reason, and result (the
    Result of the run that found it, or None).
    """

    def __init__(self, message, file="", line=0, quantity="", value="", reason="", result=None):
        super().__init__(message)
        self.message = message
        self.file = file
        self.line = line
        self.quantity = quantity
        self.value = value
        self.reason = reason
        self.result = result


class TraceWarning(UserWarning):
    """A trace file that was cut short: it has no end row (the run was killed)."""


class Result:
    """What one run gave.

    report      the report text exactly as the command writes it (lines end in CR LF)
    stop        the stop message of the console: the program's name in capitals after a normal
                end, the routine and label of a stop ("ITER 100"); None after an input error
    exit_code   the command's exit code: 0 normal end, 1 analysis stopped, 2 bad input
    warnings    standard-error lines that are warnings (the run went on)
    errors      the other standard-error lines (the input error that ended the run)
    error       the InputError of a run that ended with one, else None
    increments  the trace's increment rows as a table (nlbar._core.Table)
    passes      the trace's pass rows as a table
    trace       the trace as the command's --trace file holds it
    resout      the bytes of the RESOUT file the run wrote (bararc), or None
    state       the restart record's values by name (AN ALN ARN CSTIF0 FACTOT DT), or None
    """

    __slots__ = ("program", "_o")

    def __init__(self, program, outcome):
        self.program = program
        self._o = outcome

    @property
    def report(self):
        return self._o.report

    @property
    def stop(self):
        out = self._o.out
        return out[:-1] if out.endswith("\n") else (out or None)

    @property
    def exit_code(self):
        return self._o.exit_code

    @property
    def warnings(self):
        return self._o.warning_lines.splitlines()

    @property
    def errors(self):
        return self._o.err.splitlines()[len(self.warnings):]

    @property
    def error(self):
        e = self._o.error
        if e is None:
            return None
        return InputError(e["message"], e["file"], e["line"], e["quantity"], e["value"],
                          e["reason"], self)

    @property
    def increments(self):
        return self._o.increments

    @property
    def passes(self):
        return self._o.passes

    @property
    def trace(self):
        return self._o.trace

    @property
    def resout(self):
        return self._o.resout

    @property
    def state(self):
        resout = self._o.resout
        if resout is None:
            return None
        return _restart_state(resout)

    def __repr__(self):
        return "<nlbar.Result %s: %s, exit code %d>" % (self.program, self.stop, self.exit_code)



def _restart_state(resout):
    """The values of the first record of a restart file's bytes, by name."""
    import struct
    # One record of 80 bytes in a single block: start byte, length byte, record, length byte.
    record = resout[2:82]
    values = struct.unpack("<10d", record)
    state = dict(zip(_STATE, values[:5]))
    state["DT"] = tuple(values[5:])
    return state


def _request(program, input, resin, strict, name):
    if program not in programs:
        raise ValueError('unknown program "%s": one of %s' % (program, ", ".join(programs)))
    if isinstance(input, os.PathLike):
        path = os.fspath(input)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        return (program, path, True, path if name is None else name, _bytes(resin), bool(strict))
    if isinstance(input, str):
        return (program, input, False, "<input>" if name is None else name, _bytes(resin),
                bool(strict))
    raise TypeError("input must be the input text (str) or a path (os.PathLike), not %s"
                    % type(input).__name__)


def _bytes(resin):
    if resin is None:
        return None
    if isinstance(resin, (bytes, bytearray, memoryview)):
        return bytes(resin)
    raise TypeError("resin must be the bytes of a restart file, not %s" % type(resin).__name__)


def _finish(program, outcome, raise_errors):
    result = Result(program, outcome)
    if raise_errors and outcome.error is not None:
        raise result.error
    return result


def run(program, input, *, resin=None, strict=False, name=None, raise_errors=True):
    """Runs `program` ("barinc", "barnew", "baritr", "bararc") on `input`: the input text (a
    str) or a path (os.PathLike, read as the command reads it). `resin` is the bytes of the
    RESIN file for a restart (IRES = 1), for instance the resout of an earlier result.
    `strict` asks for the refusals of the command's --strict. `name` names a text input in
    messages and in the trace ("<input>" when not given; a path names itself).

    Bad input raises InputError with the command's message, unless `raise_errors` is false:
    the result then holds it (result.error, result.errors, exit code 2). A stop of the analysis
    is a result, never an exception. The interpreter lock is released while the run computes.
    """
    r = _request(program, input, resin, strict, name)
    return _finish(program, _core.run(*r), raise_errors)


def run_many(inputs, threads=None, *, program=None, strict=False, raise_errors=True):
    """Runs many inputs on `threads` threads (None: one per core) and returns their results in
    order. Each item is (program, input) or (program, input, resin), or just the input when
    `program` is given. With `raise_errors`, the first bad input (in list order) raises
    InputError once all runs are done; otherwise each result holds its own error.
    """
    items = []
    for item in inputs:
        if program is not None and not isinstance(item, tuple):
            items.append(_request(program, item, None, strict, None))
        else:
            if not isinstance(item, tuple) or len(item) not in (2, 3):
                raise TypeError("each item is (program, input) or (program, input, resin)")
            items.append(_request(item[0], item[1], item[2] if len(item) == 3 else None,
                                  strict, None))
    if threads is None:
        threads = 0
    elif threads < 1:
        raise ValueError("threads must be at least 1")
    outcomes = _core.run_many(items, int(threads))
    results = [Result(i[0], o) for i, o in zip(items, outcomes)]
    if raise_errors:
        for r in results:
            if r._o.error is not None:
                raise r.error
    return results


def read_trace(path):
    """The tables of the trace file at `path` (a command's --trace FILE): .passes, .increments
    and .constants as a result has them, and how the run ended: .exit_code and .message of its
    end row. A trace without one was cut short (the run was killed): .exit_code and .message
    are then None, .early says so, and a TraceWarning is issued; a last row cut in the middle
    is left out.
    """
    import warnings
    with open(path, "rb") as f:
        t = _core.parse_trace(f.read())
    if t.early is not None:
        warnings.warn("%s: %s" % (os.fspath(path), t.early), TraceWarning, stacklevel=2)
    return t
