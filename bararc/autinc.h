// Automatic increment sizing of the path-following program: the next load-factor increment
// (load control) or desired arc length (arc-length control) from the work the last increment
// took, and the set-back of an increment that failed to converge.
#pragma once

#include "bararc/path.h"
#include "common/types.h"

namespace nlbar::arc {

// What the iterations of the increment left: the pass at which they stopped (ITEMX after a
// failure), the pass limit, and the last convergence factor with its tolerance.
struct IterationOutcome {
  int ITE;
  int ITEMX;
  double BETA;
  double BETOK;
};

// The sizing's own settings: the desired passes per increment and the load-step limits.
struct SizingSettings {
  int ITDES;
  LoadStepLimits limits;
};

// ITE >= ITEMX is a failed increment: state goes back to start (DT, AN and FACTOT; see
// IncrementState for what is not set back) and the step is cut by 0.5 to 0.1 after how far
// BETA stayed above BETOK. Otherwise the step is scaled by sqrt(ITDES / (ITE - 1)), or by 1000
// when the predictor needed no correction. The path control in s sizes the next increment,
// within the maximum, then the minimum (the minimum wins when larger).
void AUTINC(const IterationOutcome& out, const SizingSettings& set, StepControls& s,
            IncrementState& state, const IncrementState& start, int NV);

}  // namespace nlbar::arc
