// The increment predictor of the path-following program: the one-time switch from load
// control to arc-length control, the load-factor increment (given, or chosen by the path
// control: from the desired arc length with its sign from the negative-pivot count) and the
// predicted displacements.
#pragma once

#include "bararc/path.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar::arc {

// The settings the predictor reads: automatic increments (IAUTO not 0), the stiffness
// parameter below which it switches, the number of variables.
struct PredictorSettings {
  int IAUTO;
  double CSTIFS;
  int NV;
};

// t: the tangent solution of the increment, s.DL its norm over the free variables on entry.
// On return state.DT = DT0 + FACI x DPT, state.FACTOT is advanced by FACI and s.DL is the
// length of the increment (left as the norm with fixed increments, IAUTO = 0).
void PREDCT(const PredictorSettings& set, const TangentStep& t, StepControls& s,
            IncrementState& state, const Vec& DT0, Report& IW);

}  // namespace nlbar::arc
