"""A trace table as one numpy record array or one pandas data frame, each column with its own
type: int64 for integer columns, float64 (NaN in empty cells) for real ones, and Python objects
for the text columns (status a str, ls_ratios a tuple of floats)."""


def _arrays(table):
    import numpy
    out = []
    for name in table.columns:
        column = table[name]
        if isinstance(column, tuple):
            cells = numpy.empty(len(column), dtype=object)
            cells[:] = column
            out.append((name, cells))
        else:
            out.append((name, numpy.asarray(column)))
    return out


def to_numpy(table):
    """The table as a numpy record array, one field a column, in the order of the columns:
    table.to_numpy()["load_factor"]. The cells are copied."""
    import numpy
    arrays = _arrays(table)
    rows = numpy.empty(len(table), dtype=[(n, a.dtype) for n, a in arrays])
    for n, a in arrays:
        rows[n] = a
    return rows


def to_pandas(table):
    """The table as a pandas DataFrame, one column a column, in the order of the columns."""
    import pandas
    return pandas.DataFrame(dict(_arrays(table)), columns=table.columns)
