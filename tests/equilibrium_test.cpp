// The equilibrium test of one pass on small vectors worked out by hand: the out-of-balance
// forces, the reactions with springs to ground, the convergence factor with its floor and the
// update of the total displacements.
#include "common/structure/equilibrium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nlbar {
namespace {

// Variable 2 is restrained to zero, variable 4 prescribed; 1, 3 and 5 are free.
const IVec kIBC{0, 1, 0, -1, 0};

TEST(OutOfBalance, FreeOnlySpringsReplaceReactions) {
  const Vec Q{2.0, 0.0, -1.0, 0.5, 3.0};
  const Vec FI{1.5, 4.0, -1.25, 7.0, 3.0};
  const Vec DT{0.5, 0.0, 0.25, 0.5, 1.0};
  // Two springs on variable 3 (the later, 20, stands: -(0.25 x 20) = -5, not -(0.25 x 10)),
  // one on variable 1 (-(0.5 x 2) = -1), and a fourth entry beyond NSPR that must not act.
  const std::array<int, 4> IVSPR{3, 1, 3, 5};
  const std::array<double, 4> SPRK{10.0, 2.0, 20.0, 100.0};
  Vec RHS{9, 9, 9, 9, 9}, REAC{9, 9, 9, 9, 9};
  out_of_balance({Q, FI, DT, kIBC, 5}, {0.0, IVSPR, SPRK, 3}, RHS, REAC);
  // Q - FI at 1, 3, 5: 0.5, 0.25, 0; zero at the restrained 2 and 4 whatever Q holds there.
  EXPECT_EQ(RHS, (Vec{0.5, 0.0, 0.25, 0.0, 0.0}));
  EXPECT_EQ(REAC, (Vec{-1.0, 4.0, -5.0, 7.0, 3.0}));
}

TEST(OutOfBalance, LeavesEntriesBeyondNVAlone) {
  Vec RHS{9, 9, 9, 9, 9}, REAC{9, 9, 9, 9, 9};
  const Vec ones{1, 1, 1, 1, 1}, zero{};
  const IVec free{};
  const std::array<int, 4> IVSPR{};
  const std::array<double, 4> SPRK{};
  out_of_balance({ones, zero, zero, free, 4}, {0.0, IVSPR, SPRK, 0}, RHS, REAC);
  EXPECT_EQ(RHS, (Vec{1, 1, 1, 1, 9}));
  EXPECT_EQ(REAC, (Vec{0, 0, 0, 0, 9}));
}

TEST(FreeNorm, SumsTheFreeVariablesOnly) {
  // sqrt(3^2 + 4^2 + 0^2) = 5; the restrained 100s do not count.
  EXPECT_EQ(free_norm(Vec{3.0, 100.0, 4.0, 100.0, 0.0}, kIBC, 5), 5.0);
  EXPECT_EQ(free_norm(Vec{3.0, 100.0, 4.0, 100.0, 12.0}, kIBC, 4), 5.0);
}

TEST(ConvergenceFactor, AgainstLoadsOrReactionsWithTheFloor) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // |RHS| = sqrt(3^2 + 4^2) = 5 in every case; |REAC| = sqrt(6^2 + 8^2) = 10 where it is used.
  const Vec RHS{3.0, 0.0, 4.0, 0.0, 0.0};
  const Vec REAC{6.0, 8.0, 0.0, 0.0, 0.0};
  const IVec free_only{0, 1, 0, 1, 0};
  struct Case {
    const char* what;
    IVec IBC;
    Vec REAC;
    double load_norm;
    double BETA;
  } cases[] = {
      {"loads: 5 / 10", free_only, REAC, 10.0, 0.5},
      {"unloaded: 5 / 0.001", free_only, REAC, 0.0, 5000.0},
      {"load below the floor", free_only, REAC, 0.0005, 5000.0},
      {"load at the floor", free_only, REAC, 0.001, 5000.0},
      {"load norm not a number", free_only, REAC, nan, 5000.0},
      {"prescribed: 5 / |REAC|, load ignored", kIBC, REAC, 1.0e6, 0.5},
      {"prescribed, no reaction: 5 / 0.001", kIBC, Vec{}, 10.0, 5000.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(convergence_factor(RHS, c.REAC, c.IBC, 5, c.load_norm), c.BETA) << c.what;
  }
}

TEST(ConvergenceFactor, ReadsOnlyTheFirstNVEntries) {
  // Entry 5 carries a huge force and a prescribed code, both outside NV = 4: the factor stays
  // 5 / 10 against the loads.
  const Vec RHS{3.0, 0.0, 4.0, 0.0, 1.0e9};
  const Vec REAC{6.0, 8.0, 0.0, 0.0, 1.0e9};
  EXPECT_DOUBLE_EQ(convergence_factor(RHS, REAC, IVec{0, 1, 0, 1, -1}, 4, 10.0), 0.5);
}

TEST(ConvergenceFactor, NotANumberIsNeverConverged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(convergence_factor(Vec{nan}, Vec{}, IVec{}, 1, 1.0)));
}

TEST(Advance, FreeAddCorrectionRestrainedTakeTotals) {
  Vec DT{1.0, 2.0, 3.0, 4.0, 5.0};
  advance(DT, Vec{0.5, 0.5, 0.5, 0.5, 0.5}, Vec{9.0, 0.0, 9.0, 0.25, 9.0}, kIBC, 4);
  // 1 + 0.5, restrained to 0, 3 + 0.5, prescribed 0.25, entry 5 beyond NV untouched.
  EXPECT_EQ(DT, (Vec{1.5, 0.0, 3.5, 0.25, 5.0}));
}

}  // namespace
}  // namespace nlbar
