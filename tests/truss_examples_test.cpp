// The truss examples and the dome generator: each input reads as the truss input's records
// (tests/support/truss_records.h), with the sizes its comments give, and the closed-form values
// the examples quote are those of tests/support/truss_closed_forms.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"
#include "tests/support/truss_closed_forms.h"
#include "tests/support/truss_records.h"

namespace nlbar::test {
namespace {

// The three examples, their sizes as their comments describe them, and arc-length control.
TEST(TrussExamples, ReadAsTheTrussRecords) {
  const struct {
    const char* file;
    int NN, NB, NDIM, free;
  } cases[] = {
      {"two_bar.dat", 3, 2, 2, 2}, {"pyramid.dat", 7, 6, 3, 3}, {"star_dome.dat", 13, 24, 3, 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TrussInput in = read_truss_input(
        read_file(source_path(std::string("examples/bartruss/") + c.file)), c.file);
    EXPECT_EQ(in.t.NN, c.NN);
    EXPECT_EQ(in.t.NB, c.NB);
    EXPECT_EQ(in.t.NDIM, c.NDIM);
    EXPECT_EQ(free_count(in.t), c.free);
    for (const auto& bar : in.t.bars) EXPECT_GT(bar_length(in.t, bar), 0.0);
    EXPECT_EQ(in.c.c.IARC, 1);
    EXPECT_GT(in.c.c.NINC, 0);
  }
}

// The closed-form values the examples and their README quote, held to the closed forms of
// their structures: the quoted digits must be those the value rounds to.
TEST(TrussExamples, QuoteTheirClosedForms) {
  const TwoBar two{50, 10, 1, {2.0e5, 1, 0, 0}, Strain::kGreen};
  const Pyramid six{6, 50, 8, 1, {2.0e5, 1, 0, 0}, Strain::kEngineering};
  const struct {
    const char* file;
    const char* text;
    double value;
  } cases[] = {
      {"two_bar.dat", "4.2265", green_limit_drop(as_pyramid(two))},
      {"two_bar.dat", "580.65", green_limit_load(as_pyramid(two))},
      {"two_bar.dat", "15.774", 2 * two.h - green_limit_drop(as_pyramid(two))},
      {"two_bar.dat", "257.97", load_factor(two, 1)},
      {"two_bar.dat", "434.47", load_factor(two, 2)},
      {"two_bar.dat", "538.57", load_factor(two, 3)},
      {"two_bar.dat", "579.30", load_factor(two, 4)},
      {"two_bar.dat", "-579.30", load_factor(two, 16)},
      {"pyramid.dat", "406.06", load_factor(six, 0.8)},
      {"pyramid.dat", "686.08", load_factor(six, 1.6)},
      {"pyramid.dat", "852.87", load_factor(six, 2.4)},
      {"pyramid.dat", "919.64", load_factor(six, 3.2)},
      {"pyramid.dat", "-919.64", load_factor(six, 12.8)},
      // The peak of the engineering-strain path, between the drops 3.4006 and 3.4008.
      {"pyramid.dat", "922.29", load_factor(six, 3.4007)},
      {"pyramid.dat", "-922.29", load_factor(six, 16 - 3.4007)},
      {"README.md", "580.65", green_limit_load(as_pyramid(two))},
      {"README.md", "4.2265", green_limit_drop(as_pyramid(two))},
      {"README.md", "15.774", 2 * two.h - green_limit_drop(as_pyramid(two))},
      {"README.md", "922.29", load_factor(six, 3.4007)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = read_file(source_path(std::string("examples/bartruss/") + c.file));
    EXPECT_NE(text.find(c.text), std::string::npos);
    const std::string digits(c.text);
    const std::size_t point = digits.find('.');
    const double half = 0.5 * std::pow(10.0, -static_cast<double>(digits.size() - point - 1));
    EXPECT_NEAR(c.value, std::stod(digits), half);
  }
  for (const double w : {3.4006, 3.4008}) EXPECT_LT(load_factor(six, w), load_factor(six, 3.4007));
}

// The dome generator, run as a user would: a lattice of R rings has 1 + 3 R (R + 1) nodes and
// 9 R^2 + 3 R bars, every node on the sphere through the outer ring and the crown, every free
// node (all inside the outer ring) joined to six others, the 6 R nodes of the outer ring
// restrained, and the load at the crown or at every free node.
TEST(DomeGenerator, WritesATriangulatedCap) {
  if (!file_exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is missing";
  const TempDir dir("dome");
  const double span = 100, rise = 10, radius = (50.0 * 50 + rise * rise) / (2 * rise);
  for (const auto& [R, load] : {std::pair{3, "crown"}, {2, "uniform"}}) {
    SCOPED_TRACE(load);
    const RunResult run =
        nlbar::test::run("/usr/bin/python3",
                         {source_path("examples/bartruss/dome.py"), "--rings", std::to_string(R),
                          "--span", "100", "--rise", "10", "--load", load},
                         dir.path());
    ASSERT_EQ(run.code, 0) << run.err;
    const TrussInput in = read_truss_input(run.out, "dome");
    const TrussRecords& t = in.t;
    ASSERT_EQ(t.NN, 1 + 3 * R * (R + 1));
    EXPECT_EQ(t.NB, 9 * R * R + 3 * R);
    EXPECT_EQ(t.NDIM, 3);
    const int inner = 1 + 3 * R * (R - 1);
    EXPECT_EQ(free_count(t), 3 * inner);
    std::vector<int> degree(static_cast<std::size_t>(t.NN), 0);
    std::vector<std::vector<double>> seen;
    for (const auto& bar : t.bars) {
      EXPECT_GT(bar_length(t, bar), 0.0);
      ++degree.at(static_cast<std::size_t>(bar[0]) - 1);
      ++degree.at(static_cast<std::size_t>(bar[1]) - 1);
      seen.push_back({bar[0], bar[1]});
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a bar twice";
    for (int n = 1; n <= t.NN; ++n) {
      const auto& x = t.nodes[static_cast<std::size_t>(n) - 1];
      const double zc = x[2] - (rise - radius);
      EXPECT_NEAR(std::sqrt(x[0] * x[0] + x[1] * x[1] + zc * zc), radius, 1e-9 * radius) << n;
      const bool outer = n > inner;
      for (int s = 0; s < 3; ++s) EXPECT_EQ(t.IBC[dof(t, n, s)], outer ? 1 : 0) << n;
      if (outer) {
        EXPECT_NEAR(std::hypot(x[0], x[1]), span / 2, 1e-9 * span) << n;
      } else {
        EXPECT_EQ(degree[static_cast<std::size_t>(n) - 1], 6) << n;
      }
      const bool loaded = std::string(load) == "uniform" ? !outer : n == 1;
      EXPECT_EQ(t.QFI[dof(t, n, 2)], loaded ? -1.0 : 0.0) << n;
    }
    EXPECT_EQ(t.monitors.front(), static_cast<int>(dof(t, 1, 2)));
    EXPECT_EQ(in.c.c.IARC, 1);
  }
}

TEST(DomeGenerator, RefusesACapDeeperThanAHemisphere) {
  if (!file_exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is missing";
  const TempDir dir("dome");
  const RunResult run = nlbar::test::run(
      "/usr/bin/python3",
      {source_path("examples/bartruss/dome.py"), "--rings", "2", "--span", "100", "--rise", "60"},
      dir.path());
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("dome.py: error: --rise 60.0: the rise must be above 0 and at most "
                         "span/2 (a hemisphere)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace nlbar::test
