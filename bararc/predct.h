// The increment predictor of the path-following program: the one-time switch from load
// control to arc-length control, the load-factor increment (given, or chosen by the path
// control: from the desired arc length with its sign from the negative-pivot count) and the
// predicted displacements.
#pragma once

#include "bararc/control.h"
#include "bararc/linear_system.h"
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

// PREDCT, for the structure S. t: the tangent solution of the increment, s.DL its norm over the
// free variables on entry. On return state.DT = DT0 + FACI x DPT, state.FACTOT is advanced by FACI
// and s.DL is the length of the increment (left as the norm with fixed increments, IAUTO = 0).
template <LinearSystem S>
void predict_increment(const PredictorSettings& set, const TangentStep& t, StepControls& s,
                       IncrementStateOf<typename S::Vector>& state, CValues DT0, Report& IW) {
  if (set.IAUTO != 0) {
    // Once the structure has softened to CSTIFS of its initial stiffness, load control would
    // soon meet a limit point: go on under arc-length control, starting with a length that
    // equals the tangent displacements for the whole load vector.
    if (s.ISWCH == 1 && s.control == Control::load && t.CSTIF < set.CSTIFS)
      switch_to_arc_length(s, t.CSTIF, set.CSTIFS, IW);
    path_control<S>(s.control).predict(s, t.NNEG, IW);
  }

  state.FACTOT = state.FACTOT + s.FACI;
  IW.write(R"(/ 1X "TOTAL LD FACTOR = " G13.4 " INC FACTOR = " G13.4 " INC LENGTH = " G13.4)",
           {state.FACTOT, s.FACI, s.DL});
  // Restrained variables are included: their DPT entries are their QFI values.
  for (int i = 0; i < set.NV; ++i) state.DT[i] = DT0[i] + s.FACI * t.DPT[i];
  IW.write(R"(/ 1X "TOTAL DISPS. AFTER TANG. SOLN ARE " / 1X 7G13.4)", {first(state.DT, set.NV)});
}

}  // namespace nlbar::arc
