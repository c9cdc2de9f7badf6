#!/usr/bin/env python3
"""Writes the truss input of a single-layer triangulated lattice dome to standard output.

The dome is a spherical cap of the given span and rise. Its plan is the triangular lattice of
a hexagon of R rings: ring k (k = 1..R) holds 6 k nodes, every node is joined to its lattice
neighbours, and the crown is node 1. Ring k is laid on a circle of plan radius (k / R) (span /
2), its nodes at equal angles in lattice order, and every node is lifted onto the sphere through
the outer ring (z = 0) and the crown (z = rise). The outer ring is restrained in x, y and z. The
load is a downward point load at the crown or an equal downward load at every free node.

Counts: NN = 1 + 3 R (R + 1) nodes, NB = 9 R^2 + 3 R bars, 3 (1 + 3 R (R - 1)) free variables:
R = 6 gives 273 free variables, R = 60 some 32,000, R = 180 some 290,000.

--imperfection A --seed S moves every free node in z by A times a standard normal draw of
Python's random.Random(S), in node order: the same S gives the same dome, and A = 0 (the
default) the perfect one.

Example:
    python3 dome.py --rings 4 --span 100 --rise 10 --load crown > dome4.dat
    bartruss dome4.dat dome4.txt
"""

import argparse
import importlib.util
import os
import sys


def _shared():
    """The dome's geometry, from the nlbar package's sources beside these examples (a source
    tree), or from the installed package."""
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "python", "nlbar", "_dome.py")
    if os.path.exists(path):
        found = importlib.util.spec_from_file_location("nlbar_dome", path)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        return module
    from nlbar import _dome
    return _dome


_dome = _shared()


def parse(argv):
    p = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        epilog="The arc length DLDES is the norm of the increment of all the free displacements; "
        "by default a twentieth of the rise, times the square root of the number of free nodes "
        "under the uniform load (so that each node moves about that much).",
    )
    p.add_argument("--rings", type=int, required=True, help="rings R of the lattice (at least 1)")
    p.add_argument("--span", type=float, required=True, help="plan diameter of the outer ring")
    p.add_argument("--rise", type=float, required=True, help="height of the crown, at most span/2")
    p.add_argument("--E", type=float, default=2.0e5, help="Young's modulus (default 2.0E5)")
    p.add_argument("--ARA", type=float, default=1.0, help="bar area (default 1.0)")
    p.add_argument("--POISS", type=float, default=0.0, help="Poisson's ratio (default 0)")
    p.add_argument("--ANIT", type=float, default=0.0, help="initial axial force (default 0)")
    p.add_argument("--ITYPE", type=int, default=1, choices=(1, 2, 3, 4),
                   help="strain: 1 Green, 2 engineering, 3 log, 4 log with volume change")
    p.add_argument("--load", choices=("crown", "uniform"), default="crown",
                   help="a point load at the crown, or the same load at every free node")
    p.add_argument("--P", type=float, default=1.0, help="downward load per node (default 1)")
    p.add_argument("--NINC", type=int, default=30, help="arc-length increments (default 30)")
    p.add_argument("--DLDES", type=float, help="desired arc length (default: see below)")
    p.add_argument("--DLMX", type=float, help="largest arc length (default DLDES)")
    p.add_argument("--DLMN", type=float, help="smallest arc length (default DLDES / 25)")
    p.add_argument("--imperfection", type=float, default=0.0, metavar="A",
                   help="move every free node in z by A times a standard normal draw "
                   "(default 0: the perfect dome)")
    p.add_argument("--seed", type=int, default=0, metavar="S",
                   help="seed of Python's random.Random for the draws (default 0)")
    a = p.parse_args(argv)
    fault = _dome.check(a.rings, a.span, a.rise)
    if fault is None:
        fault = _dome.check_imperfection(a.imperfection)
    if fault is not None:
        p.error(fault)
    if a.E == 0.0 or not a.ARA > 0.0:
        p.error("--E %r --ARA %r: the bars need E not 0 and ARA above 0" % (a.E, a.ARA))
    if a.P == 0.0:
        p.error("--P 0: the load factor would scale nothing")
    return a


def dome_text(a, argv):
    """The whole input as a list of lines; argv, the arguments, go into its last comment."""
    d = _dome.dome(a.rings, a.span, a.rise, a.load, a.imperfection, a.seed)
    xyz, members, outer = d["xyz"], d["bars"], d["outer"]
    dl = d["DLDES"] if a.DLDES is None else a.DLDES
    dlmx = dl if a.DLMX is None else a.DLMX
    dlmn = dl / 25.0 if a.DLMN is None else a.DLMN

    f = repr
    out = ["%d  %d  3  %d    NN NB NDIM ITYPE - lattice dome of %d rings, span %s, rise %s%s"
           % (len(xyz), len(members), a.ITYPE, a.rings, f(a.span), f(a.rise),
              ", imperfection %s seed %d" % (f(a.imperfection), a.seed) if a.imperfection else "")]
    out += ["%s  %s  %s" % (f(x), f(y), f(z)) for x, y, z in xyz]
    bar = "  ".join(f(v) for v in (a.E, a.ARA, a.POISS, a.ANIT))
    out += ["%d  %d  %s" % (i, j, bar) for i, j in members]
    out.append("%d    NBC - the outer ring restrained" % len(outer))
    out += ["%d  1  1  1" % n for n in outer]
    loaded = d["loaded"]
    out.append("%d    NLD - %s load" % (len(loaded), a.load))
    out += ["%d  0.0  0.0  %s" % (n, f(-a.P)) for n in loaded]
    out.append("0    NSPR")
    monitors = d["monitors"]
    out.append("%d    NMON - the crown in z%s"
               % (len(monitors), ", a node halfway out in z" if len(monitors) > 1 else ""))
    out += ["%d  3" % n for n in monitors]
    out.append("1.0  %d  0  1  1  0  0    FACI NINC IWRIT IAUTO IARC IACC IRES" % a.NINC)
    out.append("1.0E-6  1  10  0    BETOK ITERTY ITEMX ILSMX")
    out.append("4  50.0  0.01  0    ITDES FACMX FACMN ISWCH")
    out.append("%s  %s  %s    DLDES DLMX DLMN" % (f(dl), f(dlmx), f(dlmn)))
    out.append("")
    out.append("Written by dome.py %s" % " ".join(argv))
    return out


def main(argv):
    a = parse(argv)
    sys.stdout.write("\n".join(dome_text(a, argv)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
