// barpath's plot, run as a user would: the SVG of several programs' reports is well-formed XML
// (read back by a small XML reader here) with one series per report and a point per increment,
// and its tick values are round numbers spanning the data.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "tests/support/barpath.h"

namespace nlbar::test {
namespace {

// ---- The plot ----

TEST(Barpath, PlotHasOneSeriesPerReportWithItsPoints) {
  const TempDir tmp("barpath_plot");
  const std::string& dir = tmp.path();
  make_report("barinc", "barinc_short.dat", dir, "inc.txt");
  make_report("baritr", "baritr_short.dat", dir, "itr.txt");
  make_report("bararc", "bararc_short.dat", dir, "arc.txt");
  RunResult r = barpath(
      {"inc.txt", "itr.txt", "arc.txt", "--svg", "p.svg", "--title", "Bar <1> & \"2\""}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");  // the table goes to standard output only when no file is asked for
  Element svg;
  ASSERT_NO_THROW(svg = parse_svg(dir + "/p.svg"));
  EXPECT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.attr["xmlns"], "http://www.w3.org/2000/svg");
  EXPECT_EQ(svg.attr["version"], "1.1");
  auto title = find_all(svg, "text", "title");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0]->text, "Bar <1> & \"2\"");
  EXPECT_EQ(find_all(svg, "text", "xlabel")[0]->text, "DT(4), z-displacement of node 2");

  auto series = find_all(svg, "g", "series");
  ASSERT_EQ(series.size(), 3u);
  const size_t points[] = {3, 3, 7};
  std::vector<std::string> colours;
  for (size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(find_all(*series[s], "circle", "point").size(), points[s]);
    EXPECT_EQ(find_all(*series[s], "path", "failed").size(), 0u);
    auto line = find_all(*series[s], "polyline", "path");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(split(line[0]->attr.at("points"), " ").size(), points[s]);
    colours.push_back(series[s]->attr.at("stroke"));
  }
  EXPECT_NE(colours[0], colours[1]);
  EXPECT_NE(colours[1], colours[2]);
  auto legend = find_all(svg, "g", "legend");
  ASSERT_EQ(legend.size(), 1u);
  auto entries = find_all(*legend[0], "text");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2]->text, "arc.txt");
}

// Tick values: equally spaced at 1, 2 or 5 times a power of ten, the first at or below the
// smallest value and the last at or above the largest.
void expect_round_ticks(const Element& svg, const std::string& cls, double lo, double hi) {
  SCOPED_TRACE(cls);
  std::vector<double> t;
  for (const Element* e : find_all(svg, "text", cls)) t.push_back(std::stod(e->text));
  ASSERT_GE(t.size(), 2u);
  EXPECT_LE(t.size(), 12u);
  double step = t[1] - t[0];
  for (size_t k = 1; k < t.size(); ++k) EXPECT_NEAR(t[k] - t[k - 1], step, std::fabs(step) * 1e-6);
  double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
              std::fabs(mantissa - 5) < 1e-6)
      << step;
  for (double v : t) EXPECT_NEAR(v / step, std::round(v / step), 1e-6) << v;
  EXPECT_LE(t.front(), lo);
  EXPECT_GE(t.back(), hi);
}

struct TickCase {
  const char* name;
  const char* program;
  const char* input;
  double xlo, xhi, ylo, yhi;  // range of DT(4) and of the load factor, from the report
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, AreRoundNumbersSpanningTheData) {
  const TickCase& c = GetParam();
  const TempDir tmp(std::string("barpath_ticks_") + c.name);
  const std::string& dir = tmp.path();
  make_report(c.program, c.input, dir, "r.txt");
  RunResult r = barpath({"r.txt", "--svg", "r.svg", "--x", "4"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  Element svg = parse_svg(dir + "/r.svg");
  expect_round_ticks(svg, "xtick", c.xlo, c.xhi);
  expect_round_ticks(svg, "ytick", c.ylo, c.yhi);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Ticks,
    ::testing::Values(
        // Final DT(4) -.50000 to -3.5000, load factors 21.30 to 47.82 (increment 4).
        TickCase{"bararc", "bararc", "bararc_short.dat", -3.5, -0.5, 21.3, 47.82},
        // -.40000 to -1.2492 at load factors 1 to 3.
        TickCase{"barinc", "barinc", "barinc_short.dat", -1.2492, -0.4, 1, 3},
        // One point: DT(4) = 22.807 at load factor 1.
        TickCase{"barnew", "barnew", "barnew_nv5.dat", 22.807, 22.807, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlbar::test
