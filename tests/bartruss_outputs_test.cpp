// bartruss's outputs held against what is known without the program: a report with full
// output kept byte for byte after its numbers were checked against the closed form of the
// two-bar truss, and the fields file's format in the plane and in space, as the test reads it
// and as a table reader (pandas) does.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/csv_table.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"
#include "tests/support/truss_closed_forms.h"
#include "tests/support/truss_runs.h"

namespace nlbar::test {
namespace {

// A number as a report prints it (G field: ".50000", "-730.77", ".42218E-15"), with half a unit
// of its last digit: how far the value it was rounded from can lie. A zero is printed as such
// only when the value is zero.
struct Printed {
  double value = 0.0;
  double half_unit = 0.0;
};

Printed printed(const std::string& word) {
  Printed p{std::stod(word), 0.0};
  if (p.value == 0.0) return p;
  const auto point = word.find('.'), e = word.find('E');
  if (e == std::string::npos) {
    p.half_unit = 0.5 * std::pow(10.0, -static_cast<double>(word.size() - point - 1));
  } else {
    const auto digits = static_cast<double>(e - point - 1);
    p.half_unit = 0.5 * std::pow(10.0, std::stod(word.substr(e + 1)) - digits);
  }
  return p;
}

// The printed word holds the closed-form value: within its rounding, and within the convergence
// tolerance BETOK = 1e-6 of the load by which the converged state may miss the closed form.
void expect_printed(const std::string& word, double closed, const std::string& what) {
  ASSERT_FALSE(word.empty()) << what << " is missing";
  const Printed p = printed(word);
  EXPECT_LE(std::fabs(p.value - closed), p.half_unit + 1e-6 * std::fabs(closed))
      << what << ": printed " << word << ", closed form " << closed;
}

// The rows of the table under the first line of `text` that holds `heading`, as words, up to
// the next empty line.
std::vector<std::vector<std::string>> table(const std::string& text, const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  auto at = text.find(heading);
  if (at == std::string::npos) return rows;
  at = text.find("\r\n", at) + 2;
  for (auto end = text.find("\r\n", at); end != std::string::npos && end > at;
       at = end + 2, end = text.find("\r\n", at)) {
    std::istringstream line(text.substr(at, end - at));
    rows.emplace_back();
    for (std::string w; line >> w;) rows.back().push_back(w);
  }
  return rows;
}

// 4. The two-bar truss (examples/bartruss/two_bar.dat, Green's strain) in 4 increments with
// IWRIT = 1, held byte for byte as tests/data/bartruss/two_bar_iwrit.txt. Its numbers were
// checked against the closed form before it was committed, and are checked again here on the
// held file: under arc-length control with DL = 1 the apex, free in x and z but held in x by
// symmetry, moves straight down by exactly 1 an increment (the tangent displacement for the
// load factor 1 is along z, so the predictor's arc length is the drop), so increment k starts
// at the drop w0 = k - 1 and ends at w = k. With a = 50, h = 10, EA = 2e5 and
// L0 = sqrt(a^2 + h^2) the load factor is lambda(w) = EA w (2h - w)(h - w) / L0^3
// (truss_closed_forms.h, two bars), whose slope lambda'(w) = EA (2h^2 - 6hw + 3w^2) / L0^3 is
// the tangent stiffness at the apex; the tangent displacement for the load factor 1 is
// 1/lambda'(w0), so
//   CURRENT STIFF. FACTOR = lambda'(w0) / lambda'(0),
//   INC FACTOR = lambda'(w0) (arc length 1 over the tangent displacement),
//   TOTAL LD FACTOR (the predictor's) = lambda(w0) + lambda'(w0),
//   CONV. FAC. of pass 0 = (lambda_pred - lambda(w)) / lambda_pred (the apex's residual at the
//     predicted drop w over the load there; x is balanced by symmetry),
// then the load factor after the arc-length adjustment lambda(w), each bar's force
// AN = EA (-w (2h - w)) / (2 L0^2) and length sqrt(a^2 + (h - w)^2). At the end the reactions:
// bar 1 from node 1 to the apex (a, h - w) pulls node 1 with AN / L0 times that vector, so
// node 1 takes -AN a / L0 in x and -AN (h - w) / L0 in z (the half of lambda(w)), and node 3
// the mirror image, AN a / L0 in x and the same in z.
TEST(BartrussReport, TwoBarWithFullOutputIsHeld) {
  const std::string input =
      example_with("two_bar.dat", {{"1.0  24  0  1  1  0  0", "1.0  4  1  1  1  0  0"}});
  const Outcome r = run_alone("bartruss", input);
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  const std::string held = read_file(source_path("tests/data/bartruss/two_bar_iwrit.txt"));
  EXPECT_EQ(r.report, held);

  const double a = 50.0, h = 10.0, EA = 2.0e5, L0 = std::sqrt(a * a + h * h);
  const Pyramid p{2, a, h, 1.0, {EA, 1.0, 0.0, 0.0}, Strain::kGreen};
  auto lambda = [&](double w) { return load_factor(p, w); };
  auto slope = [&](double w) { return EA * (2 * h * h - 6 * h * w + 3 * w * w) / (L0 * L0 * L0); };
  auto expect_state = [&](const std::string& text, double w, const std::string& at) {
    const auto nodes = table(text, "X-DISP.       Z-DISP.");
    ASSERT_EQ(nodes.size(), 3u) << at;
    for (int n = 0; n < 3; ++n) {
      ASSERT_EQ(nodes[n].size(), 3u) << at;
      expect_printed(nodes[n][1], 0.0, at + " x of node " + nodes[n][0]);
      expect_printed(nodes[n][2], n == 1 ? -w : 0.0, at + " z of node " + nodes[n][0]);
    }
    const auto bars = table(text, "AXIAL FORCE");
    ASSERT_EQ(bars.size(), 2u) << at;
    for (const auto& bar : bars) {
      ASSERT_EQ(bar.size(), 5u) << at;
      expect_printed(bar[3], EA * (-w * (2 * h - w)) / (2 * L0 * L0),
                     at + " force of bar " + bar[0]);
      expect_printed(bar[4], std::sqrt(a * a + (h - w) * (h - w)), at + " length of bar " + bar[0]);
    }
  };
  for (int k = 1; k <= 4; ++k) {
    const std::string block = increment_block(held, k), at = "increment " + std::to_string(k);
    const double w0 = k - 1, w = k, pred = lambda(w0) + slope(w0);
    expect_printed(value_after(block, "CURRENT STIFF. FACTOR"), slope(w0) / slope(0), at);
    expect_printed(value_after(block, "INC FACTOR"), slope(w0), at + " load step");
    expect_printed(value_after(block, "TOTAL LD FACTOR"), pred, at + " predicted load factor");
    expect_printed(value_after(block, "CONV. FAC."), (pred - lambda(w)) / pred, at + " pass 0");
    expect_printed(value_after(block, "TOTAL LOAD FACTOR AFTER ARC-L ADJUST"), lambda(w), at);
    expect_printed(value_after(block, "Z-DISP."), -w, at + " monitored");
    expect_state(block, w, at);
  }
  const std::string final = held.substr(held.find(" FINAL STATE"));
  const double w = 4.0, AN = EA * (-w * (2 * h - w)) / (2 * L0 * L0);
  expect_printed(value_after(final, "FINAL STATE AT TOTAL LOAD FACTOR"), lambda(w), "final");
  EXPECT_NEAR(-AN * (h - w) / L0, lambda(w) / 2, 1e-9 * lambda(w));
  expect_state(final, w, "final state");
  const auto reactions = table(final, "DIR      REACTION");
  ASSERT_EQ(reactions.size(), 4u);
  const std::map<std::string, double> closed{{"1 1", -AN * a / L0},
                                             {"1 3", -AN * (h - w) / L0},
                                             {"3 1", AN * a / L0},
                                             {"3 3", -AN * (h - w) / L0}};
  for (const auto& row : reactions) {
    ASSERT_EQ(row.size(), 3u);
    expect_printed(row[2], closed.at(row[0] + " " + row[1]), "reaction " + row[0] + " " + row[1]);
  }
}

// 5. The fields file of a small plane truss and a small space truss, 2 increments each.
struct FieldsCase {
  const char* example;
  int NN, NB, NDIM;
  int supports;  // the pinned nodes: all but the one loaded node
};
const FieldsCase kFieldsCases[] = {{"two_bar.dat", 3, 2, 2, 2}, {"pyramid.dat", 7, 6, 3, 6}};
constexpr int kFieldsIncrements = 2;

Outcome fields_run(const FieldsCase& c) {
  return run_alone("bartruss",
                   example_with(c.example, {{"1.0  24  0  1  1  0  0", "1.0  2  0  1  1  0  0"}}));
}

// Whether `cell` is a finite real in its shortest text: it reads back as a whole, and no text of
// fewer significant digits reads back to the same double.
bool shortest(const std::string& cell) {
  char* end = nullptr;
  const double v = std::strtod(cell.c_str(), &end);
  if (cell.empty() || *end != '\0' || !std::isfinite(v)) return false;
  std::string digits;
  for (char ch : cell.substr(0, cell.find_first_of("eE")))
    if (ch >= '0' && ch <= '9') digits += ch;
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.size() <= 1) return true;
  char fewer[40];
  std::snprintf(fewer, sizeof fewer, "%.*e", static_cast<int>(digits.size()) - 2, v);
  return std::strtod(fewer, nullptr) != v;
}

// The header, the "# " lines, the rows of every state in their order with their empty cells
// (uy in the plane, the displacements of load and bar rows, the force of node and reaction
// rows), the supports' zero displacements, reals in their shortest text, LF line ends only;
// each state's load factor as the trace has it, its reactions in balance with its load.
TEST(BartrussFields, FormatInThePlaneAndInSpace) {
  for (const FieldsCase& c : kFieldsCases) {
    SCOPED_TRACE(c.example);
    const Outcome r = fields_run(c);
    ASSERT_EQ(r.result.code, 0) << r.result.err;
    const std::string& text = r.fields;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> head{"# program = bartruss",
                                        "# input = in.dat",
                                        "# NN = " + std::to_string(c.NN),
                                        "# NB = " + std::to_string(c.NB),
                                        "# NDIM = " + std::to_string(c.NDIM),
                                        "inc,kind,id,ux,uy,uz,force"};
    const std::size_t per_state = 1 + c.NN + c.NB + c.supports;
    ASSERT_EQ(lines.size(), head.size() + (kFieldsIncrements + 1) * per_state);
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(lines[k], head[k]);
    std::vector<std::string> loads;  // the load factors of the trace's increment rows
    for (std::size_t k = 0; k < r.trace.rows.size(); ++k)
      if (r.trace.at(k, "kind") == "increment") loads.push_back(r.trace.at(k, "load_factor"));
    ASSERT_EQ(loads.size(), static_cast<std::size_t>(kFieldsIncrements));
    std::size_t at = head.size();
    for (int inc = 0; inc <= kFieldsIncrements; ++inc) {
      const std::string n = std::to_string(inc);
      auto row = [&](int id) {
        SCOPED_TRACE(lines[at]);
        const std::vector<std::string> cells = csv_cells(lines[at++]);
        EXPECT_EQ(cells.size(), 7u);
        EXPECT_EQ(cells[0], n);
        EXPECT_EQ(cells[2], std::to_string(id));
        return cells;
      };
      const auto load = row(0);
      EXPECT_EQ(load, (std::vector<std::string>{n, "load", "0", "", "", "", load[6]}));
      EXPECT_EQ(load[6], inc == 0 ? "0" : loads[inc - 1]);
      EXPECT_TRUE(shortest(load[6])) << load[6];
      for (int node = 1; node <= c.NN; ++node) {
        const auto cells = row(node);
        EXPECT_EQ(cells[1], "node");
        EXPECT_EQ(cells[6], "");
        EXPECT_EQ(cells[4].empty(), c.NDIM == 2);
        // The pyramid's crown and the two-bar truss's apex are the free nodes.
        const bool support = c.NDIM == 2 ? node != 2 : node != 1;
        for (int d = 3; d <= 5; ++d) {
          if (d == 4 && c.NDIM == 2) continue;
          EXPECT_TRUE(shortest(cells[d])) << cells[d];
          if (support || inc == 0) {
            EXPECT_EQ(cells[d], "0");
          }
        }
      }
      for (int bar = 1; bar <= c.NB; ++bar) {
        const auto cells = row(bar);
        EXPECT_EQ(cells,
                  (std::vector<std::string>{n, "bar", std::to_string(bar), "", "", "", cells[6]}));
        EXPECT_TRUE(shortest(cells[6])) << cells[6];
      }
      // The reactions at the supports, node by node: with the unit downward load they balance
      // the load factor upward and nothing sideways (the structure's own equilibrium).
      std::array<double, 3> sum{0.0, 0.0, 0.0}, size{0.0, 0.0, 0.0};
      for (int node = 1; node <= c.NN; ++node) {
        if (node == (c.NDIM == 2 ? 2 : 1)) continue;
        const auto cells = row(node);
        EXPECT_EQ(cells[1], "reac");
        EXPECT_EQ(cells[6], "");
        EXPECT_EQ(cells[4].empty(), c.NDIM == 2);
        for (int d = 3; d <= 5; ++d) {
          if (d == 4 && c.NDIM == 2) continue;
          EXPECT_TRUE(shortest(cells[d])) << cells[d];
          if (inc == 0) {
            EXPECT_EQ(cells[d], "0");
          }
          sum[d - 3] += std::stod(cells[d]);
          size[d - 3] += std::fabs(std::stod(cells[d]));
        }
      }
      const double lambda = std::stod(load[6]);
      EXPECT_NEAR(sum[2], lambda, 1e-9 * std::max(1.0, size[2]));
      EXPECT_NEAR(sum[0], 0.0, 1e-9 * std::max(1.0, size[0]));
      EXPECT_NEAR(sum[1], 0.0, 1e-9 * std::max(1.0, size[1]));
    }
    EXPECT_EQ(at, lines.size());
  }
}

// Springs where the two-bar truss is held and where it is free: a spring on node 1's restrained
// x does not take the support's reaction away, and one under the apex carries part of the load.
// At every state the reactions (supports and springs, the ground's whole force) balance the
// load; the report's SPRING lines give each spring's own force -K u.
TEST(BartrussFields, ReactionsWithSpringsBalanceTheLoad) {
  const std::string input = example_with(
      "two_bar.dat",
      {{"1.0  24  0  1  1  0  0", "1.0  4  0  1  1  0  0"},
       {"0                            NSPR - no springs", "2\n1  1  1000.0\n2  3  100.0"}});
  const Outcome r = run_alone("bartruss", input);
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  std::map<int, double> load;
  std::map<int, std::map<int, std::array<std::string, 3>>> reac;  // by state, node
  std::map<int, double> apex_z;
  std::istringstream in(r.fields);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("inc,", 0) == 0) continue;
    const std::vector<std::string> c = csv_cells(line);
    const int inc = std::stoi(c[0]), id = std::stoi(c[2]);
    if (c[1] == "load") load[inc] = std::stod(c[6]);
    if (c[1] == "node" && id == 2) apex_z[inc] = std::stod(c[5]);
    if (c[1] == "reac") reac[inc][id] = {c[3], c[4], c[5]};
  }
  ASSERT_EQ(load.size(), 5u);
  for (const auto& [inc, nodes] : reac) {
    SCOPED_TRACE(inc);
    // Nodes 1 and 3 held in x and z, node 2 held by its spring in z only.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes.at(2)[0], "");
    EXPECT_EQ(nodes.at(2)[2].empty(), false);
    const double x1 = std::stod(nodes.at(1)[0]), x3 = std::stod(nodes.at(3)[0]);
    const double z =
        std::stod(nodes.at(1)[2]) + std::stod(nodes.at(2)[2]) + std::stod(nodes.at(3)[2]);
    EXPECT_NEAR(x1 + x3, 0.0, 1e-9 * std::fabs(x1) + 1e-12);
    EXPECT_NEAR(z, load.at(inc), 1e-9 * (std::fabs(load.at(inc)) + 1.0));
    EXPECT_EQ(std::stod(nodes.at(2)[2]), -(apex_z.at(inc) * 100.0));
    if (inc > 0) {
      EXPECT_GT(x1, 0.0);  // the compressed left bar pushes node 1 outward
    }
  }
  // The report's last state, at an apex drop of 4: the bars' 579.30 of the closed form and the
  // apex spring's 100 x 4; the support keeps its reaction, its restrained spring carries nothing.
  const std::string end = r.report.substr(r.report.find("FINAL STATE"));
  for (const char* line : {"FINAL STATE AT TOTAL LOAD FACTOR =    979.30", "      1   1    2413.7",
                           "      1   1    .00000     SPRING", "      2   3    400.00     SPRING"})
    EXPECT_NE(end.find(line), std::string::npos) << line << "\n" << end;
}

// The same files as a table reader takes them: the system's Python with pandas, the "# " lines
// as comments. The columns by name, an integer increment and id, a text kind and real
// displacements and forces, the empty cells as missing values.
TEST(BartrussFields, ReadByPandas) {
  if (!file_exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is missing";
  const std::string script = R"(import sys
try:
    import pandas
except ImportError:
    sys.exit(77)
d = pandas.read_csv(sys.argv[1], comment="#")
print(",".join(d.columns))
print(",".join(str(t) for t in d.dtypes))
print(len(d), int(d.uy.isna().sum()), int(d.force.isna().sum()), int(d.ux.isna().sum()))
)";
  for (const FieldsCase& c : kFieldsCases) {
    SCOPED_TRACE(c.example);
    const Outcome r = fields_run(c);
    ASSERT_EQ(r.result.code, 0) << r.result.err;
    const TempDir dir("bartruss_pandas");
    write_file(dir.path() + "/f.csv", r.fields);
    write_file(dir.path() + "/read.py", script);
    const RunResult py = run("/usr/bin/python3", {"read.py", "f.csv"}, dir.path());
    if (py.code == 77) GTEST_SKIP() << "pandas is missing for /usr/bin/python3";
    ASSERT_EQ(py.code, 0) << py.err;
    const int states = kFieldsIncrements + 1;
    const int rows = states * (1 + c.NN + c.NB + c.supports);
    // uy is missing in every row of the plane, and in the load and bar rows in space; the
    // force in the node and reaction rows; ux in the load and bar rows.
    const int uy = c.NDIM == 2 ? rows : states * (1 + c.NB);
    EXPECT_EQ(py.out,
              "inc,kind,id,ux,uy,uz,force\n"
              "int64,object,int64,float64,float64,float64,float64\n" +
                  std::to_string(rows) + " " + std::to_string(uy) + " " +
                  std::to_string(states * (c.NN + c.supports)) + " " +
                  std::to_string(states * (1 + c.NB)) + "\n");
  }
}

}  // namespace
}  // namespace nlbar::test
