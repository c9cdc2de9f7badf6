// The quadratic solver and the arc-length constraint, on coefficients and increments whose
// roots and lengths are worked out by hand (3-4-12-13 right triangles keep them exact).
#include "path/arclen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/stop/stop.h"

namespace nlbar::arc {
namespace {

constexpr double kUnset = 0.0;  // an output the routine does not set keeps its zero
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The four variables of the bar.
Values first4(Vec& v) {
  return {v.data(), 4};
}

struct QsolvCase {
  const char* what;
  double a1, a2, a3;
  Root kind;
  double root1, root2, xlin;
};

TEST(Qsolv, RootsAndCases) {
  const QsolvCase cases[] = {
      // x^2 - 3x + 2 = (x - 1)(x - 2); XLIN = -a3 / a2 = 2/3 is set although not used.
      {"two roots, smaller first", 1.0, -3.0, 2.0, Root::two, 1.0, 2.0, 2.0 / 3.0},
      // -(x^2 - 3x + 2): with a1 < 0 the formulas give the larger root first.
      {"negative a1 reverses the order", -1.0, 3.0, -2.0, Root::two, 2.0, 1.0, 2.0 / 3.0},
      // A double root: disc = 0 exactly.
      {"double root", 1.0, -2.0, 1.0, Root::two, 1.0, 1.0, 0.5},
      // 2x - 3 = 0.
      {"linear", 0.0, 2.0, -3.0, Root::linear, 1.5, kUnset, 1.5},
      // x^2 + 1: disc = -4; a2 = 0 leaves XLIN unset as well.
      {"no real root", 1.0, 0.0, 1.0, Root::none, kUnset, kUnset, kUnset},
      // a1 x a3 = 0 x infinity is not a number: the discriminant is not a number, and without
      // its own test the linear case would be taken.
      {"discriminant not a number", 0.0, 1.0, kInf, Root::none, kUnset, kUnset, -kInf},
      {"coefficient not a number", 1.0, kNaN, 1.0, Root::none, kUnset, kUnset, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Roots r = quadratic_roots({c.a1, c.a2, c.a3});
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.ROOT1, c.root1);
    EXPECT_EQ(r.ROOT2, c.root2);
    if (std::isnan(c.xlin)) {
      EXPECT_TRUE(std::isnan(r.XLIN));
    } else {
      EXPECT_EQ(r.XLIN, c.xlin);
    }
  }
}

TEST(Qsolv, NoQuadraticAndNoLinearTermStops) {
  try {
    quadratic_roots({0.0, 0.0, 5.0});
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "QSOLV 1");
    EXPECT_EQ(s.code, kExitAnalysis);
  }
}

// Variables: 1 free, 2 prescribed (IBC = -1, takes part), 3 held at zero (IBC = 1, left out of
// the sums however large its entries), 4 free. Over variables 1, 2, 4 the increment so far is
// D = (3, 4, d4) and D + RHS = (3, 4, 0); DPT = (0, 0, 1) there, so with DL = 13 the new
// increment (3, 4, DFAC) needs DFAC = +12 or -12 (a1 = 1, a2 = 0, a3 = 25 - 169 = -144).
// The root kept is the one whose increment points the way D does: c1 = d4, c0 = 25, and
// C = 12 c1 + 25 against -12 c1 + 25.
struct ArclenCase {
  const char* what;
  double d4;
  double dfac;
};

TEST(Arclen, NewIncrementHasLengthDlAndFollows) {
  const ArclenCase cases[] = {
      {"increment so far leans to +4", 2.0, 12.0},
      {"increment so far leans to -4", -2.0, -12.0},
      {"no lean: equal C1 and C2 take ROOT1", 0.0, -12.0},
  };
  const IVec IBC{0, -1, 1, 0, 0};
  const Vec DT0{1.0, 2.0, 0.0, 3.0, 0.0};
  const Vec DPT{0.0, 0.0, 0.5, 1.0, 0.0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vec DT{4.0, 6.0, 100.0, 3.0 + c.d4, 0.0};
    const Vec RHS{0.0, 0.0, 0.0, -c.d4, 0.0};
    double FACTOT = 0.75;
    EXPECT_EQ(arc_length_step({DPT, RHS, DT0, IBC, 169.0}, first4(DT), FACTOT), Root::two);
    EXPECT_EQ(FACTOT, 0.75 + c.dfac);
    EXPECT_EQ(DT[0], 4.0);
    EXPECT_EQ(DT[1], 6.0);
    // Left out of the sums but moved: DPT x DFAC + DT + RHS.
    EXPECT_EQ(DT[2], 0.5 * c.dfac + 100.0);
    EXPECT_EQ(DT[3], 3.0 + c.dfac);
    const double len =
        std::sqrt((DT[0] - DT0[0]) * (DT[0] - DT0[0]) + (DT[1] - DT0[1]) * (DT[1] - DT0[1]) +
                  (DT[3] - DT0[3]) * (DT[3] - DT0[3]));
    EXPECT_EQ(len, 13.0);
  }
}

TEST(Arclen, NoRealRootChangesNothing) {
  // D + RHS = (3, 4, 0) already has length 5 off the line of DPT: no point of length 4.
  const IVec IBC{0, -1, 1, 0, 0};
  const Vec DT0{};
  const Vec DPT{0.0, 0.0, 0.0, 1.0, 0.0};
  const Vec RHS{};
  Vec DT{3.0, 4.0, 0.0, 0.0, 0.0};
  const Vec before = DT;
  double FACTOT = 2.0;
  EXPECT_EQ(arc_length_step({DPT, RHS, DT0, IBC, 16.0}, first4(DT), FACTOT), Root::none);
  EXPECT_EQ(FACTOT, 2.0);
  EXPECT_EQ(DT, before);
}

TEST(Arclen, TangentVanishingWhereItCountsStops) {
  // DPT is non-zero only at the variable held at zero, so a1 = a2 = 0.
  const IVec IBC{1, 0, 0, 0, 0};
  const Vec DPT{1.0, 0.0, 0.0, 0.0, 0.0};
  Vec DT{0.0, 1.0, 0.0, 0.0, 0.0};
  double FACTOT = 1.0;
  const Vec zero{};
  try {
    arc_length_step({DPT, zero, zero, IBC, 1.0}, first4(DT), FACTOT);
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "QSOLV 1");
    EXPECT_EQ(s.code, kExitAnalysis);
  }
}

}  // namespace
}  // namespace nlbar::arc
