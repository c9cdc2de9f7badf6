"""The structure records of a bartruss input (records 1 to 7) from tables of rows: nodes,
bars, supports, loads, springs and monitored directions, each row one line of its record."""

import numbers

# The columns of each table's rows, in the plane and in space; None: the table's NDIM.
_COLUMNS = {
    "bars": ("I", "J", "E", "ARA", "POISS", "ANIT"),
    "supports": {2: ("NODE", "CX", "CZ"), 3: ("NODE", "CX", "CY", "CZ")},
    "loads": {2: ("NODE", "QX", "QZ"), 3: ("NODE", "QX", "QY", "QZ")},
    "springs": ("NODE", "DIR", "K"),
    "monitor": ("NODE", "DIR"),
}
_INTEGERS = {"I", "J", "NODE", "CX", "CY", "CZ", "DIR"}


def _rows(table, value):
    """The rows of a table: a sequence of sequences (a 2-D array); a single row of numbers
    is the table of that row."""
    try:
        rows = list(value)
    except TypeError:
        raise TypeError("bartruss input: %s must be rows of values, not %r"
                        % (table, value)) from None
    if rows and isinstance(rows[0], numbers.Number):
        rows = [rows]
    return rows


def _cell(table, k, name, v, real_text):
    where = "%s row %d: %s" % (table, k, name)
    if isinstance(v, bool) or not isinstance(v, numbers.Real):
        raise TypeError("bartruss input: %s must be a number, not %r" % (where, v))
    if name in _INTEGERS:
        if isinstance(v, numbers.Integral):
            return str(int(v))
        if float(v).is_integer():
            return str(int(v))
        raise TypeError("bartruss input: %s must be an integer, not %r" % (where, v))
    return real_text(float(v))


def _lines(table, value, columns, real_text):
    """The lines of a table's rows, each checked for its number of values."""
    out = []
    for k, row in enumerate(_rows(table, value), 1):
        try:
            cells = list(row)
        except TypeError:
            cells = [row]
        if len(cells) != len(columns):
            raise TypeError("bartruss input: %s row %d has %d values, not %d (%s)"
                            % (table, k, len(cells), len(columns), " ".join(columns)))
        out.append(" ".join(_cell(table, k, n, v, real_text) for n, v in zip(columns, cells)))
    return out


def structure_lines(nodes, bars, supports, loads, springs, monitor, NDIM, ITYPE, real_text):
    """Records 1 to 7 as lines: the head, a line per node and per bar, then each counted
    record's count and its lines."""
    node_rows = _rows("nodes", nodes)
    if NDIM is None:
        if not node_rows:
            raise TypeError("bartruss input: no nodes, so NDIM cannot be told from them")
        NDIM = len(list(node_rows[0]))
    if isinstance(NDIM, bool) or not isinstance(NDIM, numbers.Integral) or NDIM not in (2, 3):
        raise TypeError("bartruss input: NDIM must be 2 (the x-z plane) or 3 (space), not %r"
                        % (NDIM,))
    if isinstance(ITYPE, bool) or not isinstance(ITYPE, numbers.Integral):
        raise TypeError("bartruss input: ITYPE must be an integer, not %r" % (ITYPE,))
    coordinates = ("X", "Z") if NDIM == 2 else ("X", "Y", "Z")
    node_lines = _lines("nodes", node_rows, coordinates, real_text)
    bar_lines = _lines("bars", bars, _COLUMNS["bars"], real_text)
    lines = ["%d %d %d %d" % (len(node_lines), len(bar_lines), NDIM, ITYPE)]
    lines += node_lines + bar_lines
    for table, value in (("supports", supports), ("loads", loads), ("springs", springs),
                         ("monitor", monitor)):
        columns = _COLUMNS[table]
        if isinstance(columns, dict):
            columns = columns[NDIM]
        counted = _lines(table, value, columns, real_text)
        lines.append(str(len(counted)))
        lines += counted
    return lines
