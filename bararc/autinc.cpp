// Automatic increment sizing of the path-following program.
#include "bararc/autinc.h"

#include <cmath>

#include "bararc/control.h"

namespace nlbar::arc {

namespace {

// The cut of the step after a failed increment lies between these two factors.
constexpr double kMildestCut = 0.5;
constexpr double kHardestCut = 0.1;
// The growth after an increment whose predictor needed no correction: large enough that the
// maximum increment is what limits the next one.
constexpr double kGrowthWithoutCorrection = 1000.0;

}  // namespace

void AUTINC(const IterationOutcome& out, const SizingSettings& set, StepControls& s,
            IncrementState& state, const IncrementState& start, int NV) {
  const double BETA = out.BETA;
  double RATIO = 0.0;
  if (out.ITE >= out.ITEMX) {
    // The further the last convergence factor stayed above the tolerance, the harder the cut.
    // A factor of zero (a test passed only in the last pass) is as close as it gets: the
    // mildest cut. A factor that is not a number says nothing about the distance: the
    // hardest cut.
    if (BETA == 0.0) {
      RATIO = kMildestCut;
    } else if (std::isnan(BETA)) {
      RATIO = kHardestCut;
    } else {
      RATIO = out.BETOK / BETA;
      if (RATIO > kMildestCut) RATIO = kMildestCut;
      if (RATIO < kHardestCut) RATIO = kHardestCut;
    }
    // The load step the failed increment had reached, the arc-length adjustment included.
    s.FACI = state.FACTOT - start.FACTOT;
    state.set_back_to(start, NV);
  } else {
    RATIO = kGrowthWithoutCorrection;
    // ITE - 1 corrections were needed; aim at ITDES of them next time.
    if (out.ITE > 1)
      RATIO = std::sqrt(static_cast<double>(set.ITDES) / static_cast<double>(out.ITE - 1));
  }
  path_control(s.control).size_next(s, RATIO, set.limits);
}

}  // namespace nlbar::arc
