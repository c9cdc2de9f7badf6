// The texts of the examples quote numbers from their reports. Each row below names an example,
// the text that quotes a number (the README, the bararc examples' README or the example file
// itself) and the number as written there; the test finds the quoted text and then a value in
// the example's report that the quoted digits round from. A run whose numbers move, or a text
// edited into a number no run shows, fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

struct Quote {
  const char* program;
  const char* example;  // under examples/
  const char* text;     // the file that quotes the number
  const char* number;   // as the text writes it
  bool drop = false;    // a drop d of node 2: the report shows it as the displacement -d
};

const char* const kReadme = "README.md";
const char* const kArcReadme = "examples/bararc/README.md";

const Quote kQuotes[] = {
    {"barnew", "barnew/zero.dat", kReadme, "-5.2144"},
    {"barnew", "barnew/far.dat", kReadme, "-39.240"},
    {"baritr", "baritr/green_full.dat", kReadme, "-9.0761"},
    {"baritr", "baritr/engineering_full.dat", kReadme, "-9.0755"},
    {"baritr", "baritr/log_full.dat", kReadme, "-9.0753"},
    {"baritr", "baritr/logvol_full.dat", kReadme, "-9.0751"},
    {"baritr", "baritr/displacement.dat", "examples/baritr/displacement.dat", "-899.91"},
    {"baritr", "baritr/displacement.dat", "examples/baritr/displacement.dat", "-2499.8"},
    {"baritr", "baritr/displacement.dat", "examples/baritr/displacement.dat", "1099.9"},
    {"bararc", "bararc/snap_arc.dat", kReadme, "47.8"},
    {"bararc", "bararc/snap_arc.dat", kReadme, "-47.8"},
    {"bararc", "bararc/snap_arc.dat", kArcReadme, "47.82"},
    {"bararc", "bararc/snap_arc.dat", kArcReadme, "-47.82"},
    {"bararc", "bararc/snap_arc.dat", kArcReadme, "1.000"},
    {"bararc", "bararc/switch.dat", kArcReadme, "12.25"},
    {"bararc", "bararc/switch.dat", kArcReadme, ".4303"},
    {"bararc", "bararc/switch.dat", kArcReadme, ".5000"},
    {"bararc", "bararc/sign_rule.dat", kArcReadme, ".2004"},
    {"bararc", "bararc/sign_rule.dat", "examples/bararc/sign_rule.dat", ".2004"},
    {"bararc", "bararc/lsearch.dat", kArcReadme, ".2000"},
    {"bararc", "bararc/lsearch.dat", kArcReadme, ".2576"},
    {"bararc", "bararc/lsearch.dat", "examples/bararc/lsearch.dat", ".2576"},
    {"bararc", "bararc/lsearch.dat", kArcReadme, "1.7693", true},
    {"bararc", "bararc/lsearch.dat", kArcReadme, "8.2307", true},
    {"bararc", "bararc/lsearch.dat", kArcReadme, "-1453.1"},
    {"bararc", "bararc/lsearch.dat", kArcReadme, "300.00"},
};

// Every number of the report: tokens that read completely as a real (".2004", "-.5E-01").
std::vector<double> numbers_of(const std::string& report) {
  std::vector<double> out;
  size_t i = 0;
  while (i < report.size()) {
    while (i < report.size() && (report[i] == ' ' || report[i] == '\r' || report[i] == '\n' ||
                                 report[i] == '=' || report[i] == ','))
      ++i;
    size_t j = i;
    while (j < report.size() && report[j] != ' ' && report[j] != '\r' && report[j] != '\n') ++j;
    if (j > i) {
      std::string token = report.substr(i, j - i);
      char* end = nullptr;
      double v = std::strtod(token.c_str(), &end);
      if (end == token.c_str() + token.size() && std::isfinite(v)) out.push_back(v);
    }
    i = j;
  }
  return out;
}

// Half a unit in the last place the quote writes: "47.8" stands for 47.75 to 47.85.
double half_unit(const std::string& number) {
  size_t dot = number.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
  return 0.5 * std::pow(10.0, -decimals);
}

std::string report_of(const std::string& program, const std::string& example,
                      const std::string& dir) {
  RunResult r = run(exe(program), {source_path("examples/" + example), "report.txt"}, dir);
  EXPECT_EQ(r.code, 0) << example << ": " << r.err;
  return read_file(dir + "/report.txt");
}

TEST(Examples, EveryQuotedNumberIsOneItsReportShows) {
  for (const Quote& q : kQuotes) {
    SCOPED_TRACE(std::string(q.example) + " quoted in " + q.text + " as " + q.number);
    EXPECT_NE(read_file(source_path(q.text)).find(q.number), std::string::npos)
        << "the text no longer quotes this number";
    const TempDir tmp("examples");
    const std::string& dir = tmp.path();
    const double quoted = q.drop ? -std::strtod(q.number, nullptr) : std::strtod(q.number, nullptr);
    const double tolerance = half_unit(q.number) * (1.0 + 1e-9);
    bool found = false;
    for (double v : numbers_of(report_of(q.program, q.example, dir)))
      found = found || std::fabs(v - quoted) <= tolerance;
    EXPECT_TRUE(found) << "no value of the report rounds to " << q.number;
  }
}

// accel.dat says the accelerated run needs half the passes of plain modified Newton-Raphson:
// 17 "ITERN. NO." lines against 34 with IACC = 0.
TEST(Examples, AccelerationHalvesModifiedNewtonPasses) {
  auto passes = [](const std::string& report) {
    int n = 0;
    for (size_t at = report.find("ITERN. NO."); at != std::string::npos;
         at = report.find("ITERN. NO.", at + 1))
      ++n;
    return n;
  };
  const std::string text = read_file(source_path(kArcReadme));
  EXPECT_NE(text.find("needs 34 passes where the accelerated run needs 17"), std::string::npos);
  const TempDir tmp("examples_accel");
  const std::string& dir = tmp.path();
  EXPECT_EQ(passes(report_of("bararc", "bararc/accel.dat", dir)), 17);
  std::string input = read_file(source_path("examples/bararc/accel.dat"));
  const std::string accelerated = "10.0  4  1  0  0  1  0";
  ASSERT_NE(input.find(accelerated), std::string::npos);
  input.replace(input.find(accelerated), accelerated.size(), "10.0  4  1  0  0  0  0");
  write_file(dir + "/plain.dat", input);
  RunResult r = run(exe("bararc"), {"plain.dat", "plain.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(passes(read_file(dir + "/plain.txt")), 34);
}

// The README's convergence study runs lsearch.dat with other methods (ITERTY, ITEMX and ILSMX
// changed in its iteration record) and quotes numbers of those runs.
TEST(Examples, TheConvergenceStudyQuotesItsRuns) {
  const std::string readme = read_file(source_path(kReadme));
  const std::string input = read_file(source_path("examples/bararc/lsearch.dat"));
  const std::string record = "1.0E-6  1  20  4 ";
  ASSERT_NE(input.find(record), std::string::npos);
  const TempDir tmp("examples_study");
  auto report = [&](const std::string& name, const std::string& controls, int code) {
    std::string text = input;
    text.replace(text.find(record), record.size(), controls);
    write_file(tmp.path() + "/" + name + ".dat", text);
    RunResult r = run(exe("bararc"), {name + ".dat", name + ".txt"}, tmp.path());
    EXPECT_EQ(r.code, code) << name << ": " << r.err;
    return read_file(tmp.path() + "/" + name + ".txt");
  };
  const std::string full = report("full", "1.0E-6  1  30  0 ", 0);
  const std::string searched = report("full_ls", "1.0E-6  1  30  4 ", 0);
  const std::string modified = report("modified", "1.0E-6  2  30  0 ", 1);
  for (const char* quoted : {".26259", "3.2290", ".15654E-02", ".35652E-05", ".18630E-10"}) {
    EXPECT_NE(readme.find(quoted), std::string::npos) << quoted;
    EXPECT_NE(full.find(std::string("CONV. FAC. =    ") + quoted), std::string::npos) << quoted;
  }
  for (const char* step : {".2000", ".2576"})
    EXPECT_NE(searched.find(std::string("S-L =     ") + step), std::string::npos) << step;
  // The modified run gets through increment 2 and stops in increment 3.
  EXPECT_NE(modified.find("INCREMENT NO. =     3"), std::string::npos);
  EXPECT_EQ(modified.find("INCREMENT NO. =     4"), std::string::npos);
  // Why modified Newton-Raphson keeps up in increment 2: it ends at the mirror image of
  // increment 1 (DT(4) = -1.7693, then -8.2307: node 2 at z = 3.2307, then -3.2307), in 7
  // passes to full's 8; increment 1 takes it 21 to full's 4.
  for (const char* quoted : {"DT(4) = -1.7693, then -8.2307", "(7 passes to 8)",
                             "increment 1 takes it 21 passes", "(full Newton-Raphson 4)"})
    EXPECT_NE(readme.find(quoted), std::string::npos) << quoted;
  for (const char* dt : {"-1.7693    ", "-8.2307    "})
    EXPECT_NE(modified.find(std::string(".00000     ") + dt), std::string::npos) << dt;
  auto passes_of = [](const std::string& report, int inc) {
    const std::string head = " INCREMENT NO. =     " + std::to_string(inc);
    const size_t from = report.find(head), to = report.find(" INCREMENT NO. =", from + 1);
    int n = 0;
    for (size_t at = report.find(" ITERN. NO. =", from); at < to && at != std::string::npos;
         at = report.find(" ITERN. NO. =", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(passes_of(full, 1), 4);
  EXPECT_EQ(passes_of(modified, 1), 21);
  EXPECT_EQ(passes_of(full, 2), 8);
  EXPECT_EQ(passes_of(modified, 2), 7);
}

}  // namespace
}  // namespace nlbar::test
