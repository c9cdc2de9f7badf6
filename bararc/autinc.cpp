// Automatic increment sizing of the path-following program.
#include "bararc/autinc.h"

#include <cmath>

namespace nlbar::arc {

namespace {

// The cut of the step after a failed increment lies between these two factors.
constexpr double kMildestCut = 0.5;
constexpr double kHardestCut = 0.1;
// The growth after an increment whose predictor needed no correction: large enough that the
// maximum increment is what limits the next one.
constexpr double kGrowthWithoutCorrection = 1000.0;

}  // namespace

void AUTINC(int IARC, int ITE, int ITEMX, double& FACI, double FACMX, double FACMN, double DL,
            double& DLDES, double DLMX, double DLMN, double BETOK, double BETA, Vec& DT,
            const Vec& DT0, double& AN, double AN0, int NV, int ITDES, double& FACTOT,
            double FACTOT0) {
  double RATIO = 0.0;
  if (ITE >= ITEMX) {
    // The further the last convergence factor stayed above the tolerance, the harder the cut.
    // A factor of zero (a test passed only in the last pass) is as close as it gets: the
    // mildest cut. A factor that is not a number says nothing about the distance: the
    // hardest cut.
    if (BETA == 0.0) {
      RATIO = kMildestCut;
    } else if (std::isnan(BETA)) {
      RATIO = kHardestCut;
    } else {
      RATIO = BETOK / BETA;
      if (RATIO > kMildestCut) RATIO = kMildestCut;
      if (RATIO < kHardestCut) RATIO = kHardestCut;
    }
    for (int i = 0; i < NV; ++i) DT[i] = DT0[i];
    AN = AN0;
    // The load step the failed increment had reached, the arc-length adjustment included.
    FACI = FACTOT - FACTOT0;
    FACTOT = FACTOT0;
  } else {
    RATIO = kGrowthWithoutCorrection;
    // ITE - 1 corrections were needed; aim at ITDES of them next time.
    if (ITE > 1) RATIO = std::sqrt(static_cast<double>(ITDES) / static_cast<double>(ITE - 1));
  }

  if (IARC == 0) {
    FACI = FACI * RATIO;
    if (FACI > FACMX) FACI = FACMX;
    if (FACI < FACMN) FACI = FACMN;
  } else if (IARC == 1) {
    DLDES = DL * RATIO;
    if (DLDES > DLMX) DLDES = DLMX;
    if (DLDES < DLMN) DLDES = DLMN;
  }
}

}  // namespace nlbar::arc
