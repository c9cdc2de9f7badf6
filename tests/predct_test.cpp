// The increment predictor of bararc on hand-computed values: fixed increments, the switch to
// arc-length control (strictly below the threshold), the first-increment rule with its
// single-precision 0.01, the sign rule and the predicted displacements.
#include "path/predct.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "bararc/bar_system.h"

namespace nlbar::arc {
namespace {

// The state PREDCT works on. The tangent displacements for the load factor 1 are
// DPT = (0, 3, 0, -4): norm over the free variables 2 and 4 is 5; variable 1 carries a
// prescribed value 0.5 that the boundary conditions left in DPT.
struct Pred {
  int IAUTO = 1, IARC = 0, NNEG = 0, ISWCH = 0;
  double FACI = 0.2, FACTOT = 1.0, DL = 5.0, DLDES = 0.0, CSTIF = 1.0, CSTIFS = 0.0;
  double DLMX = 0.0, DLMN = 0.0;
  Vec DT{}, DT0{0.0, 1.0, 0.0, 2.0, 0.0}, DPT{0.5, 3.0, 0.0, -4.0, 0.0};
  std::string report;

  void run() {
    std::ostringstream out;
    {
      Report IW(out);
      StepControls s{.FACI = FACI,
                     .control = control_of(IARC),
                     .ISWCH = ISWCH,
                     .DLDES = DLDES,
                     .DLMX = DLMX,
                     .DLMN = DLMN,
                     .DL = DL};
      IncrementState state{DT, 0.0, FACTOT};
      predict_increment<BarSystem>({IAUTO, CSTIFS, 4}, {DPT, CSTIF, NNEG}, s, state, DT0, IW);
      FACI = s.FACI;
      IARC = iarc_of(s.control);
      ISWCH = s.ISWCH;
      DLDES = s.DLDES;
      DLMX = s.DLMX;
      DLMN = s.DLMN;
      DL = s.DL;
      DT = state.DT;
      FACTOT = state.FACTOT;
    }
    report = out.str();
  }
};

TEST(Predct, FixedIncrementsApplyFaciWhateverTheSwitches) {
  Pred p;
  p.IAUTO = 0;
  p.IARC = 1;
  p.ISWCH = 1;
  p.CSTIF = 0.1;
  p.CSTIFS = 0.5;
  p.NNEG = 1;
  p.FACI = 0.25;
  p.run();
  EXPECT_EQ(p.IARC, 1);
  EXPECT_EQ(p.ISWCH, 1);
  EXPECT_EQ(p.FACI, 0.25);
  EXPECT_EQ(p.FACTOT, 1.25);
  EXPECT_EQ(p.DL, 5.0);
  EXPECT_EQ(p.DLDES, 0.0);
  // DT = DT0 + 0.25 DPT, the prescribed variable included.
  EXPECT_EQ(p.DT, (Vec{0.125, 1.75, 0.0, 1.0, 0.0}));
  EXPECT_EQ(p.report,
            "\r\n TOTAL LD FACTOR =     1.250     INC FACTOR =     .2500     INC LENGTH =     "
            "5.000    \r\n"
            "\r\n TOTAL DISPS. AFTER TANG. SOLN ARE \r\n"
            "     .1250        1.750        .0000        1.000    \r\n");
}

TEST(Predct, AutoLoadControlScalesLengthBySignedFaci) {
  Pred p;
  p.FACI = -0.5;
  p.NNEG = 1;  // no sign rule under load control
  p.run();
  EXPECT_EQ(p.FACI, -0.5);
  EXPECT_EQ(p.DL, -2.5);
  EXPECT_EQ(p.FACTOT, 0.5);
  EXPECT_EQ(p.report.find("SWITCHING"), std::string::npos);
}

TEST(Predct, SwitchesOnlyStrictlyBelowTheThreshold) {
  Pred equal;
  equal.ISWCH = 1;
  equal.CSTIF = 0.5;
  equal.CSTIFS = 0.5;
  equal.run();
  EXPECT_EQ(equal.IARC, 0);
  EXPECT_EQ(equal.ISWCH, 1);
  EXPECT_EQ(equal.DL, 0.2 * 5.0);

  for (int NNEG : {0, 1}) {
    SCOPED_TRACE(NNEG);
    Pred p;
    p.ISWCH = 1;
    p.CSTIF = 0.25;
    p.CSTIFS = 0.5;
    p.NNEG = NNEG;
    p.run();
    EXPECT_EQ(p.IARC, 1);
    EXPECT_EQ(p.ISWCH, 0);
    // The length becomes the norm: a load step of size exactly 1 whatever FACI was.
    EXPECT_EQ(p.DLDES, 5.0);
    EXPECT_EQ(p.DLMX, 25.0);
    EXPECT_EQ(p.DLMN, 0.01 * 5.0);  // the double 0.01 here, unlike the first-increment rule
    EXPECT_EQ(p.DL, 5.0);
    EXPECT_EQ(p.FACI, NNEG == 1 ? -1.0 : 1.0);
    EXPECT_EQ(p.FACTOT, NNEG == 1 ? 0.0 : 2.0);
    const std::string sw =
        "\r\n SWITCHED TO ARC-L BECAUSE CSTIF =     .2500    \r\n"
        "    LESS THAN CSTIFS =     .5000    \r\n";
    EXPECT_EQ(p.report.substr(0, sw.size()), sw);
    EXPECT_EQ(p.report.find("SWITCHING SIGN") != std::string::npos, NNEG == 1);
  }

  Pred arc;  // already under arc-length control: no second switch, no message
  arc.IARC = 1;
  arc.ISWCH = 1;
  arc.CSTIF = 0.25;
  arc.CSTIFS = 0.5;
  arc.DLDES = 2.0;
  arc.run();
  EXPECT_EQ(arc.ISWCH, 1);
  EXPECT_EQ(arc.report.find("SWITCHED"), std::string::npos);
}

TEST(Predct, FirstArcLengthFromFaciInSinglePrecision) {
  Pred p;
  p.IARC = 1;
  p.FACI = 0.2;
  p.DLMX = 7.0;  // overwritten: only DLDES is tested
  p.DLMN = 3.0;
  p.run();
  const double length = 0.2 * 5.0;
  EXPECT_EQ(p.DLDES, length);
  EXPECT_EQ(p.DLMX, length * 5.0);
  EXPECT_EQ(p.DLMN, length * 0.009999999776482582);
  EXPECT_NE(p.DLMN, length * 0.01);
  EXPECT_EQ(p.DL, length);
  EXPECT_EQ(p.FACI, length / 5.0);
}

TEST(Predct, SignOfTheLoadIncrementFollowsTheNegativePivot) {
  for (int NNEG : {0, 1}) {
    SCOPED_TRACE(NNEG);
    Pred p;
    p.IARC = 1;
    p.DLDES = 2.0;
    p.NNEG = NNEG;
    p.run();
    EXPECT_EQ(p.FACI, NNEG == 1 ? -0.4 : 0.4);
    EXPECT_EQ(p.DL, 2.0);
    EXPECT_EQ(p.DLDES, 2.0);
    EXPECT_EQ(p.DT[1], 1.0 + p.FACI * 3.0);
    EXPECT_EQ(p.DT[3], 2.0 + p.FACI * -4.0);
    const std::string msg = "\r\n SWITCHING SIGN OF LOAD INCREMENT\r\n";
    EXPECT_EQ(p.report.substr(0, msg.size()) == msg, NNEG == 1) << p.report;
  }
}

}  // namespace
}  // namespace nlbar::arc
