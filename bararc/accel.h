// Acceleration of modified Newton-Raphson: the correction of a pass is combined with the
// previous pass's correction by two scalars found from the change of the residual, a cheap
// secant update of the fixed tangent.
#pragma once

#include <optional>

#include "common/report.h"
#include "common/types.h"

namespace nlbar::arc {

// RHS: the correction of pass ITE, accelerated in place at free variables when the two
// scalars pass the cut-outs R1C and R2C. RSTART: this pass's residual with reversed sign.
// Stores DOLD and ROLD (free variables only) for the next pass; pass 1 only stores.
// Returns the two scalars A and B when they were applied (for the run trace).
struct AccelFactors {
  double A;
  double B;
};
std::optional<AccelFactors> ACCEL(Vec& RHS, const Vec& RSTART, Vec& ROLD, const IVec& IBC, int NV,
                                  Vec& DOLD, double ETA, double R1C, double R2C, int ITE, int IWRIT,
                                  Report& IW);

}  // namespace nlbar::arc
