// The cylindrical arc-length constraint: the change of the total load factor that keeps the
// displacement increment of the current increment at the prescribed length, and the quadratic
// solver it relies on.
#pragma once

#include "common/types.h"

namespace nlbar::arc {

// Roots of a1 x^2 + a2 x + a3 = 0. IQUAD = 0: two real roots, ROOT1 <= ROOT2 when a1 > 0;
// IQUAD = 1: the linear case (a1 = 0), its root in ROOT1; IQUAD = 2: no real root (ROOT1 and
// ROOT2 unset). XLIN = -a3 / a2 whenever a2 is not 0. Stops "QSOLV 1" when a1 = a2 = 0.
void QSOLV(double a1, double a2, double a3, double& ROOT1, double& ROOT2, double& XLIN, int& IQUAD);

// Applies the iterative correction RHS together with the load-factor change DFAC along the
// tangent solution DPT, chosen so that DT - DT0 has length sqrt(DLSQ) over the variables not
// restrained to zero. Changes FACTOT and DT unless IQUAD = 2 (no real root).
void ARCLEN(const Vec& DPT, const Vec& RHS, Vec& DT, const Vec& DT0, const IVec& IBC, int NV,
            double DLSQ, double& FACTOT, int& IQUAD);

}  // namespace nlbar::arc
