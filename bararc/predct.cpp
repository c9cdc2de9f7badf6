// The increment predictor of the path-following program.
#include "bararc/predct.h"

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

void PREDCT(int IAUTO, int& IARC, int NNEG, double& FACI, double& FACTOT, double& DL, double& DLDES,
            Vec& DT, const Vec& DT0, const Vec& DPT, int& ISWCH, double CSTIF, double CSTIFS,
            int NV, Report& IW, double& DLMX, double& DLMN) {
  if (IAUTO != 0) {
    // Once the structure has softened to CSTIFS of its initial stiffness, load control would
    // soon meet a limit point: go on under arc-length control, starting with a length that
    // equals the tangent displacements for the whole load vector.
    if (ISWCH == 1 && IARC == 0 && CSTIF < CSTIFS) {
      IARC = 1;
      DLDES = DL;
      DLMX = kMaxLengthRatio * DL;
      DLMN = kMinLengthRatio * DL;
      IW.write(
          R"(/ 1X "SWITCHED TO ARC-L BECAUSE CSTIF = " G13.4 / 3X " LESS THAN CSTIFS = " G13.4)",
          {CSTIF, CSTIFS});
      ISWCH = 0;
    }
    if (IARC == 0) {
      DL = FACI * DL;
    } else if (IARC == 1) {
      if (DLDES == 0.0) {
        DLDES = FACI * DL;
        DLMX = DLDES * kMaxLengthRatio;
        DLMN = DLDES * kMinLengthRatio1st;
      }
      // Past a limit point the tangent has one negative pivot and the load must fall for the
      // path to go on: the sign of the load increment follows the pivot count.
      double SGN = 1.0;
      if (NNEG == 1) SGN = -1.0;
      if (NNEG == 1) IW.write(R"(/ 1X "SWITCHING SIGN OF LOAD INCREMENT")");
      FACI = (DLDES / DL) * SGN;
      DL = DLDES;
    }
  }

  FACTOT = FACTOT + FACI;
  IW.write(R"(/ 1X "TOTAL LD FACTOR = " G13.4 " INC FACTOR = " G13.4 " INC LENGTH = " G13.4)",
           {FACTOT, FACI, DL});
  // Restrained variables are included: their DPT entries are their QFI values.
  for (int i = 0; i < NV; ++i) DT[i] = DT0[i] + FACI * DPT[i];
  IW.write(R"(/ 1X "TOTAL DISPS. AFTER TANG. SOLN ARE " / 1X 7G13.4)", {first(DT, NV)});
}

}  // namespace nlbar::arc
