// barpath on truss runs: bartruss solves the two-bar example (examples/bartruss/two_bar.dat)
// here, and barpath's table, its four plot kinds and its refusals are checked against that
// structure's closed form and against the run's own report. The example's arc length of 1.0
// moves the apex straight down by 1 per increment, so increment k ends at u2z = -k with the
// load factor P(k) = EA w (2h - w)(h - w) / L0^3 (w = k, h = 10, L0 = sqrt(2600), EA = 2e5),
// and the tangent has one negative pivot from increment 6 to 16 (the example's notes).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/barpath.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

constexpr int kIncrements = 24;

double closed_form(double w) {
  const double EA = 2.0e5, h = 10.0, L0 = std::sqrt(2600.0);
  return EA * w * (2 * h - w) * (h - w) / (L0 * L0 * L0);
}

// The example run in `dir`: its trace t.csv, its fields file f.csv and its report r.txt.
void run_two_bar(const std::string& dir) {
  write_file(dir + "/two_bar.dat", read_file(source_path("examples/bartruss/two_bar.dat")));
  const RunResult r =
      run(exe("bartruss"), {"--trace", "t.csv", "--fields", "f.csv", "two_bar.dat", "r.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
}

// The cells of each line of a table after its header.
std::vector<std::vector<std::string>> rows(const std::string& table) {
  std::vector<std::vector<std::string>> out;
  const std::vector<std::string> lines = split(table, "\n");
  for (size_t k = 1; k < lines.size(); ++k) out.push_back(split(lines[k] + ",", ","));
  return out;
}

constexpr const char* kHeader =
    "report,inc,load_factor,u2z,corrections,conv_factor,stiff_factor,neg_pivots,bifurcation,"
    "failed";

// The report's lines of increment 7 and the trace's increment row 7 marked with a probable
// bifurcation point, as the run writes them when the negative pivots jump by more than one.
void mark_bifurcation_at_7(const std::string& dir) {
  std::string report = read_file(dir + "/r.txt");
  const std::string inc7 = " INCREMENT NO. =     7\r\n";
  const size_t at = report.find(inc7);
  ASSERT_NE(at, std::string::npos);
  report.insert(
      at + inc7.size(),
      "\r\n PROBABLE BIFURCATION POINT PASSED: NO. OF NEG. PIVS. FROM     1 TO     3\r\n");
  write_file(dir + "/r.txt", report);
  std::vector<std::string> lines = split(read_file(dir + "/t.csv"), "\n");
  int column = -1;
  for (std::string& l : lines) {
    std::vector<std::string> cells = split(l + ",", ",");
    if (cells[0] == "kind") {
      for (size_t k = 0; k < cells.size(); ++k)
        if (cells[k] == "bifurcation") column = static_cast<int>(k);
    } else if (cells[0] == "increment" && cells[1] == "7") {
      ASSERT_GE(column, 0);
      cells[column] = "1";
      l.clear();
      for (size_t k = 0; k + 1 < cells.size(); ++k) l += (k ? "," : "") + cells[k];
    }
  }
  std::string trace;
  for (const std::string& l : lines) trace += l + "\n";
  write_file(dir + "/t.csv", trace);
}

// The table of the trace and of the report: the truss's layout, increment 0 the unloaded
// start, then the closed form at full precision from the trace and to the report's digits
// (u2z G13.5, the load factor after the arc-length adjustment G13.4) from the report.
TEST(BarpathTruss, TableOfTheTraceAndOfTheReport) {
  const TempDir tmp("barpath_truss_table");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  for (const std::string file : {"t.csv", "r.txt"}) {
    SCOPED_TRACE(file);
    const RunResult r = barpath({file}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), kHeader);
    const auto table = rows(r.out);
    ASSERT_EQ(table.size(), kIncrements + 1u);
    EXPECT_EQ(table[0], (std::vector<std::string>{file, "0", "0", "0", "", "", "", "", "0", "0"}));
    const bool trace = file == "t.csv";
    for (int k = 1; k <= kIncrements; ++k) {
      SCOPED_TRACE(k);
      const std::vector<std::string>& c = table[k];
      ASSERT_EQ(c.size(), 10u);
      EXPECT_EQ(c[1], std::to_string(k));
      const double P = closed_form(k);
      EXPECT_NEAR(std::stod(c[2]), P, trace ? 1e-9 * 600 : 5e-4 * std::fabs(P) + 1e-2);
      EXPECT_NEAR(std::stod(c[3]), -k, trace ? 1e-12 * k : 5e-5 * k);
      EXPECT_EQ(c[7], k >= 6 && k <= 16 ? "1" : "0");
      EXPECT_EQ(c[8], "0");  // no bifurcation
      EXPECT_EQ(c[9], "0");  // converged
    }
  }
}

TEST(BarpathTruss, BifurcationInTheTableAndOnThePath) {
  const TempDir tmp("barpath_truss_bifurcation");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  mark_bifurcation_at_7(dir);
  for (const std::string file : {"t.csv", "r.txt"}) {
    SCOPED_TRACE(file);
    const RunResult r = barpath({file, "--csv", "t.table", "--svg", "p.svg"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto table = rows(read_file(dir + "/t.table"));
    ASSERT_EQ(table.size(), kIncrements + 1u);
    for (int k = 0; k <= kIncrements; ++k) EXPECT_EQ(table[k][8], k == 7 ? "1" : "0") << k;
    // One diamond on the path, at increment 7: (drop 7, P(7)).
    const Element svg = parse_svg(dir + "/p.svg");
    const auto marks = find_all(svg, "path", "bifurcation");
    ASSERT_EQ(marks.size(), 1u);
    const std::string d = marks[0]->attr.at("d");  // M x,y-8 ...
    const double px = std::stod(d.substr(1)), py = std::stod(d.substr(d.find(',') + 1)) + 8;
    EXPECT_NEAR(axis_map(svg, "xtick").value(px), 7.0, 0.02);
    EXPECT_NEAR(axis_map(svg, "ytick").value(py), closed_form(7), 2.0);
    std::vector<std::string> legend;
    for (const Element* e : find_all(*find_all(svg, "g", "legend").at(0), "text"))
      legend.push_back(e->text);
    EXPECT_EQ(legend, (std::vector<std::string>{file.substr(0, file.find('.')), "negative pivots",
                                                "probable bifurcation point passed"}));
  }
}

// The data values of the points of polyline `k` of a plot.
std::vector<std::pair<double, double>> data(const Element& svg, size_t k, bool logy = false) {
  const AxisMap x = axis_map(svg, "xtick"), y = axis_map(svg, "ytick", logy);
  std::vector<std::pair<double, double>> out;
  for (auto [px, py] : points(*find_all(svg, "polyline", "path").at(k)))
    out.push_back({x.value(px), y.value(py)});
  return out;
}

// Every plot kind from the trace: the path against the monitored displacement that moves most
// (the apex drop, -u2z), the convergence of each increment's passes, the passes per increment
// as the trace's pass rows count them, the load steps and the arc length of 1.0.
TEST(BarpathTruss, EveryPlotKind) {
  const TempDir tmp("barpath_truss_plots");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  const RunResult r =
      barpath({"t.csv", "--svg", "path.svg", "--svg", "conv.svg", "--plot", "convergence", "--svg",
               "passes.svg", "--plot", "passes", "--svg", "steps.svg", "--plot", "steps"},
              dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The trace's pass rows per increment, and its load steps (the predictor's, before the
  // arc-length adjustment).
  std::vector<int> passes(kIncrements + 1, 0);
  std::vector<double> load_steps;
  size_t step_column = 0;
  for (const std::string& l : split(read_file(dir + "/t.csv"), "\n")) {
    const std::vector<std::string> cells = split(l + ",", ",");
    if (cells[0] == "kind")
      while (cells.at(step_column) != "load_step") ++step_column;
    if (cells[0] == "pass") ++passes.at(std::stoi(cells[1]));
    if (cells[0] == "increment") load_steps.push_back(std::stod(cells.at(step_column)));
  }
  ASSERT_EQ(load_steps.size(), size_t(kIncrements));

  const Element path = parse_svg(dir + "/path.svg");
  EXPECT_EQ(find_all(path, "text", "xlabel").at(0)->text,
            "-u2z, z-displacement of node 2, sign flipped");
  EXPECT_EQ(find_all(path, "text", "ylabel").at(0)->text, "Load factor");
  const auto drawn = data(path, 0);
  ASSERT_EQ(drawn.size(), kIncrements + 1u);
  for (int k = 0; k <= kIncrements; ++k) {
    EXPECT_NEAR(drawn[k].first, k, 0.05) << k;
    EXPECT_NEAR(drawn[k].second, closed_form(k), 5.0) << k;
  }
  ASSERT_EQ(find_all(path, "polyline", "negpiv").size(), 1u);
  EXPECT_EQ(points(*find_all(path, "polyline", "negpiv")[0]).size(), 11u);  // increments 6..16

  const Element conv = parse_svg(dir + "/conv.svg");
  EXPECT_EQ(find_all(conv, "polyline", "path").size(), size_t(kIncrements));
  for (int k = 1; k <= kIncrements; ++k)
    EXPECT_EQ(data(conv, k - 1, true).size(), size_t(passes[k])) << k;

  const Element per = parse_svg(dir + "/passes.svg");
  const auto counts = data(per, 0);
  ASSERT_EQ(counts.size(), size_t(kIncrements));
  for (int k = 1; k <= kIncrements; ++k) {
    EXPECT_NEAR(counts[k - 1].first, k, 0.05);
    EXPECT_NEAR(counts[k - 1].second, passes[k], 0.05);
  }

  const Element steps = parse_svg(dir + "/steps.svg");
  ASSERT_EQ(find_all(steps, "g", "series").size(), 2u);  // load step, arc length
  // The arc lengths on an axis of their own size.
  ASSERT_EQ(barpath({"t.csv", "--svg", "arc.svg", "--plot", "steps", "--yrange", "0:2"}, dir).code,
            0);
  const auto arc = data(parse_svg(dir + "/arc.svg"), 1);
  ASSERT_EQ(arc.size(), size_t(kIncrements));
  for (const auto& [inc, length] : arc) EXPECT_NEAR(length, 1.0, 0.01) << inc;
  const auto step = data(steps, 0);
  ASSERT_EQ(step.size(), size_t(kIncrements));
  for (int k = 1; k <= kIncrements; ++k)
    EXPECT_NEAR(step[k - 1].second, load_steps[k - 1], 3.0) << k;
}

// The two-bar truss at apex drop w: the bar force of Green's strain, EA (L^2 - L0^2) / (2 L0^2)
// with L^2 = a^2 + (h - w)^2, and the reactions at node 1 that hold the left bar's pull (the
// force over L0 along the bar, a = 50 across and h - w up): their z is half the load.
struct TwoBarState {
  double N, reac_x, reac_z;
};
TwoBarState two_bar_state(double w) {
  const double EA = 2.0e5, a = 50.0, h = 10.0, L0 = std::sqrt(2600.0);
  const double N = EA * (a * a + (h - w) * (h - w) - L0 * L0) / (2 * L0 * L0);
  return {N, -N * a / L0, -N * (h - w) / L0};
}

// The fields file beside the trace or the report, or alone, gives the quantities the trace has
// not: a bar's force, the reactions and any node's displacement, in the table after the
// monitored ones and on the path; each against the closed form at apex drop k.
TEST(BarpathTruss, QuantitiesFromTheFieldsFile) {
  const TempDir tmp("barpath_truss_fields");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  EXPECT_NEAR(two_bar_state(3).reac_z, closed_form(3) / 2, 1e-9 * 600);
  const std::vector<std::vector<std::string>> calls = {
      {"t.csv", "f.csv"}, {"r.txt", "f.csv"}, {"f.csv"}};
  for (const auto& inputs : calls) {
    SCOPED_TRACE(inputs[0]);
    const bool alone = inputs.size() == 1;
    const std::string monitored = alone ? "" : ",u2z";
    for (const auto& [x, y] : {std::pair{"force1", "reac1z"}, std::pair{"reac1x", "u2x"}}) {
      std::vector<std::string> args = inputs;
      for (const char* a : {"--csv", "q.table", "--x", x, "--y", y}) args.push_back(a);
      const RunResult r = barpath(args, dir);
      ASSERT_EQ(r.code, 0) << r.err;
      const std::string table = read_file(dir + "/q.table");
      EXPECT_EQ(table.substr(0, table.find('\n')),
                "report,inc,load_factor" + monitored + "," + x + "," + y +
                    ",corrections,conv_factor,stiff_factor,neg_pivots,bifurcation,failed");
      const auto t = rows(table);
      ASSERT_EQ(t.size(), kIncrements + 1u);
      const size_t at = alone ? 3 : 4;
      for (int k = 0; k <= kIncrements; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t[k][0], inputs[0]);
        EXPECT_EQ(t[k][1], std::to_string(k));
        const TwoBarState s = two_bar_state(k);
        if (std::string(x) == "force1") {
          EXPECT_NEAR(std::stod(t[k][at]), s.N, 1e-9 * 4000);
          EXPECT_NEAR(std::stod(t[k][at + 1]), s.reac_z, 1e-9 * 600);
        } else {
          EXPECT_NEAR(std::stod(t[k][at]), s.reac_x, 1e-9 * 4000);
          EXPECT_NEAR(std::stod(t[k][at + 1]), 0.0, 1e-9);  // the apex moves straight down
        }
        // A fields file alone has no passes: its pass cells stay empty.
        if (alone) {
          EXPECT_EQ(t[k][at + 2], "");
        }
      }
    }
  }
  // The path of a bar force against any node's displacement from the fields file alone.
  const RunResult r = barpath({"f.csv", "--svg", "p.svg", "--x", "-u2z", "--y", "force1"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const Element svg = parse_svg(dir + "/p.svg");
  EXPECT_EQ(find_all(svg, "text", "ylabel").at(0)->text, "force1, axial force of bar 1");
  const auto drawn = data(svg, 0);
  ASSERT_EQ(drawn.size(), kIncrements + 1u);
  for (int k = 0; k <= kIncrements; ++k) {
    EXPECT_NEAR(drawn[k].first, k, 0.05) << k;
    EXPECT_NEAR(drawn[k].second, two_bar_state(k).N, 20.0) << k;
  }
}

// A quantity the run does not have is refused in one line naming what it has; nothing is
// written.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

class TrussRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(TrussRefusals, OneLineNothingWritten) {
  const TempDir tmp("barpath_truss_refusal");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  copy_fixture("arc.trace.csv", dir, "arc.csv");
  const RunResult r = barpath(GetParam().args, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().message + "\n");
  EXPECT_FALSE(file_exists(dir + "/p.svg"));
  EXPECT_FALSE(file_exists(dir + "/p.html"));
  EXPECT_FALSE(file_exists(dir + "/t.table"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrussRefusals,
    ::testing::Values(
        Refusal{"no_such_monitor",
                {"t.csv", "--svg", "p.svg", "--x", "u99z"},
                "barpath: --x u99z: no such monitored displacement in t.csv (its monitored "
                "displacements are u2z); every node's displacements come from the run's fields "
                "file (bartruss --fields FILE) given beside t.csv"},
        Refusal{"other_direction",
                {"r.txt", "--svg", "p.svg", "--y", "-u2x"},
                "barpath: --y -u2x: no such monitored displacement in r.txt (its monitored "
                "displacements are u2z); every node's displacements come from the run's fields "
                "file (bartruss --fields FILE) given beside r.txt"},
        Refusal{"bar_variable",
                {"t.csv", "--svg", "p.svg", "--x", "dt4"},
                "barpath: --x dt4: t.csv is a truss run of bartruss, which has no bar variable "
                "(its monitored displacements are u2z)"},
        Refusal{"bar_force",
                {"t.csv", "--svg", "p.svg", "--y", "force"},
                "barpath: --y force: t.csv is a truss run of bartruss, whose bars' forces are "
                "force1, force2, ... (from its fields file)"},
        Refusal{"monitor_of_a_bar",
                {"arc.csv", "t.csv", "--svg", "p.svg", "--x", "u2z"},
                "barpath: --x u2z: arc.csv is a run of bararc, which has no truss nodes or bars "
                "(its variables are dt1 to dt4, its bar's force is force)"},
        Refusal{"not_a_monitor_name",
                {"t.csv", "--svg", "p.svg", "--x", "u0z"},
                "barpath: --x u0z: not one of dtN, -dtN, lambda, loadN, reacN, force, inc, pass "
                "(N 1 to 5), or a truss's uNd, -uNd, reacNd (node N, direction d: x, y or z), "
                "forceB (bar B) (barpath --help shows the usage)"},
        Refusal{"no_bar_zero",
                {"t.csv", "f.csv", "--svg", "p.svg", "--y", "force0"},
                "barpath: --y force0: not one of dtN, -dtN, lambda, loadN, reacN, force, inc, "
                "pass (N 1 to 5), or a truss's uNd, -uNd, reacNd (node N, direction d: x, y or "
                "z), forceB (bar B) (barpath --help shows the usage)"},
        Refusal{"reaction_without_fields",
                {"t.csv", "--svg", "p.svg", "--y", "reac1x"},
                "barpath: --y reac1x: t.csv gives no reactions or bar forces: they come from the "
                "run's fields file (bartruss --fields FILE) given beside t.csv"},
        Refusal{"reaction_at_a_free_node",
                {"t.csv", "f.csv", "--svg", "p.svg", "--y", "reac2z"},
                "barpath: --y reac2z: f.csv holds no reaction at node 2 in z (no support, "
                "prescribed displacement or spring there)"},
        Refusal{"y_of_a_plane_truss",
                {"t.csv", "f.csv", "--csv", "t.table", "--y", "reac1y"},
                "barpath: --y reac1y: f.csv is of a plane truss (NDIM = 2), which has x and z "
                "only"},
        Refusal{"bar_beyond_NB",
                {"t.csv", "f.csv", "--svg", "p.svg", "--x", "force3"},
                "barpath: --x force3: f.csv is of a truss of 2 bars (NB)"},
        Refusal{"node_beyond_NN",
                {"f.csv", "--svg", "p.svg", "--x", "-u4z"},
                "barpath: --x -u4z: f.csv is of a truss of 3 nodes (NN)"},
        Refusal{"field_quantity_of_a_bar",
                {"arc.csv", "f.csv", "--svg", "p.svg", "--y", "force1"},
                "barpath: --y force1: arc.csv is a run of bararc, which has no truss nodes or "
                "bars (its variables are dt1 to dt4, its bar's force is force)"},
        Refusal{"one_table_one_layout",
                {"t.csv", "arc.csv", "--csv", "t.table"},
                "barpath: --csv: the columns of arc.csv are not those of t.csv (a truss's table "
                "has its monitored displacements in place of the bar's variables): one table "
                "holds runs of one layout"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// A fields file whose truss input is not where it names it (a relative name, read from another
// directory): the page is refused in one line that says how to give the input, and no file is
// left behind; --input gives it.
TEST(BarpathTruss, PageOfAFieldsFileWithoutItsInput) {
  const TempDir tmp("barpath_truss_no_input");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  const std::string away = dir + "/away";
  std::filesystem::create_directory(away);
  write_file(away + "/f.csv", read_file(dir + "/f.csv"));
  const RunResult r = barpath({"f.csv", "--html", "p.html"}, away);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "barpath: two_bar.dat: cannot open the truss input (No such file or directory); "
            "--input FILE names it where the fields file's is not\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(away), {}), 1);
  const RunResult given = barpath({"f.csv", "--input", "../two_bar.dat", "--html", "p.html"}, away);
  EXPECT_EQ(given.code, 0) << given.err;
  EXPECT_TRUE(file_exists(away + "/p.html"));
}

// The page of a truss run holds its monitored displacements and its bifurcation flags as
// columns of their own, and no bar variables.
TEST(BarpathTruss, PageData) {
  const TempDir tmp("barpath_truss_page");
  const std::string dir = tmp.path();
  run_two_bar(dir);
  const RunResult r = barpath({"t.csv", "--html", "p.html"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string html = read_file(dir + "/p.html");
  EXPECT_NE(html.find("\"program\":\"bartruss\""), std::string::npos);
  EXPECT_NE(html.find("\"nv\":0,\"monitors\":[\"u2z\"]"), std::string::npos);
  EXPECT_NE(html.find("\"u2z\":"), std::string::npos);
  EXPECT_NE(html.find("\"bif\":"), std::string::npos);
  for (const char* bar : {"\"dt1\":", "\"reac1\":", "\"force\":"})
    EXPECT_EQ(html.find(bar), std::string::npos) << bar;
  EXPECT_EQ(html.find("\"view\":"), std::string::npos);
  // With the fields file, the structure view: the pinned ends 1 and 3 (codes in x and z, none
  // in y for a plane truss), the unit load down at the apex, no springs, 25 states.
  ASSERT_EQ(barpath({"t.csv", "f.csv", "--html", "v.html"}, dir).code, 0);
  const std::string view = read_file(dir + "/v.html");
  EXPECT_NE(view.find("\"view\":{\"ndim\":2,\"nn\":3,\"nb\":2,"), std::string::npos);
  EXPECT_NE(view.find("\"supports\":[[1,1,0,1],[3,1,0,1]],\"loads\":[[2,0,0,-1]],\"springs\":[],"
                      "\"inc\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24]"),
            std::string::npos);
}

}  // namespace
}  // namespace nlbar::test
