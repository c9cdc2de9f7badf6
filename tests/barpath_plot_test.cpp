// barpath's plots, read back as XML: each kind's series, points, axes and marks from small
// hand-written traces (tests/data/barpath/*.trace.csv) and committed reports, whose values are
// quoted beside each case; the pixel positions are mapped back to data through the tick labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

Element plot(const std::string& tag, const std::vector<std::string>& fixtures,
             const std::vector<std::string>& args, const std::string& svg = "p.svg") {
  const TempDir tmp_dir("barpath_plot_" + tag);
  std::string dir = tmp_dir.path();
  std::vector<std::string> all;
  for (const std::string& f : fixtures) copy_fixture(f, dir, f), all.push_back(f);
  all.insert(all.end(), args.begin(), args.end());
  RunResult r = barpath(all, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  return parse_svg(dir + "/" + svg);
}

// The data values of the points of polyline `k` of a plot.
std::vector<std::pair<double, double>> data(const Element& svg, size_t k, bool logy = false) {
  AxisMap x = axis_map(svg, "xtick"), y = axis_map(svg, "ytick", logy);
  std::vector<std::pair<double, double>> out;
  for (auto [px, py] : points(*find_all(svg, "polyline", "path").at(k))) {
    out.push_back({x.value(px), y.value(py)});
  }
  return out;
}

void expect_points(const std::vector<std::pair<double, double>>& got,
                   const std::vector<std::pair<double, double>>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tol) << i;
    EXPECT_NEAR(got[i].second, want[i].second, tol) << i;
  }
}

// ---- Axis quantities ----

struct AxisCase {
  const char* name;
  const char* fixture;
  std::vector<std::string> args;
  std::vector<std::pair<double, double>> points;  // of the first series
};

class Axes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(Axes, PointsAreValues) {
  const AxisCase& c = GetParam();
  std::vector<std::string> args = {"--svg", "p.svg"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Element svg = plot(c.name, {c.fixture}, args);
  // A pixel is about 1/500 of the range; the tolerance is two pixels of the widest range.
  expect_points(data(svg, 0), c.points, 0.2);
}

INSTANTIATE_TEST_SUITE_P(
    Quantities, Axes,
    ::testing::Values(
        // Every path starts at increment 0, the unloaded start of the fixtures (ANIT = 0): no
        // displacement, load, reaction or force.
        // disp.trace.csv: displacement control, QFI(4) = -0.5 prescribed; lambda 2, 4, 6 give
        // DT(4) = -1, -2, -3, and the reaction there (the driving force) 30, 45, 35.
        AxisCase{"reac_at_prescribed",
                 "disp.trace.csv",
                 {"--x", "-dt4", "--y", "reac4"},
                 {{0, 0}, {1, 30}, {2, 45}, {3, 35}}},
        // arc.trace.csv: QFI(4) = -2, so load4 = -2 lambda: -20, -32 and (increment 3 failed,
        // not joined) -24 at DT(4) = -0.5, -1.5, -3.
        AxisCase{"load",
                 "arc.trace.csv",
                 {"--x", "dt4", "--y", "load4"},
                 {{0, 0}, {-0.5, -20}, {-1.5, -32}, {-3, -24}}},
        AxisCase{"force_against_inc",
                 "arc.trace.csv",
                 {"--x", "inc", "--y", "force"},
                 {{0, 0}, {1, -400}, {2, -700}, {4, -600}}},
        // Passes are the pass rows of an increment, pass 0 included: 3, 5 and 3 (corrections
        // 2, 4 and 2); increment 0 made none and is no point here.
        AxisCase{"passes_against_lambda",
                 "arc.trace.csv",
                 {"--x", "lambda", "--y", "pass"},
                 {{10, 3}, {16, 5}, {12, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A single point draws no polyline: its marker is the point (barnew's one load level; its
// increment 0 made no passes).
TEST(BarpathPlot, OnePointIsAMarkerInsideThePaddedFrame) {
  Element svg = plot("one", {"barnew_nv5.txt"}, {"--svg", "p.svg", "--x", "pass", "--y", "reac5"});
  auto marks = find_all(svg, "path", "point");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(find_all(svg, "polyline", "path").empty());
}

// The default: lambda against the displacement that moves most over all runs, never a
// restrained one, in the direction it moves. restrained.trace.csv holds DT(2) from 7 to -7
// with IBC(2) = 1, DT(1) from 0.1 to 0.5 and DT(4) at 0; disp.trace.csv moves DT(4) from -1 to
// -3, so over both runs DT(4) spans 3, more than DT(1)'s 0.4, although in the first run alone
// it does not move; it moves the negative way, so the axis is -DT(4).
TEST(BarpathPlot, DefaultAxisOverAllRunsNeverRestrained) {
  struct Case {
    std::vector<std::string> fixtures;
    const char* xlabel;
  };
  for (const Case& c : {Case{{"restrained.trace.csv"}, "DT(1), x-displacement of node 1"},
                        Case{{"restrained.trace.csv", "disp.trace.csv"},
                             "-DT(4), z-displacement of node 2, sign flipped"}}) {
    Element svg = plot("default", c.fixtures, {"--svg", "p.svg"});
    EXPECT_EQ(find_all(svg, "text", "xlabel").at(0)->text, c.xlabel);
    EXPECT_EQ(find_all(svg, "text", "ylabel").at(0)->text, "Load factor");
  }
}

// No point touches the frame (padding), and ranges set the frame exactly, either end alone.
TEST(BarpathPlot, PaddingAndRanges) {
  Element svg = plot("pad", {"arc.trace.csv"}, {"--svg", "p.svg", "--x", "dt4"});
  const Element* frame = find_all(svg, "rect", "frame").at(0);
  double x0 = std::stod(frame->attr.at("x")), y0 = std::stod(frame->attr.at("y"));
  double x1 = x0 + std::stod(frame->attr.at("width")),
         y1 = y0 + std::stod(frame->attr.at("height"));
  for (auto [px, py] : points(*find_all(svg, "polyline", "path").at(0))) {
    EXPECT_GT(px, x0 + 5);
    EXPECT_LT(px, x1 - 5);
    EXPECT_GT(py, y0 + 5);
    EXPECT_LT(py, y1 - 5);
  }
  Element r = plot("range", {"arc.trace.csv"},
                   {"--svg", "p.svg", "--x", "dt4", "--xrange", "-2:0", "--yrange", "0:"});
  auto xt = find_all(r, "text", "xtick"), yt = find_all(r, "text", "ytick");
  EXPECT_EQ(xt.front()->text, "-2.0");
  EXPECT_EQ(xt.back()->text, "0.0");
  EXPECT_EQ(yt.front()->text, "0");
  // The frame's edges are the range's ends.
  const Element* f = find_all(r, "rect", "frame").at(0);
  EXPECT_NEAR(std::stod(xt.front()->attr.at("x")), std::stod(f->attr.at("x")), 0.1);
  EXPECT_NEAR(std::stod(yt.front()->attr.at("y")) - 4,
              std::stod(f->attr.at("y")) + std::stod(f->attr.at("height")), 0.1);
}

// Tick values: equally spaced at 1, 2 or 5 times a power of ten, and no more than one step
// beyond the data on either side.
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
  EXPECT_LE(t.front(), lo + step);
  EXPECT_GE(t.back(), hi - step);
}

struct TickCase {
  const char* name;
  const char* fixture;
  double xlo, xhi, ylo, yhi;  // range of DT(4) and of the load factor, from the report
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, AreRoundNumbersCoveringTheData) {
  const TickCase& c = GetParam();
  Element svg = plot(std::string("ticks_") + c.name, {c.fixture}, {"--svg", "p.svg", "--x", "4"});
  expect_round_ticks(svg, "xtick", c.xlo, c.xhi);
  expect_round_ticks(svg, "ytick", c.ylo, c.yhi);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Ticks,
    ::testing::Values(
        // Final DT(4) -.50000 to -3.5000, load factors 21.30 to 47.82 (increment 4).
        TickCase{"bararc", "bararc_short.txt", -3.5, -0.5, 21.3, 47.82},
        // -.40000 to -1.2492 at load factors 1 to 3.
        TickCase{"barinc", "barinc_short.txt", -1.2492, -0.4, 1, 3},
        // One point: DT(4) = 22.807 at load factor 1.
        TickCase{"barnew", "barnew_nv5.txt", 22.807, 22.807, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Several programs' reports in one plot: well-formed SVG 1.1, one series per report, the title
// escaped, the legend naming each.
TEST(BarpathPlot, OneSeriesPerReportAndAnEscapedTitle) {
  Element svg = plot("reports", {"barinc_short.txt", "baritr_short.txt", "bararc_short.txt"},
                     {"--svg", "p.svg", "--title", "Bar <1> & \"2\""});
  EXPECT_EQ(svg.attr["xmlns"], "http://www.w3.org/2000/svg");
  EXPECT_EQ(svg.attr["version"], "1.1");
  EXPECT_EQ(find_all(svg, "text", "title").at(0)->text, "Bar <1> & \"2\"");
  EXPECT_EQ(find_all(svg, "text", "xlabel").at(0)->text,
            "-DT(4), z-displacement of node 2, sign flipped");
  auto series = find_all(svg, "g", "series");
  ASSERT_EQ(series.size(), 3u);
  const size_t n[] = {4, 4, 8};  // increment 0 and the increments of each report
  for (size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(find_all(*series[s], "path", "point").size(), n[s]);
    EXPECT_EQ(points(*find_all(*series[s], "polyline", "path").at(0)).size(), n[s]);
  }
  auto legend = find_all(*find_all(svg, "g", "legend").at(0), "text");
  ASSERT_GE(legend.size(), 3u);
  EXPECT_EQ(legend[2]->text, "bararc_short");
}

// ---- Plot kinds ----

// Powers of ten, one decade apart.
void expect_decades(const Element& svg, const std::string& cls) {
  auto t = find_all(svg, "text", cls);
  ASSERT_GE(t.size(), 2u);
  for (size_t k = 1; k < t.size(); ++k) {
    EXPECT_NEAR(std::log10(std::stod(t[k]->text)) - std::log10(std::stod(t[k - 1]->text)), 1, 1e-9)
        << t[k]->text;
  }
}

// arc.trace.csv: increment 1 converges quadratically (0.5, 0.01, 1e-5), increment 2 linearly
// (0.1 down to 1e-5, a tenth each pass), increment 3 fails after 10 passes at 0.5, increment 4
// reaches exactly 0 in pass 2; BETOK = 1e-4.
TEST(BarpathPlot, ConvergenceOnALogAxisWithTheTolerance) {
  Element svg = plot("conv", {"arc.trace.csv", "disp.trace.csv"},
                     {"--svg", "c.svg", "--plot", "convergence"}, "c.svg");
  // A series per increment: 4 of arc.trace.csv, then 3 of disp.trace.csv, each in a shade
  // of its run's colour (lighter the earlier), the runs' last shades in the legend.
  auto series = find_all(svg, "g", "series");
  ASSERT_EQ(series.size(), 7u);
  std::set<std::string> shades;
  for (auto* g : series) {
    EXPECT_EQ(find_all(*g, "polyline", "path").size(), 1u);
    shades.insert(g->attr.at("stroke"));
  }
  EXPECT_EQ(shades.size(), 7u) << "every increment a shade of its own";
  EXPECT_EQ(find_all(*series[2], "path", "failed").size(), 1u);  // increment 3 failed
  EXPECT_EQ(find_all(svg, "text", "title").at(0)->text, "Convergence, increments 1-4");
  auto legend = find_all(*find_all(svg, "g", "legend").at(0), "text");
  ASSERT_GE(legend.size(), 2u);
  EXPECT_EQ(legend[0]->text, "arc.trace");
  EXPECT_EQ(legend[1]->text, "disp.trace");
  expect_decades(svg, "ytick");
  expect_points(data(svg, 0, true), {{0, 0.5}, {1, 0.01}, {2, 1e-5}}, 1e-9 + 0.02);
  auto lin = data(svg, 1, true);
  ASSERT_EQ(lin.size(), 5u);
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(std::log10(lin[k].second), -1.0 - k, 0.02);
  // Both tolerances, 1e-4 and 1e-6 (disp.trace.csv), as dashed lines at their heights.
  auto h = find_all(svg, "g", "hline");
  ASSERT_EQ(h.size(), 2u);
  AxisMap y = axis_map(svg, "ytick", true);
  EXPECT_NEAR(std::log10(y.value(std::stod(h[0]->children.at(0).attr.at("y1")))), -4, 0.02);
  EXPECT_EQ(h[0]->children.at(1).text, "BETOK = 0.0001");

  Element one = plot("conv_inc", {"arc.trace.csv"},
                     {"--svg", "c.svg", "--plot", "convergence", "--inc", "2"}, "c.svg");
  EXPECT_EQ(find_all(one, "polyline", "path").size(), 1u);
  EXPECT_EQ(find_all(one, "text", "title").at(0)->text, "Convergence, increment 2: arc.trace");
}

// The report gives the same convergence from its "ITERN. NO." lines: barnew_nv5.txt passes
// 0 to 5, ".70762" ... ".41800E-06".
TEST(BarpathPlot, ConvergenceFromAReport) {
  Element svg =
      plot("conv_report", {"barnew_nv5.txt"}, {"--svg", "c.svg", "--plot", "convergence"}, "c.svg");
  auto p = data(svg, 0, true);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_NEAR(p[0].second, 0.70762, 0.70762 * 0.05);
  EXPECT_NEAR(std::log10(p[5].second), std::log10(0.418e-6), 0.02);
}

// A trace that stops inside an increment keeps that increment's passes for the convergence
// plot, as a report does: arc.trace.csv stopped in increment 4 after its passes 0 to 2 (0.2,
// 0.002, exactly 0) draws four increments, the stopped one marked failed as increment 3 is.
TEST(BarpathPlot, ConvergenceOfTheIncrementATraceStoppedIn) {
  const TempDir tmp_dir("barpath_plot_stopped_trace");
  const std::string dir = tmp_dir.path();
  std::string t = read_file(source_path("tests/data/barpath/arc.trace.csv"));
  t = t.substr(0, t.rfind("\nincrement,") + 1) + "stop" + std::string(32, ',') + "ITER 100\nend" +
      std::string(29, ',') + "1,,,ITER 100\n";
  write_file(dir + "/s.csv", t);
  const RunResult r = barpath({"s.csv", "--svg", "c.svg", "--plot", "convergence"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const Element svg = parse_svg(dir + "/c.svg");
  EXPECT_EQ(find_all(svg, "polyline", "path").size(), 4u);
  EXPECT_EQ(find_all(svg, "path", "failed").size(), 2u);
  const auto last = data(svg, 3, true);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_NEAR(std::log10(last[0].second), std::log10(0.2), 0.02);
  EXPECT_NEAR(std::log10(last[1].second), std::log10(0.002), 0.02);
}

TEST(BarpathPlot, PassesPerIncrementWithFailuresAsCrosses) {
  Element svg = plot("passes", {"arc.trace.csv"}, {"--svg", "p.svg", "--plot", "passes"});
  // Passes, pass 0 included: 3, 5 and 3 (increment 3, of 11, failed: a cross).
  expect_points(data(svg, 0), {{1, 3}, {2, 5}, {4, 3}}, 0.05);
  EXPECT_EQ(find_all(svg, "path", "failed").size(), 1u);
  EXPECT_EQ(find_all(svg, "text", "ytick").front()->text, "0");
}

// arc.trace.csv: steps 10, 6, (4 failed), -4 with arc lengths 0.5, 1, 1; switched to arc-length
// control in increment 2; the sign rule reversed the steps of increments 3 and 4.
TEST(BarpathPlot, StepsWithSwitchAndReversals) {
  Element svg = plot("steps", {"arc.trace.csv"}, {"--svg", "s.svg", "--plot", "steps"}, "s.svg");
  ASSERT_EQ(find_all(svg, "g", "series").size(), 2u);
  expect_points(data(svg, 0), {{1, 10}, {2, 6}, {4, -4}}, 0.05);
  expect_points(data(svg, 1), {{1, 0.5}, {2, 1}, {4, 1}}, 0.05);
  EXPECT_EQ(find_all(svg, "circle", "switch").size(), 1u);
  EXPECT_EQ(find_all(svg, "path", "reversal").size(), 1u);  // increment 3 failed: a cross
  EXPECT_EQ(find_all(svg, "path", "failed").size(), 1u);
}

// The path marks the switch point and the stretch with negative pivots (increment 4: the
// failed increment 3 is a cross, not part of the path).
TEST(BarpathPlot, PathMarksSwitchFailuresAndNegativePivots) {
  Element svg = plot("marks", {"arc.trace.csv"}, {"--svg", "p.svg"});
  EXPECT_EQ(find_all(svg, "circle", "switch").size(), 1u);
  EXPECT_EQ(find_all(svg, "path", "failed").size(), 1u);
  EXPECT_EQ(find_all(svg, "polyline", "negpiv").size(), 1u);
  auto legend = find_all(*find_all(svg, "g", "legend").at(0), "text");
  std::vector<std::string> texts;
  for (auto* e : legend) texts.push_back(e->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"arc.trace", "failed increment, set back",
                                             "switch to arc-length control", "negative pivots"}));
}

// ---- Series ----

// Labels in order, else short names cut only between words; every series its own colour and
// marker; the reference curve thin and grey with its legend entry.
TEST(BarpathPlot, LabelsNamesMarkersAndReference) {
  const TempDir tmp_dir("barpath_series");
  std::string dir = tmp_dir.path();
  const std::vector<std::string> names = {"a.csv", "full_newton_raphson_snap_through_run.csv",
                                          "modifiedNewtonRaphsonWithLineSearches.csv"};
  std::vector<std::string> args;
  for (const std::string& n : names) copy_fixture("arc.trace.csv", dir, n), args.push_back(n);
  write_file(dir + "/exact.csv", "d,lambda\n-0.5,9\n-1.5,15\n-3,13\n");
  for (const char* a :
       {"--label", "first run", "--ref", "exact.csv", "--svg", "p.svg", "--x", "dt4"}) {
    args.push_back(a);
  }
  ASSERT_EQ(barpath(args, dir).code, 0);
  Element svg = parse_svg(dir + "/p.svg");
  auto legend = find_all(*find_all(svg, "g", "legend").at(0), "text");
  ASSERT_GE(legend.size(), 4u);
  EXPECT_EQ(legend[0]->text, "first run");
  EXPECT_EQ(legend[1]->text, "full_newton_raphson...");                 // whole words only
  EXPECT_EQ(legend[2]->text, "modifiedNewtonRaphsonWithLineSearches");  // one word: kept whole
  EXPECT_EQ(legend[3]->text, "reference: exact");
  auto series = find_all(svg, "g", "series");
  ASSERT_EQ(series.size(), 4u);
  std::set<std::string> colours, shapes;
  for (size_t s = 0; s < 3; ++s) {
    colours.insert(series[s]->attr.at("stroke"));
    auto marks = find_all(*series[s], "path", "point");
    ASSERT_EQ(marks.size(), 4u);
    // The shape: the path data with its numbers taken out.
    std::string d = marks[0]->attr.at("d"), shape;
    for (char ch : d)
      if (std::isalpha(static_cast<unsigned char>(ch))) shape += ch;
    shapes.insert(shape + std::to_string(std::count(d.begin(), d.end(), ' ')));
  }
  EXPECT_EQ(colours.size(), 3u);
  EXPECT_EQ(shapes.size(), 3u);
  auto ref = find_all(*series[3], "polyline", "path");
  ASSERT_EQ(ref.size(), 1u);
  EXPECT_EQ(ref[0]->attr.at("stroke-width"), "1");
  EXPECT_TRUE(find_all(*series[3], "path", "point").empty());
}

// ---- Size ----

// 20000 increments of a closed-form snap-through path lambda = d (d - 1) (d - 2) for d from 0
// to 3 (limit points at d = 1 -+ 1/sqrt(3): lambda = +-2/(3 sqrt 3) = +-0.3849) stay under 300 KB,
// draw a line without markers, and keep both limit points to a pixel.
TEST(BarpathPlot, LongRunStaysSmallAndKeepsLimitPoints) {
  const TempDir tmp_dir("barpath_long");
  std::string dir = tmp_dir.path();
  std::string t = read_file(source_path("tests/data/barpath/disp.trace.csv"));
  t = t.substr(0, t.find("\npass,") + 1);  // constants and the header row
  for (int k = 1; k <= 20000; ++k) {
    double d = 3.0 * k / 20000, lf = d * (d - 1) * (d - 2);
    t += "increment," + std::to_string(k) + ",,,,," + std::to_string(lf) + ",0,0,0," +
         std::to_string(-d) + "," + std::string(15, ',') + "1,,0,converged,,,\n";
  }
  write_file(dir + "/long.csv", t);
  ASSERT_EQ(barpath({"long.csv", "--svg", "p.svg", "--x", "-dt4"}, dir).code, 0);
  EXPECT_LT(read_file(dir + "/p.svg").size(), 300u * 1024);
  Element svg = parse_svg(dir + "/p.svg");
  EXPECT_TRUE(find_all(svg, "path", "point").empty());
  double hi = -1e9, lo = 1e9;
  for (auto [x, y] : data(svg, 0)) {
    if (x < 1) hi = std::max(hi, y);           // the local maximum at d = 0.42
    if (x > 1 && x < 2) lo = std::min(lo, y);  // the local minimum at d = 1.58
  }
  const double limit = 2 / (3 * std::sqrt(3.0));  // 0.3849
  AxisMap y = axis_map(svg, "ytick");
  const double pixel = std::fabs(y.value(0) - y.value(1));
  EXPECT_NEAR(hi, limit, 1.5 * pixel);
  EXPECT_NEAR(lo, -limit, 1.5 * pixel);
}

}  // namespace
}  // namespace nlbar::test
