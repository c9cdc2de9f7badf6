// The cylindrical arc-length constraint: the change of the total load factor that keeps the
// displacement increment of the current increment at the prescribed length, and the quadratic
// solver it relies on.
#pragma once

#include "common/types/types.h"

namespace nlbar::arc {

// What a quadratic has: two real roots, one (the linear case), or none.
enum class Root { two, linear, none };

// a1 x^2 + a2 x + a3 = 0.
struct Quadratic {
  double a1;
  double a2;
  double a3;
};

// Root::two: ROOT1 <= ROOT2 when a1 > 0; Root::linear (a1 = 0): the root in ROOT1;
// Root::none: ROOT1 and ROOT2 unset (zero). XLIN = -a3 / a2 whenever a2 is not 0.
struct Roots {
  Root kind = Root::two;
  double ROOT1 = 0.0;
  double ROOT2 = 0.0;
  double XLIN = 0.0;
};

// QSOLV. Stops "QSOLV 1" when a1 = a2 = 0.
Roots quadratic_roots(const Quadratic& q);

// An iterative correction RHS to be applied under the constraint: the tangent solution DPT for
// the load factor 1, the displacements DT0 at the increment's start, the boundary codes and
// the squared length DLSQ of the increment.
struct ArcStep {
  CValues DPT;
  CValues RHS;
  CValues DT0;
  Codes IBC;
  double DLSQ;
};

// ARCLEN. Applies the correction together with the load-factor change DFAC along DPT, chosen so
// that DT - DT0 has length sqrt(DLSQ) over the variables not restrained to zero. Changes FACTOT and
// DT (one entry per variable) unless the constraint has no real root (Root::none).
Root arc_length_step(const ArcStep& a, Values DT, double& FACTOT);

}  // namespace nlbar::arc
