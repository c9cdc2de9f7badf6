"""Input files by name: nlbar.inputs.barinc(...), .barnew, .baritr, .bararc, .bartruss.

Each takes the quantities of the program's input records as keyword arguments, by the names of
the README's record tables in upper or lower case (a list of values for QFI, IBC, Z, ...; a
single number where the list has one value), and returns the free-form input text, one record
per line:

>>> import nlbar
>>> text = nlbar.inputs.bararc(NV=4, ITYPE=1, E=2e5, ARA=10, POISS=0, ANIT=0, X=[0, 100],
...                            Z=[0, 5], QFI=[0, 0, 0, -1], IBC=[1, 1, 1, 0], NSPR=0,
...                            FACI=1, NINC=26, IWRIT=0, IAUTO=1, IARC=1, IACC=0, IRES=0,
...                            BETOK=1e-6, ITERTY=1, ITEMX=10, ILSMX=0,
...                            ITDES=4, FACMX=50, FACMN=0.01, ISWCH=0,
...                            DLDES=0.5, DLMX=0.5, DLMN=0.05)
>>> print(text, end="")
4 1 200000.0 10.0 0.0 0.0
0.0 100.0
0.0 5.0
0.0 0.0 0.0 -1.0
1 1 1 0
0
1.0 26 0 1 1 0 0
1e-06 1 10 0
4 50.0 0.01 0
0.5 0.5 0.05
>>> nlbar.run("bararc", text).stop
'BARARC'

nlbar.inputs.bartruss takes the truss as tables of rows (nodes, bars, supports, loads, springs,
monitor) and its solution controls by name as bararc does.

A record that the program reads only under a condition (the IVSPR of springs, the line-search
controls when ILSMX is not 0, ...) takes its quantities only when the condition holds; one
given when it does not is left out with an nlbar.InputWarning. The text is then read by the
program itself, up to its first increment: whatever the program refuses raises
nlbar.InputError with the program's own message.
"""

import math
import numbers
import warnings

from . import _core

__all__ = list(_core.programs) + ["text"]

_RECORDS = {p: _core.records(p) for p in _core.programs}


def _present(condition, values):
    """Whether a record read under `condition` ("always", "NSPR > 0", "ILSMX not 0",
    "IAUTO = 1 and ISWCH = 1") is read, given the values read before it."""
    if condition == "always":
        return True
    for part in condition.split(" and "):
        words = part.split()
        if len(words) != 3 or words[1] not in (">", "=", "not"):
            raise RuntimeError("a record condition this module cannot read: " + condition)
        name, op, limit = words[0], words[1], int(words[2])
        v = values[name]
        held = v > limit if op == ">" else v == limit if op == "=" else v != limit
        if not held:
            return False
    return True


def _count(extent, values):
    if extent == "":
        return None
    if extent.isdigit():
        return int(extent)
    return values[extent]


def _integer(program, name, v):
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise TypeError("%s input: %s must be an integer, not %r" % (program, name, v))
    return int(v)


def _real(program, name, v):
    if isinstance(v, bool) or not isinstance(v, numbers.Real):
        raise TypeError("%s input: %s must be a real number, not %r" % (program, name, v))
    return float(v)


def _real_text(x):
    # The shortest text that reads back to the same double; the program refuses what is not
    # finite, as it would in a file.
    return repr(x) if math.isfinite(x) else ("nan" if math.isnan(x) else
                                               ("inf" if x > 0 else "-inf"))


class _Incomplete(Exception):
    """The quantities given do not make the records: raised as TypeError once the program has
    had its say on the records before the fault."""


def _build(program, given, records=None, first=1):
    """The input text of `program` from the keyword arguments `given`: the lines of the records
    made, the fault that stopped the making (None when all were made), and what is said of the
    quantities given but not read. `records` (numbered from `first`) are the program's when
    not given."""
    if records is None:
        records = _RECORDS[program]
    args = {}
    for key, v in given.items():
        upper = key.upper()
        if upper in args:
            raise TypeError("%s input: %s given twice (in two cases)" % (program, upper))
        args[upper] = v
    known = [q["name"] for r in records for q in r["values"]]
    unknown = sorted(set(args) - set(known))
    if unknown:
        raise TypeError("%s input: no quantity %s; the records hold %s"
                        % (program, ", ".join(unknown), " ".join(known)))
    values = {}
    lines = []
    skipped = []
    try:
        for number, rec in enumerate(records, first):
            if not _present(rec["present"], values):
                skipped.extend((q["name"], number, rec["present"]) for q in rec["values"])
                continue
            lines.append(" ".join(_cells(program, number, rec, args, values)))
    except _Incomplete as e:
        return lines, str(e), []
    # A quantity of a record left out is most likely a slip in the controls before it (NSPR
    # = 0 with a spring's IVSPR given), but the text is whole without it: said, not refused.
    unread = ["%s input: %s is not read: its record (%d) is read only when %s"
              % (program, n, number, condition) for n, number, condition in skipped if n in args]
    return lines, None, unread


def _cells(program, number, rec, args, values):
    """The values of one record as text, each converted to its kind and kept in `values` for
    the conditions and counts of later records."""
    cells = []
    for q in rec["values"]:
        n = q["name"]
        if n not in args:
            raise _Incomplete("%s input: %s missing (record %d: %s)"
                              % (program, n, number, rec["help"]))
        convert = _integer if q["kind"] == "integer" else _real
        show = str if q["kind"] == "integer" else _real_text
        count = _count(q["extent"], values)
        v = args[n]
        if count is None:
            values[n] = convert(program, n, v)
            cells.append(show(values[n]))
            continue
        why = "" if q["extent"].isdigit() else " (%s = %d)" % (q["extent"], count)
        if count == 1 and isinstance(v, numbers.Number):
            items = [v]  # one value: the list of it
        else:
            try:
                items = list(v)
            except TypeError:
                raise _Incomplete("%s input: %s takes %d values%s, not %r"
                                  % (program, n, count, why, v)) from None
        if len(items) != count:
            raise _Incomplete("%s input: %s takes %d values%s, not %d"
                              % (program, n, count, why, len(items)))
        values[n] = [convert(program, "%s(%d)" % (n, k + 1), x) for k, x in enumerate(items)]
        cells.extend(show(x) for x in values[n])
    return cells


def _check(program, text, fault=None):
    """Reads `text` as `program` does, up to its first increment: raises InputError for what
    it refuses, with its message. `fault` is why the text stops short, raised as TypeError
    unless the program refuses a record before that."""
    from . import InputError, _input_error
    resin = None
    if "RESIN" in _core.program_files[program]:
        # A restart's RESIN is not part of the input: the check reads a blank state.
        resin = bytes([0x4B, 80]) + bytes(80) + bytes([80, 0x82])
    o = _core.run(program, text, False, "<input>", resin, False, 0)
    e = o.error
    refused = o.exit_code == 2 and (e is None or not e["reason"].startswith("end of file"))
    if fault is not None and not refused:
        raise TypeError(fault)
    if e is not None:
        raise _input_error(e)
    if o.exit_code == 2:
        # A stop that refuses the input (INPUT 1000, INPUT2 1009, ...).
        stop = o.out.strip()
        raise InputError("%s: %s" % (program, stop), "<input>", 0, "", "", stop)


def _make(program, quantities):
    """The text, checked; its warnings are the caller's caller's (text() or barinc() ...)."""
    from . import InputWarning
    if program not in _RECORDS:
        raise ValueError('unknown program "%s": one of %s'
                         % (program, ", ".join(_RECORDS)))
    lines, fault, unread = _build(program, quantities)
    t = "\n".join(lines) + "\n"
    _check(program, t, fault)
    for message in unread:
        warnings.warn(message, InputWarning, stacklevel=3)
    return t


def text(program, **quantities):
    """The input text of `program` (one of nlbar.programs) from its quantities by name."""
    if program == "bartruss":
        return bartruss(**quantities)
    return _make(program, quantities)


def _program_text(program):
    """nlbar.inputs.<program>: the input text of that program of nlbar.programs."""
    def make(**quantities):
        return _make(program, quantities)
    make.__name__ = make.__qualname__ = program
    records = []
    for r in _RECORDS[program]:
        names = " ".join(q["name"] for q in r["values"])
        records.append(names if r["present"] == "always" else "%s (%s)" % (names, r["present"]))
    make.__doc__ = "%s's input text, its records in order: %s." % (program, "; ".join(records))
    return make


# One function per program, named as the program.
for _program in _core.programs:
    globals()[_program] = _program_text(_program)
del _program

# bartruss's structure records.
_TRUSS_RECORDS = 7


def bartruss(*, nodes, bars, supports=(), loads=(), springs=(), monitor, NDIM=None, ITYPE=1,
             **controls):
    """bartruss's input text: the structure from tables of rows (lists or numpy arrays), then
    the solution controls by name as for bararc.

    nodes     NN rows of X Z (NDIM 2) or X Y Z (NDIM 3), nodes 1 to NN in order
    bars      NB rows of I J E ARA POISS ANIT
    supports  rows of NODE and a code per direction (0 free, 1 restrained, -1 prescribed)
    loads     rows of NODE and a value per direction at load factor 1
    springs   rows of NODE DIR K (DIR 1 x, 2 y, 3 z)
    monitor   rows of NODE DIR, at least one
    NDIM      2 or 3; None: the number of values of a node's row

    The counts (NN NB NBC NLD NSPR NMON) are the numbers of rows.

    >>> import nlbar
    >>> print(nlbar.inputs.bartruss(nodes=[[-50, 0], [0, 10], [50, 0]],
    ...       bars=[[1, 2, 2e5, 1, 0, 0], [2, 3, 2e5, 1, 0, 0]],
    ...       supports=[[1, 1, 1], [3, 1, 1]], loads=[[2, 0, -1]], monitor=[[2, 3]],
    ...       FACI=1, NINC=24, IWRIT=0, IAUTO=1, IARC=1, IACC=0, IRES=0, BETOK=1e-6,
    ...       ITERTY=1, ITEMX=10, ILSMX=0, ITDES=4, FACMX=50, FACMN=0.01, ISWCH=0,
    ...       DLDES=1, DLMX=1, DLMN=0.05), end="")
    3 2 2 1
    -50.0 0.0
    0.0 10.0
    50.0 0.0
    1 2 200000.0 1.0 0.0 0.0
    2 3 200000.0 1.0 0.0 0.0
    2
    1 1 1
    3 1 1
    1
    2 0.0 -1.0
    0
    1
    2 3
    1.0 24 0 1 1 0 0
    1e-06 1 10 0
    4 50.0 0.01 0
    1.0 1.0 0.05
    """
    from . import _truss_input
    lines = _truss_input.structure_lines(nodes, bars, supports, loads, springs, monitor, NDIM,
                                         ITYPE, _real_text)
    more, fault, unread = _build("bartruss", controls, _RECORDS["bartruss"][_TRUSS_RECORDS:],
                                 _TRUSS_RECORDS + 1)
    t = "\n".join(lines + more) + "\n"
    _check("bartruss", t, fault)
    from . import InputWarning
    for message in unread:
        warnings.warn(message, InputWarning, stacklevel=2)
    return t
