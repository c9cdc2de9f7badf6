// barnew run as a user would, on the shallow inclined bar of the examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/run.h"

namespace nlbar::test {
namespace {

// Shallow-bar equilibrium of the example bar with only w = DT(4) free: the axial force is
// N = EA/AL^2 (Z0 w + w^2 / 2) and the vertical balance at node 2 is
// N (Z0 + w) / AL + k w = -Q. With EA = 5e7, AL = 2500, Z0 = 25, k = 0.5:
// 0.0016 w (w + 25)(w + 50) + 0.5 w + Q = 0. Bisection on a bracket holding one root.
double equilibrium(double Q, double lo, double hi) {
  const auto f = [Q](double w) { return 0.0016 * w * (w + 25.0) * (w + 50.0) + 0.5 * w + Q; };
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if ((f(lo) < 0) == (f(mid) < 0))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

std::vector<std::string> lines_after(const std::vector<std::string>& lines,
                                     const std::string& label) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == label) out.push_back(lines[i + 1]);
  return out;
}

std::vector<std::string> pass_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
               [](const std::string& l) { return l.rfind(" ITERN. NO. = ", 0) == 0; });
  return out;
}

TEST(Barnew, ConvergesToTheEquilibriumNearestItsPredictor) {
  struct Case {
    std::string example;
    double lo, hi;  // bracket of the root the predictor leads to
  };
  for (const Case& c : {Case{"zero", -10.0, 0.0}, Case{"far", -45.0, -35.0}}) {
    const TempDir tmp("barnew_" + c.example);
    const std::string& dir = tmp.path();
    const RunResult r =
        run(exe("barnew"), {source_path("examples/barnew/" + c.example + ".dat"), "out.txt"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "BARNEW\n");
    const auto lines = report_lines(dir + "/out.txt");
    const auto finals = lines_after(lines, " FINAL TOTAL DISPLACEMENTS ARE");
    ASSERT_EQ(finals.size(), 1u);
    // Four G12.5 fields: the last is w. BETOK = 1e-6 of the load 10 bounds the out-of-balance
    // force by 1e-5, far below the five digits printed.
    const double w = std::strtod(finals[0].substr(1 + 36, 12).c_str(), nullptr);
    EXPECT_NEAR(w, equilibrium(10.0, c.lo, c.hi), 5e-4 * std::abs(w)) << c.example;
    EXPECT_EQ(lines_after(lines, " FINAL REACTIONS ARE").size(), 1u);
    EXPECT_EQ(lines.back().rfind(" AXIAL FORCE IN BAR IS ", 0), 0u);
  }
}

TEST(Barnew, WriteControlDoesNotChangeThePassLines) {
  const TempDir tmp("barnew_iwrit");
  const std::string& dir = tmp.path();
  std::string full = read_file(source_path("examples/barnew/zero.dat"));
  full.replace(full.find("1.0E-6  0"), 9, "1.0E-6  1");
  write_file(dir + "/full.dat", full);
  ASSERT_EQ(run(exe("barnew"), {source_path("examples/barnew/zero.dat"), "limited.txt"}, dir).code,
            0);
  ASSERT_EQ(run(exe("barnew"), {"full.dat", "full.txt"}, dir).code, 0);
  const auto limited = report_lines(dir + "/limited.txt");
  const auto diag = report_lines(dir + "/full.txt");
  EXPECT_EQ(pass_lines(limited), pass_lines(diag));
  EXPECT_EQ(pass_lines(limited).size(), 5u);
  // With IWRIT = 0 only the pass lines stand between the echo and the results.
  const auto first_pass = std::find(limited.begin(), limited.end(), pass_lines(limited)[0]);
  const auto results = std::find(limited.begin(), limited.end(), " FINAL TOTAL DISPLACEMENTS ARE");
  EXPECT_EQ(results - first_pass, 2 * 5 - 1 + 1);
}

TEST(Barnew, RunsOutOfPassesWithoutResults) {
  const TempDir tmp("barnew_fail");
  const std::string& dir = tmp.path();
  std::string input = read_file(source_path("examples/barnew/zero.dat"));
  input.replace(input.find("1.0E-6  0"), 9, "-1.0  0");  // a tolerance no pass can meet
  write_file(dir + "/in.dat", input);
  const RunResult r = run(exe("barnew"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ITER 100\n");
  const auto lines = report_lines(dir + "/out.txt");
  const auto passes = pass_lines(lines);
  ASSERT_EQ(passes.size(), 10u);
  for (int p = 0; p < 10; ++p)
    EXPECT_EQ(passes[p].substr(0, 19), " ITERN. NO. =     " + std::to_string(p));
  EXPECT_EQ(lines.back(), " FAILED TO CONVERGE ****");
  EXPECT_TRUE(lines_after(lines, " FINAL TOTAL DISPLACEMENTS ARE").empty());
}

TEST(Barnew, RestrainedPredictorEndsAtPrescribedValue) {
  const TempDir tmp("barnew_presc");
  const std::string& dir = tmp.path();
  std::string input = read_file(source_path("examples/barnew/zero.dat"));
  input.replace(input.find("0.0  0.0  0.0  0.0"), 18, "0.0  0.01  0.0  0.0");  // u2 restrained to 0
  write_file(dir + "/in.dat", input);
  ASSERT_EQ(run(exe("barnew"), {"in.dat", "out.txt"}, dir).code, 0);
  const auto finals = lines_after(report_lines(dir + "/out.txt"), " FINAL TOTAL DISPLACEMENTS ARE");
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0].substr(0, 25), "   .00000      .00000    ");  // 1X, then G12.5 of zero twice
}

}  // namespace
}  // namespace nlbar::test
