// The iteration loop of one increment of the path-following program: evaluation of the bar,
// out-of-balance forces and convergence factor in every pass, and the iterative correction by
// full or modified Newton-Raphson, applied by the path control in force: under the arc-length
// constraint or, under load control, after an optional acceleration and followed by an optional
// line search.
#pragma once

#include "bararc/pass.h"
#include "common/trace.h"

namespace nlbar::arc {

// Iterates from the predicted state in p.DT to equilibrium at the load factor p.FACTOT (changed
// only under arc-length control). Leaves ITE and BETA in p.sh.itctl and the reactions in REAC.
// Stops "ITER 100" on failure with fixed increments (IAUTO = 0), returns with ITE = ITEMX with
// automatic increments; stops "ITER 30" when the arc-length constraint has no real root. Every
// pass that ends (converged, corrected, or with a failed line search) writes its row of the
// trace.
void ITER(Pass& p, Vec& REAC, Trace& TR);

}  // namespace nlbar::arc
