// The increment loop shared by the drivers: which increments it runs under a harness's cap.
#include "common/structure/driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace nlbar {
namespace {

TEST(ForEachIncrement, RunsOneToNINCWithinTheCap) {
  const int big = 2147483647;
  struct Case {
    int NINC;
    int cap;
    std::vector<int> increments;
  } cases[] = {
      {3, big, {1, 2, 3}}, {5, 2, {1, 2}}, {2, 2, {1, 2}},
      {0, big, {}},        {-4, big, {}},  {big, 3, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int> seen;
    for_each_increment(c.NINC, RunLimits{c.cap}, [&](int INC) { seen.push_back(INC); });
    EXPECT_EQ(seen, c.increments) << "NINC = " << c.NINC << ", cap = " << c.cap;
  }
}

}  // namespace
}  // namespace nlbar
