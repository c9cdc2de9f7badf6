// Automatic increment sizing of bararc on hand-computed values: the ratio after a converged
// increment, the cut and the set-back after a failed one (and what a set-back leaves as it
// was, in a whole run), and the limits applied maximum first.
#include "path/autinc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bararc/bar_system.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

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
    size_next_increment<BarSystem>({ITE, ITEMX, BETA, BETOK}, {ITDES, {FACMX, FACMN}}, s, state,
                                   start, 4);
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

// A failed increment is set back to the DT, AN and FACTOT of its start, but not the bar's
// current length and area: the next increment's tangent is formed at the start's DT and AN with
// the ALN that the failed increment last computed. The bar lies along x from 0 to L0 = 1 (E = 100,
// A = 1, logarithmic strain), node 2 free along the bar only, under the axial load 10 x 1 at
// once. Increment 1: the tangent at rest is EA / L0 = 100, the predictor DT(2) = 0.1, and the
// one pass ITEMX allows updates the bar to L = 1.1 and fails (its correction is never tested).
// Increment 2 starts again from DT = 0, AN = 0, where the stiffness seen by the load is
// EA r^4 / L0 with r = L0 / L: 100 / 1.1^4 = 68.301 with L = 1.1 kept, 100 with L set back.
// CSTIF is that over the first increment's 100; the load step is cut to 0.1 x 10 = 1 from the
// load factor 0 of the start, and the predictor is DT(2) = 1 / 68.301 = 0.014641.
TEST(AutincRun, FailedIncrementKeepsTheBarLengthItLastComputed) {
  using namespace nlbar::test;
  const TempDir tmp_dir("autinc_set_back");
  const std::string dir = tmp_dir.path();
  write_file(dir + "/in.dat",
             "4 3 100.0 1.0 0.0 0.0\n"
             "0.0 1.0\n"
             "0.0 0.0\n"
             "0.0 1.0 0.0 0.0\n"
             "1 0 1 1\n"
             "0\n"
             "10.0 2 0 1 0 0 0\n"
             "1.0E-6 1 1 0\n"
             "4 100.0 0.001 0\n");
  const RunResult r = run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 1);
  const std::vector<std::string> rep = report_lines(dir + "/out.txt");
  const auto inc2 = std::find(rep.begin(), rep.end(), " INCREMENT NO. =     2");
  ASSERT_NE(inc2, rep.end());
  ASSERT_GE(rep.end() - inc2, 8);
  EXPECT_EQ(*(inc2 + 2), " CURRENT STIFF. FACTOR =     .6830     NO. OF NEG. PIVS. =     0");
  EXPECT_EQ(*(inc2 + 4),
            " TOTAL LD FACTOR =     1.000     INC FACTOR =     1.000     INC LENGTH =     "
            ".1464E-01");
  EXPECT_EQ(*(inc2 + 7), "     .0000        .1464E-01    .0000        .0000    ");
}

}  // namespace
}  // namespace nlbar::arc
