// The increment predictor of the path-following program.
#include "bararc/predct.h"

#include "bararc/control.h"

namespace nlbar::arc {

void PREDCT(const PredictorSettings& set, const TangentStep& t, StepControls& s,
            IncrementState& state, const Vec& DT0, Report& IW) {
  if (set.IAUTO != 0) {
    // Once the structure has softened to CSTIFS of its initial stiffness, load control would
    // soon meet a limit point: go on under arc-length control, starting with a length that
    // equals the tangent displacements for the whole load vector.
    if (s.ISWCH == 1 && s.control == Control::load && t.CSTIF < set.CSTIFS)
      switch_to_arc_length(s, t.CSTIF, set.CSTIFS, IW);
    path_control(s.control).predict(s, t.NNEG, IW);
  }

  state.FACTOT = state.FACTOT + s.FACI;
  IW.write(R"(/ 1X "TOTAL LD FACTOR = " G13.4 " INC FACTOR = " G13.4 " INC LENGTH = " G13.4)",
           {state.FACTOT, s.FACI, s.DL});
  // Restrained variables are included: their DPT entries are their QFI values.
  for (int i = 0; i < set.NV; ++i) state.DT[i] = DT0[i] + s.FACI * t.DPT[i];
  IW.write(R"(/ 1X "TOTAL DISPS. AFTER TANG. SOLN ARE " / 1X 7G13.4)", {first(state.DT, set.NV)});
}

}  // namespace nlbar::arc
