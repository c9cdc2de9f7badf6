// Acceleration of modified Newton-Raphson on two small hand-worked fixtures.
#include "path/accel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace nlbar::arc {
namespace {

// Variables 1, 2 and 4 free, variable 3 restrained with entries that would change every sum
// if it took part. Over the free variables: R - ROLD = (-1, 0, 0), DOLD = (2, 0, 0), RHS =
// (1, 1, 3): s1 = -2, s2 = DOLD.R = 2, s3 = -1; q = -1, A = 2; with ETA = 0.5,
// B = 1 - 2 x (-1) / (0.5 x (-2)) = -1, B / A = -0.5. Accepted: RHS = 2 RHS - 0.5 DOLD =
// (1, 2, 6).
struct Fixture {
  IVec IBC{0, 0, 1, 0, 0};
  Vec RHS{1.0, 1.0, 0.0, 3.0, 0.0};
  Vec RSTART{1.0, 0.0, 7.0, 0.0, 0.0};
  Vec ROLD{2.0, 0.0, 9.0, 0.0, 0.0};
  Vec DOLD{2.0, 0.0, 9.0, 0.0, 0.0};
  double ETA = 0.5;
  std::ostringstream os;
  Report IW{os};
  void run(int ITE, double R1C, double R2C, int IWRIT = 0) {
    const Values rhs(RHS.data(), 4);
    accelerate(rhs, {RSTART, IBC, ETA, ITE}, {DOLD, ROLD, R1C, R2C}, {IWRIT, IW});
  }
};

TEST(Accel, AcceptedCorrectionAndStore) {
  Fixture f;
  f.run(2, 3.0, 2.0, 1);
  EXPECT_EQ(f.RHS, (Vec{1.0, 2.0, 0.0, 6.0, 0.0}));
  EXPECT_EQ(f.DOLD, (Vec{1.0, 2.0, 9.0, 6.0, 0.0}));  // restrained entry untouched
  EXPECT_EQ(f.ROLD, (Vec{1.0, 0.0, 9.0, 0.0, 0.0}));
  EXPECT_EQ(f.os.str(), "\r\n ACCN. WITH A =     2.000     B =    -1.000    \r\n");
}

TEST(Accel, FirstPassAndZeroS1OnlyStore) {
  {
    Fixture f;
    f.run(1, 3.0, 2.0, 1);
    EXPECT_EQ(f.RHS, (Vec{1.0, 1.0, 0.0, 3.0, 0.0}));
    EXPECT_EQ(f.DOLD, (Vec{1.0, 1.0, 9.0, 3.0, 0.0}));
    EXPECT_EQ(f.ROLD, (Vec{1.0, 0.0, 9.0, 0.0, 0.0}));
    EXPECT_EQ(f.os.str(), "");
  }
  {
    // The residual did not change along DOLD: s1 = 0 exactly.
    Fixture f;
    f.ROLD = {1.0, 5.0, 9.0, 0.0, 0.0};
    f.run(2, 3.0, 2.0, 1);
    EXPECT_EQ(f.RHS, (Vec{1.0, 1.0, 0.0, 3.0, 0.0}));
    EXPECT_EQ(f.DOLD, (Vec{1.0, 1.0, 9.0, 3.0, 0.0}));
    EXPECT_EQ(f.ROLD, (Vec{1.0, 0.0, 9.0, 0.0, 0.0}));
    EXPECT_EQ(f.os.str(), "");
  }
}

// Each bound of the cut-outs, met exactly (accepted) and just missed (refused). The first
// fixture has A = 2, B / A = -0.5. The second, one free variable with R - ROLD = -2,
// DOLD = 1, R = -1, RHS = -3, ETA = 1: s1 = -2, s2 = -1, s3 = 6, q = 0.5, A = 0.5,
// B = -0.5 - 0.5 x 6 / (-2) = 1, B / A = 2; accepted RHS = 0.5 x (-3) + 1 = -0.5.
TEST(Accel, CutOuts) {
  struct Case {
    const char* what;
    bool second;
    double R1C, R2C;
    bool accepted;
  };
  const Case cases[] = {
      {.what = "A = R1C", .second = false, .R1C = 2.0, .R2C = 2.0, .accepted = true},
      {.what = "A above R1C", .second = false, .R1C = 1.9, .R2C = 2.0, .accepted = false},
      {.what = "B/A = -R2C/2", .second = false, .R1C = 3.0, .R2C = 1.0, .accepted = true},
      {.what = "B/A below -R2C/2", .second = false, .R1C = 3.0, .R2C = 0.9, .accepted = false},
      {.what = "A = 1/R1C", .second = true, .R1C = 2.0, .R2C = 2.0, .accepted = true},
      {.what = "A below 1/R1C", .second = true, .R1C = 1.9, .R2C = 2.0, .accepted = false},
      {.what = "B/A above R2C", .second = true, .R1C = 2.0, .R2C = 1.9, .accepted = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    if (c.second) {
      f.IBC = {1, 1, 0, 1, 1};
      f.RHS = {0.0, 0.0, -3.0, 0.0, 0.0};
      f.RSTART = {0.0, 0.0, -1.0, 0.0, 0.0};
      f.ROLD = {0.0, 0.0, 1.0, 0.0, 0.0};
      f.DOLD = {0.0, 0.0, 1.0, 0.0, 0.0};
      f.ETA = 1.0;
    }
    const Vec before = f.RHS;
    f.run(2, c.R1C, c.R2C, 1);
    const Vec accepted = c.second ? Vec{0.0, 0.0, -0.5, 0.0, 0.0} : Vec{1.0, 2.0, 0.0, 6.0, 0.0};
    EXPECT_EQ(f.RHS, c.accepted ? accepted : before);
    EXPECT_EQ(f.os.str().empty(), !c.accepted);
  }
}

}  // namespace
}  // namespace nlbar::arc
