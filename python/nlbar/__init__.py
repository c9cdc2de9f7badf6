"""nlbar in Python: the four programs run in the calling process. From the repository's root:

>>> import pathlib, numpy, nlbar
>>> r = nlbar.run("bararc", pathlib.Path("examples/bararc/snap_arc.dat"))  # or the input text
>>> r.stop, r.exit_code, r.warnings     # as the command writes and returns them
('BARARC', 0, [])
>>> r.report.splitlines()[1]            # the report, lines ending in CR LF
' NV = NO. OF VARBLS. =     4'
>>> inc = r.increments                  # the trace's tables, one column per quantity
>>> len(inc), inc.load_factor[0], inc.status[0]
(26, 21.29509350973958, 'converged')
>>> numpy.asarray(inc.dt4)[:3]          # shares the column's memory
array([-0.5, -1. , -1.5])
>>> inc.to_numpy()["passes"].dtype, inc.to_pandas()["load_factor"].dtype
(dtype('int64'), dtype('float64'))
>>> round(r.state["FACTOT"], 4)         # the restart record's values by name; r.resout its bytes
310.8336

A run touches no file: the input text, the report, the trace and the restart records are held
in memory. Runs release the interpreter lock and share nothing, so threads run them side by
side (see run_many).
"""

import errno
import os
import warnings

from . import _core
from . import _tables
from . import inputs
from . import structures
from ._errors import (InputError, InputFileNotFoundError, InputWarning, NlbarWarning,
                      TraceWarning, _input_error)
from ._fields import Fields

__all__ = ["run", "run_many", "read_trace", "Result", "Fields", "InputError",
           "InputFileNotFoundError", "NlbarWarning", "InputWarning", "TraceWarning", "inputs",
           "structures", "programs"]

programs = tuple(_core.programs)

class Result:
    """What one run gave.

    report      the report text exactly as the command writes it (lines end in CR LF), or
                None when the run was asked not to keep it (report=False)
    stop        the stop message of the console: the program's name in capitals after a normal
                end, the routine and label of a stop ("ITER 100"); None after an input error
    exit_code   the command's exit code: 0 normal end, 1 analysis stopped, 2 bad input
    warnings    standard-error lines that are warnings (the run went on)
    errors      the other standard-error lines (the input error that ended the run)
    error       the InputError of a run that ended with one, else None
    increments  the trace's increment rows as a table (nlbar._core.Table)
    passes      the trace's pass rows as a table
    trace       the trace as the command's --trace file holds it
    resout      the bytes of the RESOUT file the run wrote (bararc, bartruss), or None
    state       the restart record's values by name (AN ALN ARN CSTIF0 FACTOT DT; a truss's
                also NN NB NDIM NNEG, DT and the bar values as tuples), or None
    fields      a bartruss run's states as numpy arrays (nlbar.Fields), or None (another
                program, or fields=False)
    """

    __slots__ = ("program", "_o")

    def __init__(self, program, outcome):
        self.program = program
        self._o = outcome

    def __reduce__(self):
        return (Result, (self.program, self._o))

    def __eq__(self, other):
        if not isinstance(other, Result):
            return NotImplemented
        return self.program == other.program and self._o == other._o

    def __hash__(self):
        return hash((self.program, self.exit_code, self.stop))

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
        return None if e is None else _input_error(e, self)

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
    def fields(self):
        f = self._o.fields
        return None if f is None else Fields(f)

    @property
    def state(self):
        resout = self._o.resout
        if resout is None:
            return None
        return _restart_state(resout)

    def __repr__(self):
        return "<nlbar.Result %s: %s, exit code %d>" % (self.program, self.stop, self.exit_code)



def _rebuild(maker, state):
    """An outcome, table or column of the extension from its pickled state."""
    return getattr(_core, maker)(state)


def _restart_state(resout):
    """The values of the first record of a restart file's bytes, by name."""
    from . import _restart
    return _restart.state(resout)


def _request(program, input, resin, strict, name):
    """The arguments of one run for the extension: the strings as the bytes the program reads."""
    if program not in programs:
        raise ValueError('unknown program "%s": one of %s' % (program, ", ".join(programs)))
    if name is not None and not isinstance(name, str):
        raise TypeError("name must be a str, not %s" % type(name).__name__)
    if isinstance(input, os.PathLike):
        path = os.fsencode(input)
        if b"\0" in path:
            raise ValueError("the path %s has a NUL character" % _start(os.fsdecode(path)))
        return (program, path, True, path if name is None else _encode("name", name),
                _bytes(resin), bool(strict))
    if isinstance(input, str):
        return (program, _encode("the input text", input), False,
                b"<input>" if name is None else _encode("name", name), _bytes(resin),
                bool(strict))
    raise TypeError("input must be the input text (str) or a path (os.PathLike), not %s"
                    % type(input).__name__)


def _encode(what, s):
    """The bytes of a text as the program reads them: UTF-8, with the bytes that a decoding with
    errors="surrogateescape" kept as they were. A character no file can hold (a lone surrogate
    of another kind) is refused with the start of the text."""
    try:
        return s.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError as e:
        raise ValueError("%s has a character that is not text (%r at %d): %s"
                         % (what, s[e.start], e.start + 1, _start(s))) from None


def _start(s, width=40):
    """The start of a text for a message: quoted, cut after `width` characters."""
    return repr(s) if len(s) <= width else repr(s[:width]) + "... (%d characters)" % len(s)


def _bytes(resin):
    if resin is None:
        return None
    if isinstance(resin, (bytes, bytearray, memoryview)):
        return bytes(resin)
    raise TypeError("resin must be the bytes of a restart file, not %s" % type(resin).__name__)


def _out_of_memory(request, report):
    """The MemoryError of a run (its request tuple) that could not get memory."""
    held = "its report and trace" if report else "its trace"
    hint = "; report=False keeps no report" if report else ""
    return MemoryError("%s: %s: out of memory (a run holds %s in memory%s)"
                       % (request[0], os.fsdecode(request[3]), held, hint))


def _warn(results, depth):
    """Gives the warning lines to warnings.warn at the line `depth` calls above the caller."""
    for r in results:
        for line in r.warnings:
            warnings.warn(line, InputWarning, stacklevel=depth + 2)


def _finish(request, outcome, raise_errors, report):
    if outcome.out_of_memory:
        raise _out_of_memory(request, report)
    result = Result(request[0], outcome)
    _warn([result], 2)  # _finish <- run <- its caller
    if raise_errors and outcome.error is not None:
        raise result.error
    return result


def run(program, input, *, resin=None, strict=False, name=None, raise_errors=True, report=True,
        fields=True):
    """Runs `program` ("barinc", "barnew", "baritr", "bararc", "bartruss") on `input`: the
    input text (a str) or a path (os.PathLike, read as the command reads it). `resin` is the bytes of the
    RESIN file for a restart (IRES = 1), for instance the resout of an earlier result.
    `strict` asks for the refusals of the command's --strict. `name` names a text input in
    messages and in the trace ("<input>" when not given; a path names itself). With
    `report=False` the report is written nowhere (result.report is None): a long run then
    holds only its trace in memory. A bartruss run keeps its states in result.fields (the
    values of the command's --fields file) unless `fields` is false.

    Each warning line of the input is also given to warnings.warn as an InputWarning. Bad
    input raises InputError with the command's message, unless `raise_errors` is false:
    the result then holds it (result.error, result.errors, exit code 2); a missing input file
    raises InputFileNotFoundError, an InputError that is a FileNotFoundError. A stop of the
    analysis is a result, never an exception. A run that cannot get the memory it needs raises
    MemoryError. The interpreter lock is released while the run computes; a KeyboardInterrupt
    (Ctrl-C) ends the run at its next statement or increment, as SIGINT ends the command.
    """
    r = _request(program, input, resin, strict, name)
    return _finish(r, _core.run(*r, report=bool(report), fields=bool(fields)), raise_errors,
                   report)


# The runs of one task sent to an executor, at most: a task costs a few milliseconds on a
# cluster, a small run a fraction of one.
_CHUNK = 100


def _run_chunk(items, threads, report, fields):
    """The outcomes of some runs, in a worker of an executor."""
    return _core.run_many(items, threads, report, fields)


def _run_on(executor, items, threads, report, fields, chunk_size):
    if chunk_size is None:
        # Some 32 tasks or more, to share the runs among the workers, of at most _CHUNK runs.
        chunk_size = max(1, min(_CHUNK, -(-len(items) // 32)))
    elif chunk_size < 1:
        raise ValueError("chunk_size must be at least 1")
    futures = [executor.submit(_run_chunk, items[k:k + chunk_size], threads, report, fields)
               for k in range(0, len(items), chunk_size)]
    try:
        return [o for f in futures for o in f.result()]
    except BaseException:
        # Interrupted, or a task failed: the tasks not begun are not begun at all.
        for f in futures:
            f.cancel()
        raise


def run_many(inputs, threads=None, *, program=None, strict=False, raise_errors=True,
             report=True, fields=True, executor=None, chunk_size=None):
    """Runs many inputs on `threads` threads (None: one per core) and returns their results in
    order. Each item is (program, input) or (program, input, resin), or just the input when
    `program` is given. With `raise_errors`, the first bad input (in list order) raises
    InputError once all runs are done; otherwise each result holds its own error. `report` and
    `fields` are as for run. A KeyboardInterrupt ends every run at its next statement or
    increment and is raised once all have ended.

    `executor` (a concurrent.futures.Executor: a process pool, a cluster's executor) runs the
    inputs instead, sent in tasks of `chunk_size` runs (None: about 32 tasks of at most 100
    runs), each on `threads` threads of its worker (None: one); the items and results then
    cross processes by pickle.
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
    if threads is not None and threads < 1:
        raise ValueError("threads must be at least 1")
    report, fields = bool(report), bool(fields)
    if executor is None:
        outcomes = _core.run_many(items, 0 if threads is None else int(threads), report, fields)
    else:
        outcomes = _run_on(executor, items, 1 if threads is None else int(threads), report,
                           fields, chunk_size)
    for i, o in zip(items, outcomes):
        if o.out_of_memory:
            raise _out_of_memory(i, report)
    results = [Result(i[0], o) for i, o in zip(items, outcomes)]
    _warn(results, 1)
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
    with open(path, "rb") as f:
        t = _core.parse_trace(f.read())
    if t.early is not None:
        warnings.warn("%s: %s" % (os.fspath(path), t.early), TraceWarning, stacklevel=2)
    return t


_core.Table.to_numpy = _tables.to_numpy
_core.Table.to_pandas = _tables.to_pandas
