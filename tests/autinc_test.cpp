// Automatic increment sizing of bararc on hand-computed values: the ratio after a converged
// increment, the cut and the set-back after a failed one, and the limits applied maximum
// first.
#include "bararc/autinc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nlbar::arc {
namespace {

struct Sizing {
  int IARC = 0, ITE = 3, ITEMX = 10, ITDES = 2;
  double FACI = 0.5, FACMX = 1e9, FACMN = -1e9, DL = 2.0, DLDES = 0.0, DLMX = 1e9, DLMN = -1e9;
  double BETOK = 0.01, BETA = 0.001, AN = 7.0, AN0 = 3.0, FACTOT = 1.75, FACTOT0 = 1.5;
  Vec DT{1, 2, 3, 4, 5}, DT0{0.5, 1.5, 2.5, 3.5, 4.5};

  void run() {
    StepControls s{.FACI = FACI,
                   .control = control_of(IARC),
                   .ISWCH = 0,
                   .DLDES = DLDES,
                   .DLMX = DLMX,
                   .DLMN = DLMN,
                   .DL = DL};
    IncrementState state{DT, AN, FACTOT};
    const IncrementState start{DT0, AN0, FACTOT0};
    AUTINC({ITE, ITEMX, BETA, BETOK}, {ITDES, {FACMX, FACMN}}, s, state, start, 4);
    FACI = s.FACI;
    DLDES = s.DLDES;
    DT = state.DT;
    AN = state.AN;
    FACTOT = state.FACTOT;
  }
};

TEST(Autinc, ConvergedScalesBySqrtOfDesiredOverNeeded) {
  struct Case {
    int ITE, ITDES;
    double ratio;
  };
  const Case cases[] = {
      {3, 2, 1.0},     // ITE = ITDES + 1
      {9, 2, 0.5},     // ITE - 1 = 4 ITDES
      {3, 8, 2.0},     // ITE - 1 = ITDES / 4
      {1, 2, 1000.0},  // no correction needed
      {5, 0, 0.0},     // ITDES = 0
      {4, 6, std::sqrt(2.0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ITE);
    Sizing load;
    load.ITE = k.ITE;
    load.ITDES = k.ITDES;
    load.run();
    EXPECT_EQ(load.FACI, 0.5 * k.ratio);
    EXPECT_EQ(load.DLDES, 0.0);
    // A converged increment keeps its state.
    EXPECT_EQ(load.FACTOT, 1.75);
    EXPECT_EQ(load.AN, 7.0);
    EXPECT_EQ(load.DT[0], 1.0);

    Sizing arc = load;
    arc.FACI = 0.5;
    arc.IARC = 1;
    arc.ITE = k.ITE;
    arc.run();
    EXPECT_EQ(arc.DLDES, 2.0 * k.ratio);
    EXPECT_EQ(arc.FACI, 0.5);
  }
}

TEST(Autinc, FailedSetsBackAndCutsByBetaOverBetok) {
  struct Case {
    double BETA, ratio;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0.2, 0.1},    // 20 x BETOK: the cut is at most 0.1
      {0.1, 0.1},    // 10 x BETOK
      {0.04, 0.25},  // between 2 and 10 x BETOK: BETOK / BETA
      {0.02, 0.5},   // 2 x BETOK
      {0.005, 0.5},  // a test that passed only in pass ITEMX
      {0.0, 0.5},    // ... with no out-of-balance force at all
      {nan, 0.1},    // a factor that is not a number: the hardest cut
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.BETA);
    Sizing load;
    load.ITE = load.ITEMX;
    load.BETA = k.BETA;
    load.run();
    EXPECT_EQ(load.DT, (Vec{0.5, 1.5, 2.5, 3.5, 5}));  // entries beyond NV untouched
    EXPECT_EQ(load.AN, 3.0);
    EXPECT_EQ(load.FACTOT, 1.5);
    // The next step is RATIO times the step the failed increment had reached.
    EXPECT_EQ(load.FACI, 0.25 * k.ratio);

    Sizing arc;
    arc.IARC = 1;
    arc.ITE = arc.ITEMX;
    arc.BETA = k.BETA;
    arc.run();
    EXPECT_EQ(arc.DLDES, 2.0 * k.ratio);
    EXPECT_EQ(arc.FACTOT, 1.5);
    EXPECT_EQ(arc.FACI, 0.25);
  }
}

TEST(Autinc, LimitsActOnSignedValuesMaximumFirst) {
  Sizing big;  // 1000 x 0.5 held at the maximum
  big.ITE = 1;
  big.FACMX = 2.0;
  big.FACMN = 0.1;
  big.run();
  EXPECT_EQ(big.FACI, 2.0);

  Sizing negative;  // a negative step is raised to a positive minimum
  negative.FACI = -0.5;
  negative.FACMX = 2.0;
  negative.FACMN = 0.1;
  negative.run();
  EXPECT_EQ(negative.FACI, 0.1);

  Sizing crossed;  // maximum below minimum: the minimum wins
  crossed.FACMX = 0.2;
  crossed.FACMN = 0.3;
  crossed.run();
  EXPECT_EQ(crossed.FACI, 0.3);

  Sizing arc;
  arc.IARC = 1;
  arc.ITE = 1;
  arc.DLMX = 0.2;
  arc.DLMN = 0.3;
  arc.run();
  EXPECT_EQ(arc.DLDES, 0.3);
  arc.ITE = 9;
  arc.ITDES = 0;
  arc.DLMX = 5.0;
  arc.DLMN = 0.05;
  arc.run();
  EXPECT_EQ(arc.DLDES, 0.05);
}

}  // namespace
}  // namespace nlbar::arc
