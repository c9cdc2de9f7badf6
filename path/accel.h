// Acceleration of modified Newton-Raphson: the correction of a pass is combined with the
// previous pass's correction by two scalars found from the change of the residual, a cheap
// secant update of the fixed tangent.
#pragma once

#include <optional>

#include "common/structure/bar_model.h"
#include "common/types/types.h"
#include "path/pass.h"
#include "path/records.h"

namespace nlbar::arc {

// What the acceleration of pass ITE reads: this pass's residual with reversed sign RSTART, the
// boundary codes (free variables only take part) and the step length ETA of the last accepted
// line search.
struct AccelInput {
  CValues RSTART;
  Codes IBC;
  double ETA;
  int ITE;
};

// The acceleration's memory of the previous pass (free variables only) and its cut-outs.
struct AccelMemory {
  Values DOLD;
  Values ROLD;
  double R1C;
  double R2C;
};

// ACCEL. RHS: the correction of pass ITE (one entry per variable), accelerated in place at free
// variables when the two scalars pass the cut-outs R1C and R2C. Stores DOLD and ROLD (free
// variables only) for the next pass; pass 1 only stores. Returns the two scalars when they were
// applied.
std::optional<AccelFactors> accelerate(Values RHS, const AccelInput& in, const AccelMemory& m,
                                       Writes w);

}  // namespace nlbar::arc
