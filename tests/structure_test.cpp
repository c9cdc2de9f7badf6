// Structure equations against values worked out by hand: assembly with springs and the 1-5
// coupling, boundary conditions with prescribed values, factorisation and substitution.
#include "common/structure/structure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/stop/stop.h"
#include "tests/support/run.h"

namespace nlbar {
namespace {

using test::split_lines;

// Bar matrix with distinct entries in the upper triangle: ESTIF(I,J) = 10 I + J.
Mat4 numbered_estif() {
  Mat4 e;
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) e(i, j) = 10.0 * (i + 1) + (j + 1);
  return e;
}

TEST(Assemb, FiveVariablesCouplingAndSpringsOnOne) {
  std::ostringstream out;
  Report IW(out);
  Mat5 K;
  for (double& v : K.a) v = 99.0;  // every entry must be set afresh
  const std::array<int, 4> IVSPR{2, 2, 5, 0};
  const std::array<double, 4> SPRK{1.0, 2.0, 4.0, 0.0};
  Vec FI{1.0, 2.0, 3.0, 4.0, 99.0};
  const Vec DT{0.5, 1.0, 0.0, 0.0, 2.0};
  ASSEMB(numbered_estif(), {3.0, IVSPR, SPRK, 3}, DT, {FI, K, 5, 3}, 0, IW);

  // FI(5) restarts at 0; springs: FI(2) = 1 x 1 + 2 = 3, then 2 x 1 + 3 = 5; FI(5) = 4 x 2;
  // coupling: FI(1) = (0.5 - 2) x 3 + 1 = -3.5, FI(5) = (2 - 0.5) x 3 + 8 = 12.5.
  EXPECT_EQ(FI, (Vec{-3.5, 5.0, 3.0, 4.0, 12.5}));
  // Upper triangle of ESTIF, K15 on (1,1) and (5,5), -K15 on (1,5); springs on the diagonal.
  EXPECT_EQ(K(0, 0), 11.0 + 3.0);
  EXPECT_EQ(K(0, 4), -3.0);
  EXPECT_EQ(K(4, 4), 3.0 + 4.0);
  EXPECT_EQ(K(1, 1), 22.0 + 1.0 + 2.0);
  EXPECT_EQ(K(2, 3), 34.0);
  for (int j = 0; j < 5; ++j)
    for (int i = j + 1; i < 5; ++i) EXPECT_EQ(K(i, j), 0.0) << i << "," << j;
  EXPECT_TRUE(out.str().empty());
}

TEST(Assemb, IcodeSelectsForceOrStiffness) {
  std::ostringstream out;
  Report IW(out);
  const std::array<int, 4> IVSPR{1, 0, 0, 0};
  const std::array<double, 4> SPRK{2.0, 0.0, 0.0, 0.0};
  const Vec DT{1.0, 0.0, 0.0, 0.0, 0.0};
  Mat5 K;
  K(0, 0) = 7.0;
  Vec FI{1.0, 0.0, 0.0, 0.0, 0.0};
  ASSEMB(numbered_estif(), {0.0, IVSPR, SPRK, 1}, DT, {FI, K, 4, 1}, 0, IW);
  EXPECT_EQ(FI[0], 3.0);
  EXPECT_EQ(K(0, 0), 7.0);  // untouched
  ASSEMB(numbered_estif(), {0.0, IVSPR, SPRK, 1}, DT, {FI, K, 4, 2}, 0, IW);
  EXPECT_EQ(FI[0], 3.0);  // untouched
  EXPECT_EQ(K(0, 0), 13.0);
}

// Symmetric matrix held in the upper triangle.
Mat5 upper(std::initializer_list<std::initializer_list<double>> rows) {
  Mat5 K;
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double v : row) {
      if (j >= i) K(i, j) = v;
      ++j;
    }
    ++i;
  }
  return K;
}

TEST(Bcon, PrescribedValuesMoveToTheRightHandSide) {
  std::ostringstream out;
  Report IW(out);
  Mat5 K = upper({{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 1, 6, 1}, {2, 0, 1, 7}});
  const IVec IBC{0, -1, 0, 1, 0};
  Vec R{1.0, 0.5, 2.0, 0.0, 0.0};
  BCON(K, IBC, 4, R, 1, IW);
  // R(1) = 1 - 1 x 0.5 - 2 x 0; R(3) = 2 - 1 x 0.5 - 1 x 0; restrained entries unchanged.
  EXPECT_EQ(R, (Vec{0.5, 0.5, 1.5, 0.0, 0.0}));
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_EQ(K(i, j), 0.0);
  EXPECT_EQ(K(1, 1), 1.0);
  EXPECT_EQ(K(3, 3), 1.0);
  EXPECT_EQ(K(0, 0), 4.0);
  const std::vector<std::string> expected = {
      "",
      " STIFF. MAT. AFTER B. CONDS. IS",
      "",
      "   4.0000      .00000      .00000      .00000    ",
      "   .00000      1.0000      .00000      .00000    ",
      "   .00000      .00000      6.0000      .00000    ",
      "   .00000      .00000      .00000      1.0000    ",
      "",
      " MODIFIED LOAD VECTOR AFTER B CONDS. IS ",
      "     .5000        .5000        1.500        .0000    ",
  };
  EXPECT_EQ(split_lines(out.str()), expected);

  // The solution of the constrained system is that of the full one: x = (1/8, 1/2, 1/4, 0).
  Vec PIV{};
  FACTOR(K, PIV, 4, 0, IW);
  SUBST(K, PIV, R, 4, 0, IW);
  EXPECT_EQ(R, (Vec{0.125, 0.5, 0.25, 0.0, 0.0}));
}

TEST(Bcon, ZeroRestraintPrintsNoVectorButUsesIt) {
  std::ostringstream out;
  Report IW(out);
  Mat5 K = upper({{2, 1, 0, 0}, {1, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const IVec IBC{0, 1, 1, 1, 0};
  Vec R{0.0, 2.0, 0.0, 0.0, 0.0};  // code 1 with a non-zero value behaves like code -1
  BCON(K, IBC, 4, R, 1, IW);
  EXPECT_EQ(R[0], -2.0);
  EXPECT_EQ(out.str().find("MODIFIED LOAD VECTOR"), std::string::npos);
}

TEST(Bcon, AllRestrainedGiveIdentityAndRepeatChangesNothing) {
  std::ostringstream out;
  Report IW(out);
  Mat5 K = upper({{4, 1, 2, 3}, {1, 5, 1, 1}, {2, 1, 6, 1}, {3, 1, 1, 7}});
  const IVec all{1, -1, 1, -1, 0};
  Vec R{1.0, 2.0, 3.0, 4.0, 0.0};
  BCON(K, all, 4, R, 0, IW);
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) EXPECT_EQ(K(i, j), i == j ? 1.0 : 0.0);
  EXPECT_EQ(R, (Vec{1.0, 2.0, 3.0, 4.0, 0.0}));

  Mat5 K2 = upper({{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 1, 6, 1}, {2, 0, 1, 7}});
  const IVec some{0, -1, 0, 1, 0};
  Vec R1{1.0, 0.5, 2.0, 0.0, 0.0};
  BCON(K2, some, 4, R1, 0, IW);
  const Mat5 once = K2;
  Vec R2{1.0, 0.5, 2.0, 0.0, 0.0};
  BCON(K2, some, 4, R2, 0, IW);
  EXPECT_EQ(K2.a, once.a);
  EXPECT_EQ(R2, (Vec{1.0, 0.5, 2.0, 0.0, 0.0}));
}

TEST(FactorSubst, PivotsAndTwoRightHandSidesOnTheSameFactors) {
  std::ostringstream out;
  Report IW(out);
  // Tridiagonal matrix: d1 = 4, u12 = 1/2, d2 = 5 - 1/4 x 4 = 4, u23 = 1/4,
  // d3 = 3 - 1/16 x 4 = 2.75, u34 = 1/2.75, d4 = 2 - 1/2.75.
  Mat5 K = upper({{4, 2, 0, 0}, {2, 5, 1, 0}, {0, 1, 3, 1}, {0, 0, 1, 2}});
  Vec PIV{};
  FACTOR(K, PIV, 4, 0, IW);
  EXPECT_EQ(PIV[0], 4.0);
  EXPECT_EQ(PIV[1], 4.0);
  EXPECT_EQ(PIV[2], 2.75);
  EXPECT_NEAR(PIV[3], 2.0 - 1.0 / 2.75, 1e-15);
  EXPECT_EQ(K(0, 1), 0.5);
  EXPECT_EQ(K(1, 2), 0.25);

  // K x = b for x = (1, -1, 2, 0.5) and for x = (0, 1, 0, 0).
  Vec b1{2.0, -1.0, 5.5, 3.0, 0.0};
  Vec b2{2.0, 5.0, 1.0, 0.0, 0.0};
  const Mat5 factors = K;
  SUBST(K, PIV, b1, 4, 0, IW);
  SUBST(K, PIV, b2, 4, 0, IW);
  EXPECT_EQ(K.a, factors.a);
  const Vec x1{1.0, -1.0, 2.0, 0.5, 0.0}, x2{0.0, 1.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(b1[i], x1[i], 1e-14);
    EXPECT_NEAR(b2[i], x2[i], 1e-14);
  }
}

TEST(Factor, NegativePivotIsNotAnError) {
  std::ostringstream out;
  Report IW(out);
  Mat5 K = upper({{1, 2, 0, 0}, {2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  Vec PIV{};
  FACTOR(K, PIV, 4, 0, IW);
  EXPECT_EQ(PIV[1], -3.0);  // 1 - 2 x 2 x 1
}

TEST(Factor, ZeroOrNonFinitePivotStopsTheRun) {
  struct Case {
    Mat5 K;
    std::string line;
  };
  Mat5 nan_matrix = upper({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  nan_matrix(2, 2) = std::nan("");
  const Case cases[] = {
      // Free variable 5 with no stiffness at all.
      {upper({{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}),
       " *** ZERO PIVOT AT VARIABLE     2 - STRUCTURE IS SINGULAR"},
      {nan_matrix, " *** PIVOT AT VARIABLE     3 IS NOT A FINITE NUMBER"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    Report IW(out);
    Mat5 K = c.K;
    Vec PIV{};
    try {
      FACTOR(K, PIV, 4, 0, IW);
      ADD_FAILURE() << "no stop for " << c.line;
    } catch (const Stop& s) {
      EXPECT_EQ(s.message, "FACTOR 1");
      EXPECT_EQ(s.code, kExitAnalysis);
    }
    EXPECT_EQ(out.str(), "\r\n" + c.line + "\r\n");
  }
}

}  // namespace
}  // namespace nlbar
