// The step rules of load control and cylindrical arc-length control, and the switch between
// them.
#include "path/control.h"

namespace nlbar::arc {

namespace {

// The largest and the smallest arc length, as multiples of the length they are sized from:
// room to grow where the path is smooth and to shrink near a limit point.
constexpr double kMaxLengthRatio = 5.0;
constexpr double kMinLengthRatio = 0.01;
// The first arc-length increment sizes its smallest length with the 4-byte 0.01
// (0.009999999776482582), the other rules with the 8-byte one. DLMN is printed AT END OF RUN
// and written to RESOUT, and a continuation starts from it: this constant is part of the state
// a restart carries on, not a rounding detail.
constexpr double kMinLengthRatio1st = static_cast<double>(0.01f);

}  // namespace

void predict_load_step(StepControls& s) {
  s.DL = s.FACI * s.DL;
}

void predict_arc_length(StepControls& s, int NNEG, Report& IW) {
  if (s.DLDES == 0.0) {
    s.DLDES = s.FACI * s.DL;
    s.DLMX = s.DLDES * kMaxLengthRatio;
    s.DLMN = s.DLDES * kMinLengthRatio1st;
  }
  // Past a limit point the tangent has one negative pivot and the load must fall for the
  // path to go on: the sign of the load increment follows the sign of the tangent's
  // determinant, the parity of its negative pivots (past a second limit point the load rises
  // again).
  double SGN = 1.0;
  const bool negative_determinant = determinant_negative(NNEG);
  if (negative_determinant) SGN = -1.0;
  if (negative_determinant) IW.write(R"(/ 1X "SWITCHING SIGN OF LOAD INCREMENT")"_layout);
  s.FACI = (s.DLDES / s.DL) * SGN;
  s.DL = s.DLDES;
}

void size_load_step(StepControls& s, double RATIO, const LoadStepLimits& limits) {
  s.FACI = s.FACI * RATIO;
  if (s.FACI > limits.FACMX) s.FACI = limits.FACMX;
  if (s.FACI < limits.FACMN) s.FACI = limits.FACMN;
}

void size_arc_length(StepControls& s, double RATIO) {
  s.DLDES = s.DL * RATIO;
  if (s.DLDES > s.DLMX) s.DLDES = s.DLMX;
  if (s.DLDES < s.DLMN) s.DLDES = s.DLMN;
}

void switch_to_arc_length(StepControls& s, double CSTIF, double CSTIFS, Report& IW) {
  s.control = Control::arc_length;
  s.DLDES = s.DL;
  s.DLMX = kMaxLengthRatio * s.DL;
  s.DLMN = kMinLengthRatio * s.DL;
  IW.write(
      R"(/ 1X "SWITCHED TO ARC-L BECAUSE CSTIF = " G13.4 / 3X " LESS THAN CSTIFS = " G13.4)"_layout,
      CSTIF, CSTIFS);
  s.ISWCH = 0;
}

}  // namespace nlbar::arc
