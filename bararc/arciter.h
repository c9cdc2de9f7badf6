// The iteration loop of one increment of the path-following program: evaluation of the bar,
// out-of-balance forces and convergence factor in every pass, and the iterative correction by
// full or modified Newton-Raphson, applied under the arc-length constraint or, under load
// control, after an optional acceleration and followed by an optional line search.
#pragma once

#include "bararc/records.h"
#include "common/report.h"
#include "common/trace.h"
#include "common/types.h"

namespace nlbar::arc {

// Iterates from the predicted state in DT to equilibrium at the load factor FACTOT (changed
// only under arc-length control, IARC = 1). Leaves ITE and BETA in sh.itctl. Stops "ITER 100"
// on failure with fixed increments (IAUTO = 0), returns with ITE = ITEMX with automatic
// increments; stops "ITER 30" when the arc-length constraint has no real root. Every pass
// that ends (converged, corrected, or with a failed line search) writes its row of the trace.
void ITER(Vec& DT, double& AN, double BETOK, const Vec& QFI, const IVec& IBC, int IWRIT, Report& IW,
          Mat5& K, Vec& PIV, int ITERTY, int NV, Vec& RHS, Vec& FI, Vec& REAC, const Vec& DT0,
          Vec& DPT, double& FACTOT, double DL, int IARC, Shared& sh, Trace& TR);

}  // namespace nlbar::arc
