// Automatic increment sizing of the path-following program: the next load-factor increment
// (load control) or desired arc length (arc-length control) from the work the last increment
// took, and the set-back of an increment that failed to converge.
#pragma once

#include <cmath>

#include "common/types/types.h"
#include "path/control.h"
#include "path/linear_system.h"
#include "path/path.h"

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

// The cut of the step after a failed increment lies between these two factors.
inline constexpr double kMildestCut = 0.5;
inline constexpr double kHardestCut = 0.1;
// The growth after an increment whose predictor needed no correction: large enough that the
// maximum increment is what limits the next one.
inline constexpr double kGrowthWithoutCorrection = 1000.0;

// AUTINC, for the structure S. ITE >= ITEMX is a failed increment: state goes back to start (DT, AN
// and FACTOT; see IncrementState for what is not set back) and the step is cut by 0.5 to 0.1 after
// how far BETA stayed above BETOK. Otherwise the step is scaled by sqrt(ITDES / (ITE - 1)), or by
// 1000 when the predictor needed no correction. The path control in s sizes the next increment,
// within the maximum, then the minimum (the minimum wins when larger).
template <LinearSystem S>
void size_next_increment(const IterationOutcome& out, const SizingSettings& set, StepControls& s,
                         IncrementStateOf<typename S::Vector, typename S::Forces>& state,
                         const IncrementStateOf<typename S::Vector, typename S::Forces>& start,
                         int NV) {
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
  path_control<S>(s.control).size_next(s, RATIO, set.limits);
}

}  // namespace nlbar::arc
