// The iteration loop of the path-following program on structures that are linear in the
// displacements: a bar with no stiffness and no force, so only springs to ground act. With
// one free variable (4, spring 2, load 1) equilibrium at load factor F is DT(4) = F / 2, one
// full Newton-Raphson correction reaches it exactly, and every factor below follows by hand.
#include "path/arciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "bararc/bar_system.h"
#include "common/stop/stop.h"
#include "tests/support/run.h"
#include "tests/support/springs.h"

namespace nlbar::arc {
namespace {

using Lines = std::vector<std::string>;
using test::split_lines;

const std::string kFailed = " FAILED TO CONVERGE OR L.S. TROUBLE ****";

// Copies the tangent and pivots of a system back to the fixture's, also when the run stops.
struct CopyBack {
  BarSystem& sys;
  Mat5& K;
  Vec& PIV;
  ~CopyBack() {
    K = sys.K();
    PIV = sys.PIV();
  }
};

struct Fixture {
  Shared sh;
  // The residual of the pass with its sign reversed, and the acceleration's memories.
  Vec RSTART{}, DOLD{}, ROLD{};
  Trace off;  // no trace asked for
  Vec DT{};
  double AN = 0.0;
  double BETOK = 0.001;
  Vec QFI{0, 0, 0, 1, 0};
  IVec IBC{1, 1, 1, 0, 0};
  int IWRIT = 0;
  Mat5 K;
  Vec PIV{7, 7, 7, 7, 7};  // marks "not factorised"
  int ITERTY = 1;
  Vec RHS{};
  Vec FI{};
  Vec REAC{};
  Vec DT0{};
  Vec DPT{0, 0, 0, 0.5, 0};
  double FACTOT = 1.0;
  double DL = 0.0;
  int IARC = 0;
  std::ostringstream os;
  Report IW{os};

  Fixture() {
    test::springs_only(sh, {{4, 2.0}});
    sh.itctl.ITEMX = 5;
    sh.itctl.ITE = -9;
  }
  // The factorised tangent of modified Newton-Raphson: restrained variables unit pivots.
  void factorised_tangent() {
    K = Mat5{};
    for (int i = 0; i < 4; ++i) K(i, i) = IBC[i] == 0 ? 2.0 : 1.0;
    for (int i = 0; i < 4; ++i) PIV[i] = K(i, i);
  }
  void run() {
    BarSystem sys(sh.bardat, sh.barsta, IBC, 4, {IWRIT, IW});
    sys.K() = K;
    sys.PIV() = PIV;
    const CopyBack back{sys, K, PIV};
    Vec Q{}, W{};
    Pass<BarSystem> p{.sys = sys,
                      .ctl = {BETOK, newton_of(ITERTY), control_of(IARC)},
                      .sh = records_of(sh),
                      .DT = DT,
                      .AN = AN,
                      .FACTOT = FACTOT,
                      .QFI = QFI,
                      .DT0 = DT0,
                      .DPT = DPT,
                      .RHS = RHS,
                      .FI = FI,
                      .Q = Q,
                      .RSTART = RSTART,
                      .DOLD = DOLD,
                      .ROLD = ROLD,
                      .W = W,
                      .DLSQ = DL * DL};
    iterate_increment(p, REAC, off);
  }
  Lines lines() const { return split_lines(os.str()); }
};

template <class F>
void expect_stop(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no stop, expected " << message;
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, message);
    EXPECT_EQ(s.code, kExitAnalysis);
  }
}

TEST(ArcIter, PredictorInEquilibriumReturnsWithoutASolve) {
  Fixture f;
  f.DT = {0, 0, 0, 0.5, 0};
  f.run();
  EXPECT_EQ(f.sh.itctl.ITE, 1);
  EXPECT_EQ(f.sh.itctl.BETA, 0.0);
  EXPECT_EQ(f.DT, (Vec{0, 0, 0, 0.5, 0}));
  EXPECT_EQ(f.FI[3], 1.0);
  // The spring's force is the reaction at its variable, even a free one.
  EXPECT_EQ(f.REAC, (Vec{0, 0, 0, -1.0, 0}));
  // Assembled for the next pass, but neither constrained nor factorised.
  EXPECT_EQ(f.K(0, 0), 0.0);
  EXPECT_EQ(f.K(3, 3), 2.0);
  EXPECT_EQ(f.PIV, (Vec{7, 7, 7, 7, 7}));
  EXPECT_EQ(f.lines(), (Lines{"", " ITERN. NO. =     0 CONV. FAC. =    .00000    "}));
}

TEST(ArcIter, LastCorrectionIsNeverTested) {
  // From DT = 0: BETA = 1 in pass 1, the correction 0.5 reaches equilibrium, which only a
  // second pass can see.
  const std::string pass1 = " ITERN. NO. =     0 CONV. FAC. =    1.0000    ";
  const std::string pass2 = " ITERN. NO. =     1 CONV. FAC. =    .00000    ";
  {
    Fixture f;
    f.sh.itctl.ITEMX = 1;
    f.sh.itctl.IAUTO = 1;
    f.run();
    EXPECT_EQ(f.sh.itctl.ITE, 1);
    EXPECT_EQ(f.sh.itctl.BETA, 1.0);
    EXPECT_EQ(f.DT, (Vec{0, 0, 0, 0.5, 0}));
    EXPECT_EQ(f.RSTART, (Vec{0, 0, 0, -1.0, 0}));
    EXPECT_EQ(f.lines(), (Lines{"", pass1, "", kFailed}));
  }
  {
    Fixture f;
    f.sh.itctl.ITEMX = 1;
    f.sh.itctl.IAUTO = 0;
    expect_stop([&] { f.run(); }, "ITER 100");
    EXPECT_EQ(f.lines(), (Lines{"", pass1, "", kFailed}));
  }
  {
    // Converged in the last pass allowed: a normal return with ITE = ITEMX.
    Fixture f;
    f.sh.itctl.ITEMX = 2;
    f.run();
    EXPECT_EQ(f.sh.itctl.ITE, 2);
    EXPECT_EQ(f.RSTART, (Vec{}));
    EXPECT_EQ(f.lines(), (Lines{"", pass1, "", pass2}));
  }
}

TEST(ArcIter, NoPassesAllowedFailsAtOnce) {
  for (int ITEMX : {0, -3}) {
    SCOPED_TRACE(ITEMX);
    Fixture f;
    f.sh.itctl.ITEMX = ITEMX;
    f.sh.itctl.IAUTO = 1;
    f.run();
    EXPECT_EQ(f.sh.itctl.ITE, ITEMX);
    EXPECT_EQ(f.DT, Vec{});
    EXPECT_EQ(f.lines(), (Lines{"", kFailed}));

    Fixture g;
    g.sh.itctl.ITEMX = ITEMX;
    expect_stop([&] { g.run(); }, "ITER 100");
  }
}

TEST(ArcIter, ToleranceThatCannotBeMet) {
  {
    // Equilibrium from the start, BETA = 0 in every pass, but 0 <= -1 never holds.
    Fixture f;
    f.DT = {0, 0, 0, 0.5, 0};
    f.BETOK = -1.0;
    f.sh.itctl.ITEMX = 3;
    f.sh.itctl.IAUTO = 1;
    f.run();
    EXPECT_EQ(f.sh.itctl.ITE, 3);
    EXPECT_EQ(f.lines(), (Lines{"", " ITERN. NO. =     0 CONV. FAC. =    .00000    ", "",
                                " ITERN. NO. =     1 CONV. FAC. =    .00000    ", "",
                                " ITERN. NO. =     2 CONV. FAC. =    .00000    ", "", kFailed}));
  }
  {
    // A factor that is not a number is not converged, whatever the tolerance.
    Fixture f;
    f.FACTOT = std::numeric_limits<double>::quiet_NaN();
    f.BETOK = std::numeric_limits<double>::infinity();
    f.sh.itctl.ITEMX = 1;
    f.sh.itctl.IAUTO = 1;
    f.run();
    EXPECT_TRUE(std::isnan(f.sh.itctl.BETA));
    EXPECT_EQ(f.lines().back(), kFailed);
  }
}

TEST(ArcIter, ConvergenceFactorDenominator) {
  struct Case {
    const char* what;
    double factot, dt4;
    int ibc3;
    double beta;
  };
  const double tiny = 1.0 / 2048.0;
  const Case cases[] = {
      // Residual -1 - 2 x (-0.25) = -0.5 over the load norm |-1| x 1.
      {"negative load factor", -1.0, -0.25, 1, 0.5},
      // Residual 1 - 0.5 over the reaction norm |-(0.25 x 2)| instead of the load norm 1.
      {"prescribed variable: reaction norm", 1.0, 0.25, -1, 1.0},
      {"load norm below the floor", tiny, 0.0, 1, tiny / 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.FACTOT = c.factot;
    f.DT = {0, 0, 0, c.dt4, 0};
    f.IBC[2] = c.ibc3;
    f.sh.itctl.ITEMX = 1;
    f.sh.itctl.IAUTO = 1;
    f.run();
    EXPECT_EQ(f.sh.itctl.BETA, c.beta);
  }
}

// Arc-length control from the predictor DT(4) = 0.125 at load factor 0.5 with DL = 0.75: the
// residual 0.25 gives the correction 0.125 and DPT(4) = 0.5, so the constraint reads
// 0.25 DFAC^2 + 0.25 DFAC - 0.5 = 0, roots -2 and 1; the root 1 continues the predictor's
// direction. FACTOT = 1.5, DT(4) = 0.5 + 0.125 + 0.125 = 0.75: equilibrium, seen in pass 2.
TEST(ArcIter, ArcLengthKeepsTheIncrementLength) {
  struct Case {
    int ITERTY;
    Vec dpt_in, dpt_out;
  };
  // Full Newton-Raphson rebuilds DPT from QFI in every pass, also in the converged one;
  // modified Newton-Raphson keeps the driver's.
  const Case cases[] = {{1, {9, 9, 9, 9, 0}, {0, 0, 0, 1, 0}},
                        {2, {0, 0, 0, 0.5, 0}, {0, 0, 0, 0.5, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ITERTY);
    Fixture f;
    f.ITERTY = c.ITERTY;
    if (c.ITERTY != 1) f.factorised_tangent();
    f.IARC = 1;
    f.DL = 0.75;
    f.FACTOT = 0.5;
    f.DT = {0, 0, 0, 0.125, 0};
    f.DPT = c.dpt_in;
    f.sh.lsdata.ILSMX = 3;  // no line search under arc-length control
    f.run();
    EXPECT_EQ(f.sh.itctl.ITE, 2);
    EXPECT_EQ(f.FACTOT, 1.5);
    EXPECT_EQ(f.DT, (Vec{0, 0, 0, 0.75, 0}));
    EXPECT_EQ(f.DPT, c.dpt_out);
    EXPECT_EQ(f.lines(), (Lines{"", " ITERN. NO. =     0 CONV. FAC. =    .50000    ", "",
                                " ITERN. NO. =     1 CONV. FAC. =    .00000    "}));
  }
}

TEST(ArcIter, ConstraintWithoutRealRootStops) {
  // Free variables 3 and 4, springs 2 on each, load on 4 only. From DT = DT0 = (0, 0, 1, 0)
  // the correction is (-1, 0.5) and DPT = (0, 0.5): every point on the line keeps the
  // distance 1 from DT0 in variable 3, out of reach of DL = 0.5.
  for (int IAUTO : {0, 1}) {
    SCOPED_TRACE(IAUTO);
    Fixture f;
    f.IBC = {1, 1, 0, 0, 0};
    f.sh.bardat.NSPR = 2;
    f.sh.bardat.IVSPR = {3, 4, 0, 0};
    f.sh.bardat.SPRK = {2.0, 2.0, 0.0, 0.0};
    f.sh.itctl.IAUTO = IAUTO;
    f.IARC = 1;
    f.DL = 0.5;
    f.DT = {0, 0, 1, 0, 0};
    f.DT0 = f.DT;
    expect_stop([&] { f.run(); }, "ITER 30");
    EXPECT_EQ(f.lines().size(), 2u);
  }
}

TEST(ArcIter, FailedLineSearchEndsThePasses) {
  // A negative ILSMX lets no trial be made, so the first search fails.
  const Lines want{"", " ITERN. NO. =     0 CONV. FAC. =    1.0000    ", "",
                   " MAX NO OF L-SEARCHES EXCEEDED"};
  {
    Fixture f;
    f.sh.lsdata.ILSMX = -1;
    f.sh.itctl.IAUTO = 1;
    f.IWRIT = 0;
    f.run();
    EXPECT_EQ(f.sh.itctl.ITE, 5);
    Lines w = want;
    w.insert(w.end(), {"", kFailed});
    EXPECT_EQ(f.lines(), w);
  }
  {
    // Under fixed increments the search itself stops the run, before the loop's failure line.
    Fixture f;
    f.sh.lsdata.ILSMX = -1;
    expect_stop([&] { f.run(); }, "LSLOOP 1002");
    EXPECT_EQ(f.lines(), want);
  }
}

TEST(ArcIter, AccelerationOfModifiedNewtonRaphson) {
  // A tangent twice too stiff (4 for the spring 2): plain corrections would only halve the
  // error each pass. Pass 1 (residual 1, correction 0.25) only stores; pass 2 (residual 0.5,
  // correction 0.125) gives s1 = 0.5 x 0.25, s2 = 0.25 x (-0.5), s3 = 0.5 x 0.125: q = -1,
  // A = 2, B = 0, so the correction doubles to 0.25 and reaches DT(4) = 0.5, seen in pass 3.
  Fixture f;
  f.ITERTY = 2;
  f.factorised_tangent();
  f.K(3, 3) = 4.0;
  f.PIV[3] = 4.0;
  f.sh.accdat.IACC = 1;
  f.sh.accdat.R1C = 3.0;
  f.sh.accdat.R2C = 1.0;
  f.DOLD = {5, 5, 5, 5, 5};  // left over from an earlier increment: not used
  f.run();
  EXPECT_EQ(f.sh.itctl.ITE, 3);
  EXPECT_EQ(f.DT, (Vec{0, 0, 0, 0.5, 0}));
  EXPECT_EQ(f.lines(), (Lines{"", " ITERN. NO. =     0 CONV. FAC. =    1.0000    ", "",
                              " ITERN. NO. =     1 CONV. FAC. =    .50000    ", "",
                              " ITERN. NO. =     2 CONV. FAC. =    .00000    "}));
}

TEST(ArcIter, AcceptedLineSearchSavesTheNextEvaluation) {
  // Pass 1 evaluates, solves, and the search accepts its first trial (the exact correction),
  // evaluating there; pass 2 uses those forces and converges. Two bar updates in all.
  Fixture f;
  f.IWRIT = 1;
  f.sh.lsdata.ILSMX = 2;
  f.sh.lsdata.PERMLS = 0.1;
  f.sh.lsdata.AMPMX = 4.0;
  f.sh.lsdata.ETMXA = 10.0;
  f.sh.lsdata.ETMNA = 0.01;
  f.run();
  EXPECT_EQ(f.sh.itctl.ITE, 2);
  EXPECT_EQ(f.DT, (Vec{0, 0, 0, 0.5, 0}));
  // The lines of the loop itself and the bar updates, in order.
  Lines got;
  const Lines all = f.lines();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string& s = all[i];
    if (s.rfind(" AXIAL FORCE AN = ", 0) == 0) {
      got.push_back("<bar update>");
    } else if (s.rfind(" ITER", 0) == 0 || s.rfind(" LINE-SEARCH LOOP", 0) == 0) {
      got.push_back(s);
    } else if (s == " OUT-OF-BAL. FORCE VECTOR = " || s == " TOTAL DISPS ARE") {
      got.push_back(s);
      if (i + 1 < all.size()) got.push_back(all[i + 1]);
    }
  }
  const std::string zero = "   .00000    ";
  const Lines want{
      " ITERATIVE LOOP WITH ITE =     1",
      "<bar update>",
      " ITERN. NO. =     0 CONV. FAC. =    1.0000    ",
      " OUT-OF-BAL. FORCE VECTOR = ",
      " " + zero + zero + zero + "   1.0000    ",
      " LINE-SEARCH LOOP WITH ILS =     1",
      "<bar update>",
      " TOTAL DISPS ARE",
      " " + zero + zero + zero + "   .50000    ",
      " ITERATIVE LOOP WITH ITE =     2",
      " ITERN. NO. =     1 CONV. FAC. =    .00000    ",
      " OUT-OF-BAL. FORCE VECTOR = ",
      " " + zero + zero + zero + zero,
  };
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace nlbar::arc
