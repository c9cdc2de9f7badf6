// The increments barpath keeps of a long run for its plots and its page: at most the limit,
// in order, and never one that tells the shape of the path (increment 0, the first and the
// last, failed increments, the limit points, where the sign rule or the negative pivots
// change) or one asked for by number. Increment 0, which the readers hand on first, does not
// count against the limit.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tools/barpath/thin.h"

namespace barpath {
namespace {

constexpr int kN = 100000;
constexpr std::size_t kLimit = 2000;

// Increment k of the closed-form snap-through path lambda = d (d - 1) (d - 2), d = 3 k / kN
// (limit points at d = 1 -+ 1/sqrt(3)); every 9973-th increment failed, set back; the sign
// rule from increment 40000 to 60000; negative pivots from 30000 to 70000.
Row snap(int k) {
  Row r;
  r.inc = k;
  const double d = 3.0 * k / kN;
  r.load_factor = d * (d - 1) * (d - 2);
  r.dt[3] = -d;
  r.failed = k % 9973 == 0;
  if (r.failed) r.load_factor += 1.0;
  r.sign_reversed = k >= 40000 && k <= 60000;
  r.neg_pivots = k >= 30000 && k <= 70000 ? 1 : 0;
  return r;
}

// Increment 0, the state the run started from.
Row start() {
  Row r;
  r.inc = 0;
  r.load_factor = 0.0;
  r.dt[3] = 0.0;
  return r;
}

std::set<int> kept_of(RowStore& s) {
  std::set<int> out;
  int last = -1;
  for (const Row& r : s.take()) {
    EXPECT_GT(r.inc, last) << "out of order";
    last = r.inc;
    out.insert(r.inc);
  }
  return out;
}

TEST(RowStore, LongRunKeepsItsShapeWithinTheLimit) {
  const std::set<int> wanted = {12345, 54321};  // asked for by number (--inc)
  RowStore s(kLimit, &wanted);
  s.add(start());
  for (int k = 1; k <= kN; ++k) s.add(snap(k));
  EXPECT_EQ(s.seen(), static_cast<std::size_t>(kN) + 1);
  EXPECT_TRUE(s.thinned());
  const std::set<int> kept = kept_of(s);
  EXPECT_LE(kept.size(), kLimit + 1);
  EXPECT_GT(kept.size(), kLimit / 4);  // the ordinary increments are thinned, not dropped
  // The limit points found by brute force over the converged increments.
  int top = 0, bottom = 0;
  for (int k = 1; k <= kN; ++k) {
    const Row r = snap(k);
    if (r.failed) continue;
    const double d = 3.0 * k / kN;
    if (d < 1 && (top == 0 || r.load_factor > snap(top).load_factor)) top = k;
    if (d > 1 && d < 2 && (bottom == 0 || r.load_factor < snap(bottom).load_factor)) bottom = k;
  }
  for (int k : {0, 1, kN, top, bottom, 40000, 60001, 30000, 70001, 12345, 54321})
    EXPECT_TRUE(kept.count(k)) << k;
  for (int k = 9973; k <= kN; k += 9973) EXPECT_TRUE(kept.count(k)) << "failed " << k;
}

// A run of as many increments as the limit, increment 0 on top of them.
TEST(RowStore, RunWithinTheLimitIsKeptWhole) {
  RowStore s(kLimit);
  s.add(start());
  for (int k = 1; k <= static_cast<int>(kLimit); ++k) s.add(snap(k * 7));
  EXPECT_FALSE(s.thinned());
  EXPECT_EQ(kept_of(s).size(), kLimit + 1);
}

// A path that turns at every increment has nothing but shape increments: they are thinned
// too, so that the memory stays bounded. No increment 0 here (a restart run's report gives
// none): the first increment is kept all the same.
TEST(RowStore, ZigzagIsBoundedToo) {
  RowStore s(kLimit);
  for (int k = 1; k <= kN; ++k) {
    Row r;
    r.inc = k;
    r.load_factor = k % 2 ? 1.0 : -1.0;
    s.add(std::move(r));
  }
  const std::set<int> kept = kept_of(s);
  EXPECT_LE(kept.size(), kLimit);
  EXPECT_TRUE(kept.count(1) && kept.count(kN));
}

}  // namespace
}  // namespace barpath
