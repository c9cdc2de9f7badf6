// baritr run as a user would. Converged states are checked against the closed-form
// equilibrium path of each strain measure; other runs against hand calculations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/support/increments.h"
#include "tests/support/run.h"

namespace nlbar::test {
namespace {

// A bar from (0,0) to (1,1), node 1 pinned, node 2 held in x and pulled up in z by the load
// factor; E = ARA = 1, POISS = 0.3. With w the z-displacement of node 2, L0 = sqrt 2 and
// L = sqrt(1 + (1 + w)^2); vertical balance at node 2 is f (1 + w) = load factor with
// f = N / L0 for Green's strain and f = N / L for the others, N = E A e.
double closed_form_load(int type, double w) {
  const double L0 = std::sqrt(2.0), L = std::sqrt(1.0 + (1.0 + w) * (1.0 + w));
  double e = 0.0, A = 1.0;
  switch (type) {
    case 1:
      e = (L * L - L0 * L0) / (2.0 * L0 * L0);
      break;
    case 2:
      e = (L - L0) / L0;
      break;
    case 3:
      e = std::log(L / L0);
      break;
    case 4:
      e = std::log(L / L0);
      A = std::pow(L0 / L, 0.6);
      break;
  }
  const double N = e * A;
  return (type == 1 ? N / L0 : N / L) * (1.0 + w);
}

TEST(Baritr, ConvergedStatesLieOnEachStrainPath) {
  for (int type = 1; type <= 4; ++type) {
    for (int iterty : {1, 2}) {
      const TempDir tmp("baritr_path");
      const std::string& dir = tmp.path();
      write_file(dir + "/in.dat", "4 " + std::to_string(type) +
                                      " 1.0 1.0 0.3 0.0\n0 1\n0 1\n0 0 0 1\n1 1 1 0\n0\n"
                                      "0.05 8 0\n1.0E-6 " +
                                      std::to_string(iterty) + "\n");
      const RunResult r = run(exe("baritr"), {"in.dat", "out.txt"}, dir);
      ASSERT_EQ(r.code, 0) << type << " " << iterty << r.out << r.err;
      EXPECT_EQ(r.out, "BARITR\n");
      const auto incs = increments(report_lines(dir + "/out.txt"));
      ASSERT_EQ(incs.size(), 8u);
      for (const Increment& inc : incs) {
        ASSERT_EQ(inc.dt.size(), 4u);
        const double w = inc.dt[3];
        // Five printed digits of w: allow the load change of half a unit in the fifth digit.
        const double slope =
            (closed_form_load(type, w * 1.001) - closed_form_load(type, w * 0.999)) / (0.002 * w);
        // BETOK = 1e-6 bounds the out-of-balance force by 1e-6 of the load.
        const double tol = std::abs(slope * w) * 5e-5 + 2e-6 * inc.load_factor;
        EXPECT_NEAR(closed_form_load(type, w), inc.load_factor, tol)
            << "type " << type << " ITERTY " << iterty << " load " << inc.load_factor;
      }
      // The strain measures differ visibly at these strains (w about 0.3 at the last load).
      EXPECT_GT(incs.back().dt[3], 0.1);
    }
  }
}

TEST(Baritr, InitialForceIsInTheFirstTangent) {
  // A horizontal bar of length 10 under tension ANIT = 5 with node 2 free in z: its only
  // transverse stiffness is N / L0 = 0.5, so a load 0.1 gives the predictor w = 0.2.
  const TempDir tmp("baritr_anit");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat",
             "4 1 100.0 1.0 0.0 5.0\n0 10\n0 0\n0 0 0 0.1\n1 1 1 0\n0\n1.0 1 0\n1.0E-6 1\n");
  const RunResult r = run(exe("baritr"), {"in.dat", "out.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = report_lines(dir + "/out.txt");
  const auto it = std::find(lines.begin(), lines.end(), " TOTAL DISPS. AFTER TAN. SOLN ARE");
  ASSERT_NE(it, lines.end());
  EXPECT_EQ(*(it + 1), "    .00000       .00000       .00000       .20000    ");
}

TEST(Baritr, NegativePivotIsReportedAndTheRunGoesOn) {
  // Horizontal bar (L0 = 10, EA = 100) compressed along x at node 2 and held sideways by a
  // spring k = 0.1: the transverse tangent N / L0 + k turns negative once N < -1. The tangent
  // of increment INC is formed at the load of increment INC - 1: 0, 0.4, 0.8, 1.2, 1.6.
  const TempDir tmp("baritr_negpiv");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat",
             "4 1 100.0 1.0 0.0 0.0\n0 10\n0 0\n0 -1 0 0\n1 0 1 0\n1\n4\n0.1\n0.4 5 0\n1.0E-8 1\n");
  const RunResult r = run(exe("baritr"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "BARITR\n");
  const auto lines = report_lines(dir + "/out.txt");
  const auto incs = increments(lines);
  ASSERT_EQ(incs.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(incs[i].warned, i >= 3) << "increment " << i + 1;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " *** WARNING, NO. OF NEG. PIVOTS =     1"), 2);
}

TEST(Baritr, PrescribedDisplacementPassesTheLimitPoint) {
  const TempDir tmp("baritr_disp");
  const std::string& dir = tmp.path();
  const RunResult r =
      run(exe("baritr"), {source_path("examples/baritr/displacement.dat"), "out.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = report_lines(dir + "/out.txt");
  const auto incs = increments(lines);
  ASSERT_EQ(incs.size(), 12u);
  // The prescribed variable takes its value QFI x load factor exactly, and the bar force
  // follows Green's strain of that shape: N = EA (L^2 - L0^2) / (2 L0^2) with
  // L^2 = 2500^2 + (25 + w)^2 (node 2 held in x).
  std::vector<double> forces;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(" AXIAL FORCE IN BAR IS ", 0) == 0)
      forces.push_back(std::strtod(lines[i].substr(23).c_str(), nullptr));
  ASSERT_EQ(forces.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const double w = -5.0 * (i + 1);
    EXPECT_EQ(incs[i].dt[3], w);
    const double L0sq = 2500.0 * 2500.0 + 25.0 * 25.0,
                 Lsq = 2500.0 * 2500.0 + (25.0 + w) * (25.0 + w);
    const double N = 5.0e7 * (Lsq - L0sq) / (2.0 * L0sq);
    EXPECT_NEAR(forces[i], N, 5e-5 * std::abs(N) + 1e-6);
  }
  // Past the snap the bar is stretched again: the force changes sign.
  EXPECT_LT(forces[4], 0.0);
  EXPECT_GT(forces[11], 0.0);
}

TEST(Baritr, LoadControlFailsAtTheLimitPoint) {
  const TempDir tmp("baritr_limit");
  const std::string& dir = tmp.path();
  const RunResult r =
      run(exe("baritr"), {source_path("examples/baritr/limit.dat"), "out.txt"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "ITER 100\n");
  const auto lines = report_lines(dir + "/out.txt");
  EXPECT_EQ(lines.back(), " FAILED TO CONVERGE ****");
  const auto last_inc = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
    return l.rfind(" INC = ", 0) == 0;
  });
  ASSERT_NE(last_inc, lines.rend());
  EXPECT_EQ(*last_inc, " INC =     8 LD. FACTOR =   16.000    ");
  std::vector<std::string> passes;
  for (auto it = last_inc.base(); it != lines.end(); ++it)
    if (it->rfind(" ITERN. NO. = ", 0) == 0) passes.push_back(it->substr(0, 19));
  ASSERT_EQ(passes.size(), 16u);
  for (int p = 0; p < 16; ++p)
    EXPECT_EQ(passes[p],
              " ITERN. NO. = " + std::string(p < 10 ? "    " : "   ") + std::to_string(p));
}

TEST(Baritr, RejectsInputItCannotAnalyse) {
  struct Case {
    std::string input, message;
  };
  const Case cases[] = {
      {"4 5 1 1 0 0\n0 1\n0 1\n0 0 0 1\n1 1 1 0\n0\n0.1 1 0\n1e-6 1\n",
       "baritr: in.dat, line 1: ITYPE = 5: outside 1 to 4\n"},
      {"4 1 1 1 0 0\n1 1\n2 2\n0 0 0 1\n1 1 1 0\n0\n0.1 1 0\n1e-6 1\n",
       "baritr: in.dat, line 3: ALEN = 0: nodes 1 and 2 coincide\n"},
  };
  for (const Case& c : cases) {
    const TempDir tmp("baritr_reject");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", c.input);
    const RunResult r = run(exe("baritr"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
}

TEST(Baritr, NoIncrements) {
  const TempDir tmp("baritr_ninc0");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", "4 1 1 1 0 0\n0 1\n0 1\n0 0 0 1\n1 1 1 0\n0\n0.1 0 0\n1e-6 1\n");
  const RunResult r = run(exe("baritr"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "BARITR\n");
  EXPECT_EQ(report_lines(dir + "/out.txt").back(), "     = 1, FULL N-R;   = 2, MOD. N-R");
}

}  // namespace
}  // namespace nlbar::test
