"""Input texts of bartruss for trusses of a few standard shapes, made by nlbar.inputs.bartruss
(so checked by the program as it makes them). Each takes the solution controls by name, over
defaults that follow the snap-through by arc length:

>>> import nlbar
>>> r = nlbar.run("bartruss", nlbar.structures.von_mises())    # examples/bartruss/two_bar.dat
>>> r.stop, len(r.fields), round(float(r.fields.load_factors[4]), 2)
('BARTRUSS', 25, 579.3)

von_mises     two bars from supports at x = -a and x = a to an apex of height h, in the plane
pyramid       n bars from supports on a circle of radius r to a crown of height h, in space
star_dome     a crown over an inner hexagon of free nodes and an outer hexagon of supports
lattice_dome  a single-layer triangulated lattice cap of R rings (examples/bartruss/dome.py)

The load is a downward load P at the apex (crown) at load factor 1; the first monitored
direction is the apex in z.
"""

import math

from . import _dome
from . import inputs

__all__ = ["von_mises", "pyramid", "star_dome", "lattice_dome"]

# Automatic arc-length increments from the start, full Newton-Raphson.
_ARC = dict(FACI=1.0, NINC=24, IWRIT=0, IAUTO=1, IARC=1, IACC=0, IRES=0, BETOK=1.0e-6,
            ITERTY=1, ITEMX=10, ILSMX=0, ITDES=4, FACMX=50.0, FACMN=0.01, ISWCH=0)


def _controls(defaults, given):
    """The defaults with the controls given (by name, either case) in their place."""
    out = dict(defaults)
    out.update({k.upper(): v for k, v in given.items()})
    return out


def _bar(E, ARA, POISS, ANIT):
    return [float(E), float(ARA), float(POISS), float(ANIT)]


def _arc_length(dl, controls, smallest=25.0):
    """Arc lengths of about `dl` an increment (or the DLDES given): DLDES, the same at most,
    a `smallest`-th of it at least."""
    d = controls.get("DLDES", controls.get("dldes", dl))
    return dict(_ARC, DLDES=d, DLMX=d, DLMN=d / smallest)


def von_mises(a=50.0, h=10.0, *, E=2.0e5, ARA=1.0, POISS=0.0, ANIT=0.0, ITYPE=1, P=1.0,
              **controls):
    """The two-bar truss: supports at (-a, 0) and (a, 0), the apex (node 2) at (0, h). The arc
    length is h / 10 an increment (the apex drop, by symmetry)."""
    bar = _bar(E, ARA, POISS, ANIT)
    c = _controls(_arc_length(h / 10.0, controls, 20.0), controls)
    return inputs.bartruss(nodes=[[-float(a), 0.0], [0.0, float(h)], [float(a), 0.0]],
                           bars=[[1, 2] + bar, [2, 3] + bar], supports=[[1, 1, 1], [3, 1, 1]],
                           loads=[[2, 0.0, -float(P)]], monitor=[[2, 3]], NDIM=2, ITYPE=ITYPE,
                           **c)


def _circle(n, radius, z, turn=0.0):
    """n points at equal angles on a circle about the z axis, the first at angle `turn`."""
    return [[radius * math.cos(turn + 2.0 * math.pi * k / n),
             radius * math.sin(turn + 2.0 * math.pi * k / n), z] for k in range(n)]


def pyramid(n, r, h, *, E=2.0e5, ARA=1.0, POISS=0.0, ANIT=0.0, ITYPE=1, P=1.0, **controls):
    """n bars (at least 3) from supports on a circle of radius r (nodes 2 to n + 1, the first
    on the x axis) to a crown (node 1) at height h above its centre. The arc length is h / 10
    an increment (the crown drop, by symmetry)."""
    if n < 3:
        raise ValueError("pyramid: n = %r: a crown held in space needs at least 3 bars" % (n,))
    bar = _bar(E, ARA, POISS, ANIT)
    c = _controls(_arc_length(h / 10.0, controls, 20.0), controls)
    return inputs.bartruss(nodes=[[0.0, 0.0, float(h)]] + _circle(n, float(r), 0.0),
                           bars=[[k, 1] + bar for k in range(2, n + 2)],
                           supports=[[k, 1, 1, 1] for k in range(2, n + 2)],
                           loads=[[1, 0.0, 0.0, -float(P)]], monitor=[[1, 3]], NDIM=3,
                           ITYPE=ITYPE, **c)


def star_dome(*, crown=8.0, inner_radius=25.0, inner_height=6.0, outer_radius=50.0, E=2.0e5,
              ARA=1.0, POISS=0.0, ANIT=0.0, ITYPE=1, P=1.0, **controls):
    """The 24-bar star dome (examples/bartruss/star_dome.dat): the crown (node 1) at height
    `crown`, an inner hexagon of free nodes (2 to 7) and an outer hexagon of supports (8 to 13)
    turned by 30 degrees; six bars from the crown, six round the inner hexagon and two from
    each inner node to its nearest supports. Monitored: the crown in z, node 2 in z and in x.
    The arc length is a quarter of the crown's height over the inner nodes, 16 increments."""
    bar = _bar(E, ARA, POISS, ANIT)
    ring = [[1, k] for k in range(2, 8)] + [[k, 2 + (k - 1) % 6] for k in range(2, 8)]
    # Inner node k sits between the supports 30 degrees before and after it.
    legs = [pair for k in range(6) for pair in ([k + 2, 8 + (k - 1) % 6], [k + 2, 8 + k])]
    c = _controls(dict(_arc_length((crown - inner_height) / 4.0, controls), NINC=16), controls)
    return inputs.bartruss(nodes=[[0.0, 0.0, float(crown)]] +
                           _circle(6, float(inner_radius), float(inner_height)) +
                           _circle(6, float(outer_radius), 0.0, math.pi / 6.0),
                           bars=[pair + bar for pair in ring + legs],
                           supports=[[k, 1, 1, 1] for k in range(8, 14)],
                           loads=[[1, 0.0, 0.0, -float(P)]], monitor=[[1, 3], [2, 3], [2, 1]],
                           NDIM=3, ITYPE=ITYPE, **c)


def lattice_dome(rings, span, rise, E=2.0e5, ARA=1.0, *, POISS=0.0, ANIT=0.0, ITYPE=1,
                 load="crown", P=1.0, imperfection=0.0, seed=0, **controls):
    """The lattice dome of examples/bartruss/dome.py (the same geometry, supports, loads,
    monitors and controls): `rings` rings round the crown on a spherical cap of the given span
    and rise, the outer ring restrained; `load` "crown" (a point load P at the crown) or
    "uniform" (P at every free node); 30 increments of dome.py's arc length by default.
    `imperfection` A > 0 moves every free node in z by A times a standard normal draw of
    random.Random(seed), as dome.py --imperfection A --seed S does."""
    if load not in ("crown", "uniform"):
        raise ValueError('lattice_dome: load = %r: "crown" or "uniform"' % (load,))
    fault = _dome.check(rings, float(span), float(rise))
    if fault is not None:
        raise ValueError("lattice_dome: " + fault.lstrip("-"))
    fault = _dome.check_imperfection(float(imperfection))
    if fault is not None:
        raise ValueError("lattice_dome: " + fault.lstrip("-"))
    d = _dome.dome(rings, float(span), float(rise), load, float(imperfection), int(seed))
    bar = _bar(E, ARA, POISS, ANIT)
    c = _controls(dict(_arc_length(d["DLDES"], controls), NINC=30), controls)
    return inputs.bartruss(nodes=[list(p) for p in d["xyz"]],
                           bars=[[i, j] + bar for i, j in d["bars"]],
                           supports=[[n, 1, 1, 1] for n in d["outer"]],
                           loads=[[n, 0.0, 0.0, -float(P)] for n in d["loaded"]],
                           monitor=[[n, 3] for n in d["monitors"]], NDIM=3, ITYPE=ITYPE, **c)
