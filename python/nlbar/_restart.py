"""The values of a restart file's records by name (Result.state): the one bar's record, or a
truss's with the negative pivots that follow it. The framing is that of the programs' restart
files: a start byte 0x4B, each record as blocks of 128 bytes framed by 0x81 and a last block of
m bytes framed by the byte m, an end byte 0x82."""

import struct

_BAR = ("AN", "ALN", "ARN", "CSTIF0", "FACTOT")


def records(data):
    """The records of a framed restart file's bytes."""
    if not data or data[0] != 0x4B:
        raise ValueError("not a restart file: no start byte 0x4B")
    out, record, at = [], b"", 1
    while at < len(data) and data[at] != 0x82:
        m = data[at]
        size = 128 if m == 0x81 else m
        if not 1 <= size <= 128 or at + size + 1 >= len(data) or data[at + size + 1] != m:
            raise ValueError("not a restart file: a block is not framed at byte %d" % at)
        record += data[at + 1:at + 1 + size]
        at += size + 2
        if m != 0x81:
            out.append(record)
            record = b""
    if at >= len(data) or record:
        raise ValueError("not a restart file: it ends inside a record")
    return out


def state(resout):
    """The first record's values by name: AN ALN ARN CSTIF0 FACTOT DT for the one bar; for a
    truss NN NB NDIM, CSTIF0 FACTOT, DT (direction by direction: x of nodes 1 to NN, then y,
    then z), AN ALN ARN per bar, and NNEG, the last tangent's negative pivots (None when the
    file does not hold them)."""
    recs = records(resout)
    first = recs[0]
    if first[:8] == b"NLTRUSS1":
        NN, NB, NDIM, NV = struct.unpack_from("<4i", first, 8)
        v = struct.unpack_from("<%dd" % (2 + NV + 3 * NB), first, 24)
        s = {"NN": NN, "NB": NB, "NDIM": NDIM, "CSTIF0": v[0], "FACTOT": v[1],
             "DT": v[2:2 + NV]}
        for k, name in enumerate(("AN", "ALN", "ARN")):
            s[name] = v[2 + NV + k * NB:2 + NV + (k + 1) * NB]
        pivots = recs[1] if len(recs) > 1 and recs[1][:8] == b"NLTRUSSP" else None
        s["NNEG"] = struct.unpack_from("<i", pivots, 8)[0] if pivots else None
        return s
    values = struct.unpack_from("<10d", first, 0)
    s = dict(zip(_BAR, values[:5]))
    s["DT"] = tuple(values[5:])
    return s
