// The increment loop shared by the drivers: which increments it runs under a harness's cap,
// and where an interrupt stops it.
#include "common/structure/driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/stop/interrupt.h"

namespace nlbar {
namespace {

TEST(Increments, RunsOneToNINCWithinTheCap) {
  const int big = 2147483647;
  struct Case {
    int NINC;
    int cap;
    std::vector<int> increments;
  } cases[] = {
      {.NINC = 3, .cap = big, .increments = {1, 2, 3}},
      {.NINC = 5, .cap = 2, .increments = {1, 2}},
      {.NINC = 2, .cap = 2, .increments = {1, 2}},
      {.NINC = 0, .cap = big, .increments = {}},
      {.NINC = -4, .cap = big, .increments = {}},
      {.NINC = big, .cap = 3, .increments = {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int> seen;
    for (const int INC : Increments(c.NINC, RunLimits{c.cap})) seen.push_back(INC);
    EXPECT_EQ(seen, c.increments) << "NINC = " << c.NINC << ", cap = " << c.cap;
  }
}

// A host's stop is asked before each increment starts: one noted before the loop runs no
// increment, one noted during increment 2 lets it finish and runs no third, and one noted
// during the last increment is left to whatever follows the loop.
TEST(Increments, AnInterruptIsNoticedBeforeEachIncrement) {
  struct Case {
    int stop_in;  // the increment during which the host asks to stop (0: before the loop)
    std::vector<int> increments;
    bool interrupted;
  } cases[] = {
      {.stop_in = 0, .increments = {}, .interrupted = true},
      {.stop_in = 2, .increments = {1, 2}, .interrupted = true},
      {.stop_in = 5, .increments = {1, 2, 3, 4, 5}, .interrupted = false},
  };
  for (const Case& c : cases) {
    struct Host {
      int signal = 0;
    } host;
    const ScopedInterruptPoll poll({[](void* h) { return static_cast<Host*>(h)->signal; }, &host});
    if (c.stop_in == 0) host.signal = 15;
    std::vector<int> seen;
    bool interrupted = false;
    try {
      for (const int INC : Increments(5, RunLimits{100})) {
        seen.push_back(INC);
        if (INC == c.stop_in) host.signal = 15;
      }
    } catch (const Interrupted& i) {
      interrupted = true;
      EXPECT_EQ(i.signal, 15);
    }
    EXPECT_EQ(seen, c.increments) << "stop in increment " << c.stop_in;
    EXPECT_EQ(interrupted, c.interrupted) << "stop in increment " << c.stop_in;
  }
}

}  // namespace
}  // namespace nlbar
