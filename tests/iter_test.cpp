// The Newton-Raphson loop on a small shallow-bar fixture worked out by hand: a horizontal bar
// (EA = 100, AL = 10) with node 1's z-displacement free, node 2 pulled to u = 0.1 by a
// prescribed displacement, and a spring of stiffness 3 on that prescribed variable.
#include "iter/iter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "shallow/shallow.h"
#include "tests/support/run.h"

namespace nlbar {
namespace {

using test::split_lines;

struct Fixture {
  BARDAT b;
  BARSTA s;
  IVec IBC{1, -1, 0, 1, 0};
  Vec QF{0.0, 0.1, 0.0, 0.0, 0.0};
  Fixture() {
    b.E = 100.0;
    b.ARA = 1.0;
    b.ALEN = 10.0;
    b.NSPR = 1;
    b.IVSPR = {2, 0, 0, 0};
    b.SPRK = {3.0, 0.0, 0.0, 0.0};
  }
};

TEST(Iter, FirstPassWithPrescribedDisplacementAndSpringOnIt) {
  Trace off;  // no trace asked for
  Fixture f;
  std::ostringstream out;
  Report IW(out);
  // Predictor: u2 = 0.1 and w1 = 0.5. Then AN = ((0.25/10) 0.5 + 0.1) 10 = 1.125, the slope
  // is -0.05 and FI = (-1.125, 1.125, 0.05625, -0.05625); the spring's reaction -(0.1 x 3)
  // replaces FI(2). The out-of-balance force is -0.05625 at variable 3 alone and, with a
  // prescribed displacement, the denominator is the reaction norm
  // sqrt(1.125^2 + 0.3^2 + 2 x 0.05625^2) = 1.16703: factor 0.048199.
  Vec DT{0.0, 0.1, 0.5, 0.0, 0.0};
  double AN = 0.0;
  Mat5 K;
  Vec PIV{}, RHS{}, FI{}, REAC{};
  iterate_load_level<ShallowBar, 10>({f.QF, f.IBC, 4, 1e-12, newton_of(1)}, {DT, AN, RHS, FI, REAC},
                                     {K, PIV}, {f.b, f.s}, {0, IW}, off);
  const auto lines = split_lines(out.str());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " ITERN. NO. =     0 CONV. FAC. =    .48199E-01");
  // Equilibrium at variable 3 needs a straight bar: w1 -> 0, while u2 stays at its value.
  EXPECT_EQ(DT[1], 0.1);
  EXPECT_NEAR(DT[2], 0.0, 1e-9);
  EXPECT_NEAR(AN, 1.0, 1e-9);       // EA u / L
  EXPECT_DOUBLE_EQ(REAC[1], -0.3);  // -SPRK x DT, not the internal force
  EXPECT_NEAR(REAC[0], -1.0, 1e-9);
}

TEST(Iter, PredictorInEquilibriumMakesOnePassWithoutASolve) {
  Trace off;  // no trace asked for
  Fixture f;
  std::ostringstream out;
  Report IW(out);
  Vec DT{0.0, 0.1, 0.0, 0.0, 0.0};  // straight bar: no out-of-balance force
  double AN = 0.0;
  Mat5 K;
  for (double& v : K.a) v = 42.0;
  Vec PIV{7, 7, 7, 7, 7}, RHS{}, FI{}, REAC{};
  iterate_load_level<ShallowBar, 10>({f.QF, f.IBC, 4, 0.0, newton_of(1)}, {DT, AN, RHS, FI, REAC},
                                     {K, PIV}, {f.b, f.s}, {0, IW}, off);
  EXPECT_EQ(split_lines(out.str()),
            (std::vector<std::string>{"", " ITERN. NO. =     0 CONV. FAC. =    .00000    "}));
  EXPECT_EQ(DT, (Vec{0.0, 0.1, 0.0, 0.0, 0.0}));
  EXPECT_EQ(PIV, (Vec{7, 7, 7, 7, 7}));  // no factorisation
  EXPECT_DOUBLE_EQ(AN, 1.0);
  EXPECT_DOUBLE_EQ(FI[0], -1.0);
  EXPECT_DOUBLE_EQ(REAC[1], -0.3);
}

TEST(Iter, ModifiedNewtonRaphsonKeepsTheCallersFactors) {
  Trace off;  // no trace asked for
  Fixture f;
  std::ostringstream out;
  Report IW(out);
  // Factors of the tangent at the straight bar with AN = 1: only K33 = AN/AL = 0.1 is free.
  Mat5 K;
  for (int i = 0; i < 4; ++i) K(i, i) = 1.0;
  K(2, 2) = 0.1;
  Vec PIV{1.0, 1.0, 0.1, 1.0, 0.0};
  const Mat5 K0 = K;
  const Vec PIV0 = PIV;
  Vec DT{0.0, 0.1, 0.5, 0.0, 0.0};
  double AN = 0.0;
  Vec RHS{}, FI{}, REAC{};
  iterate_load_level<ShallowBar, 10>({f.QF, f.IBC, 4, 1e-6, newton_of(2)}, {DT, AN, RHS, FI, REAC},
                                     {K, PIV}, {f.b, f.s}, {1, IW}, off);
  EXPECT_EQ(K.a, K0.a);
  EXPECT_EQ(PIV, PIV0);
  EXPECT_EQ(out.str().find("STIFF. MAT. AFTER B. CONDS. IS"), std::string::npos);
  EXPECT_EQ(out.str().find("FACTORISED MATRIX IS"), std::string::npos);
  EXPECT_NE(out.str().find("DISP INCS. AFTER BACKWARD SUBS. ARE"), std::string::npos);
}

TEST(Iter, RunsOutOfPassesAndStops) {
  Trace off;  // no trace asked for
  Fixture f;
  std::ostringstream out;
  Report IW(out);
  Vec DT{0.0, 0.1, 0.5, 0.0, 0.0};
  double AN = 0.0;
  Mat5 K;
  Vec PIV{}, RHS{}, FI{}, REAC{};
  try {
    // A negative tolerance can never be met.
    iterate_load_level<ShallowBar, 10>({f.QF, f.IBC, 4, -1.0, newton_of(1)},
                                       {DT, AN, RHS, FI, REAC}, {K, PIV}, {f.b, f.s}, {0, IW}, off);
    FAIL();
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "ITER 100");
    EXPECT_EQ(s.code, kExitAnalysis);
  }
  const auto lines = split_lines(out.str());
  ASSERT_EQ(lines.size(), 22u);
  for (int p = 0; p < 10; ++p)
    EXPECT_EQ(lines[2 * p + 1].substr(0, 19), " ITERN. NO. =     " + std::to_string(p));
  EXPECT_EQ(lines[21], " FAILED TO CONVERGE ****");
}

TEST(Iter, NotANumberFactorIsNotConverged) {
  Trace off;  // no trace asked for
  Fixture f;
  f.b.ALEN = 0.0;  // every bar quantity divides by the length
  std::ostringstream out;
  Report IW(out);
  Vec DT{0.0, 0.1, 0.5, 0.0, 0.0};
  double AN = 0.0;
  Mat5 K;
  Vec PIV{}, RHS{}, FI{}, REAC{};
  EXPECT_THROW((iterate_load_level<ShallowBar, 10>({f.QF, f.IBC, 4, 1e30, newton_of(2)},
                                                   {DT, AN, RHS, FI, REAC}, {K, PIV}, {f.b, f.s},
                                                   {0, IW}, off)),
               Stop);
  EXPECT_NE(out.str().find("CONV. FAC. =           NaN"), std::string::npos) << out.str();
}

TEST(Iter, FiveVariablesWriteTheOutOfBalanceHeaderTwice) {
  Trace off;  // no trace asked for
  Fixture f;
  f.b.K15 = 1.0;
  std::ostringstream out;
  Report IW(out);
  Vec DT{0.0, 0.1, 0.0, 0.0, 0.0};
  const IVec IBC{1, -1, 0, 1, 0};
  const Vec QF{0.0, 0.1, 0.0, 0.0, 0.0};
  double AN = 0.0;
  Mat5 K;
  Vec PIV{}, RHS{}, FI{}, REAC{};
  iterate_load_level<ShallowBar, 10>({QF, IBC, 5, 1.0, newton_of(1)}, {DT, AN, RHS, FI, REAC},
                                     {K, PIV}, {f.b, f.s}, {1, IW}, off);
  const auto lines = split_lines(out.str());
  const auto it = std::find(lines.begin(), lines.end(), " OUT-OF-BAL. FORCE VECTOR = ");
  ASSERT_NE(it, lines.end());
  const std::vector<std::string> block(it - 1, it + 5);
  const std::string z = "   .00000    ";
  EXPECT_EQ(block,
            (std::vector<std::string>{"", " OUT-OF-BAL. FORCE VECTOR = ", " " + z + z + z + z, "",
                                      " OUT-OF-BAL. FORCE VECTOR = ", " " + z}));
}

}  // namespace
}  // namespace nlbar
