"""The single-layer triangulated lattice dome: its geometry, supports, loads and monitored
directions, shared by nlbar.structures.lattice_dome and examples/bartruss/dome.py (which loads
this file by its path, so it uses the standard library only and imports nothing of nlbar).

The dome is a spherical cap of the given span and rise. Its plan is the triangular lattice of a
hexagon of R rings: ring k (k = 1..R) holds 6 k nodes, every node is joined to its lattice
neighbours, and the crown is node 1. Ring k is laid on a circle of plan radius (k / R) (span /
2), its nodes at equal angles in lattice order, and every node is lifted onto the sphere through
the outer ring (z = 0) and the crown (z = rise). The outer ring is restrained in x, y and z.
Counts: 1 + 3 R (R + 1) nodes, 9 R^2 + 3 R bars, 3 (1 + 3 R (R - 1)) free variables.

An imperfect dome has every free node (the crown and the rings inside the outer one) moved in z
by A times a draw of the standard normal distribution, the draws made in node order by
random.Random(S): the seed S gives the same dome on every machine and Python version.
"""

import math
import random

# The six directions of the triangular lattice in axial co-ordinates, in the order that walks
# round a hexagonal ring once; a ring of radius k starts k steps along direction 4.
_DIRECTIONS = ((1, 0), (1, -1), (0, -1), (-1, 0), (-1, 1), (0, 1))


def lattice(rings):
    """Axial co-ordinates of the nodes, crown first, ring by ring, each ring in walking order."""
    nodes = [(0, 0)]
    for k in range(1, rings + 1):
        q, r = _DIRECTIONS[4][0] * k, _DIRECTIONS[4][1] * k
        for dq, dr in _DIRECTIONS:
            for _ in range(k):
                nodes.append((q, r))
                q, r = q + dq, r + dr
    return nodes


def ring_start(k):
    """Index (from 0) of the first node of ring k."""
    return 0 if k == 0 else 1 + 3 * k * (k - 1)


def coordinates(rings, span, rise):
    """Node co-ordinates on the spherical cap, in the order of lattice()."""
    half = span / 2.0
    radius = (half * half + rise * rise) / (2.0 * rise)
    xyz = [(0.0, 0.0, rise)]
    for k in range(1, rings + 1):
        rho = half * k / rings
        # The crown lies on the sphere's axis at z = rise: its centre is at z = rise - radius.
        z = 0.0 if k == rings else math.sqrt(radius * radius - rho * rho) - (radius - rise)
        for j in range(6 * k):
            t = 2.0 * math.pi * j / (6 * k)
            xyz.append((rho * math.cos(t), rho * math.sin(t), z))
    return xyz


def bars(nodes):
    """Each lattice edge once, as node numbers (from 1), the lower number first."""
    index = {p: i for i, p in enumerate(nodes)}
    out = []
    for i, (q, r) in enumerate(nodes):
        # Three directions reach every edge once from one of its ends.
        for dq, dr in _DIRECTIONS[:3]:
            j = index.get((q + dq, r + dr))
            if j is not None:
                out.append((min(i, j) + 1, max(i, j) + 1))
    out.sort()
    return out


def check(rings, span, rise):
    """The fault of a dome's sizes, as a sentence naming the value; None when it has none."""
    if rings < 1:
        return "--rings %d: a dome needs at least one ring" % rings
    if not span > 0.0 or not math.isfinite(span):
        return "--span %r: the span must be above 0" % span
    if not 0.0 < rise <= span / 2.0:
        return "--rise %r: the rise must be above 0 and at most span/2 (a hemisphere)" % rise
    return None


def check_imperfection(amplitude):
    """The fault of an imperfection amplitude, as a sentence naming the value; None when fine."""
    if not 0.0 <= amplitude < math.inf:
        return "--imperfection %r: the amplitude must be 0 or above, and finite" % amplitude
    return None


def imperfect(xyz, free, amplitude, seed):
    """The co-ordinates with each free node's z moved by amplitude times a standard normal
    draw of random.Random(seed), in node order; the same list when the amplitude is 0."""
    if amplitude == 0.0:
        return xyz
    rng = random.Random(seed)
    out = list(xyz)
    for i in range(free):
        x, y, z = out[i]
        out[i] = (x, y, z + amplitude * rng.gauss(0.0, 1.0))
    return out


def dome(rings, span, rise, load, imperfection=0.0, seed=0):
    """The dome's tables: node co-ordinates, bars (node pairs), restrained nodes, loaded nodes
    ("crown": the crown; "uniform": every free node), monitored nodes (in z) and the default
    arc length; free nodes moved in z by `imperfection` times normal draws of the `seed`."""
    nodes = lattice(rings)
    nn = len(nodes)
    free = range(1, ring_start(rings) + 1)
    # The arc length is the norm of the increment of all the free displacements: a twentieth
    # of the rise, times the square root of the number of free nodes under the uniform load,
    # moves each node about that much.
    dl = rise / 20.0 * (math.sqrt(len(free)) if load == "uniform" else 1.0)
    return {
        "xyz": imperfect(coordinates(rings, span, rise), len(free), imperfection, seed),
        "bars": bars(nodes),
        "outer": list(range(ring_start(rings) + 1, nn + 1)),
        "loaded": [1] if load == "crown" else list(free),
        # The crown, and halfway out the first node of its ring (on the x axis).
        "monitors": [1] + ([ring_start(rings // 2) + 1] if rings >= 2 else []),
        "DLDES": dl,
    }
