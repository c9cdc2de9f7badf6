// bartruss run as a user runs it, held against what is known without it: the one-bar
// program's path for a one-bar truss, the closed-form paths of the symmetric two-bar truss and
// pyramid at every converged increment, and the equilibrium of every converged state of a star
// dome and of a random space truss computed from the fields file with the bar formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bar_to_truss.h"
#include "tests/support/run.h"
#include "tests/support/truss_check.h"
#include "tests/support/truss_closed_forms.h"
#include "tests/support/truss_runs.h"

namespace {

namespace fs = std::filesystem;
using nlbar::test::FieldsRun;
using nlbar::test::Outcome;
using nlbar::test::run_alone;

// The one-bar truss follows bararc's path: the same rows (passes and increments), the same
// convergence factors, load factors, steps, pivots, switch and sign, the same displacements of
// the monitored (free) variables, and the same stop. Bit for bit: the truss does the bar's
// arithmetic in the bar's order (its dense path, its variable order), so the trace's shortest
// round-trip texts are the same.
void expect_same_path(const std::string& bar_input, const std::string& what) {
  SCOPED_TRACE(what);
  std::string truss_input;
  try {
    truss_input = nlbar::test::bar_to_truss(bar_input);
  } catch (const nlbar::InputError&) {
    return;  // NV = 5 or a code the truss has none for: not a two-node truss
  }
  const Outcome a = run_alone("bararc", bar_input);
  const Outcome t = run_alone("bartruss", truss_input);
  ASSERT_EQ(a.result.code, t.result.code) << a.result.err << "\n" << t.result.err;
  std::string stop = a.result.out;
  if (stop == "BARARC\n") stop = "BARTRUSS\n";
  EXPECT_EQ(t.result.out, stop);
  ASSERT_EQ(a.trace.rows.size(), t.trace.rows.size());
  ASSERT_GE(a.trace.rows.size(), 1u);
  // bararc's variables 1..4 are node 1 x, node 2 x, node 1 z, node 2 z.
  const std::vector<std::pair<std::string, std::string>> dofs{
      {"dt1", "u1x"}, {"dt2", "u2x"}, {"dt3", "u1z"}, {"dt4", "u2z"}};
  const std::vector<std::string> same{
      "kind",       "inc",     "pass",         "conv_factor", "oob_norm", "ref_norm", "load_factor",
      "ls_trials",  "ls_step", "ls_ratios",    "acc_a",       "acc_b",    "arc_root", "load_step",
      "arc_length", "passes",  "stiff_factor", "neg_pivots",  "status",   "switched", "sign"};
  for (std::size_t r = 0; r < a.trace.rows.size(); ++r) {
    for (const std::string& c : same)
      EXPECT_EQ(a.trace.at(r, c), t.trace.at(r, c)) << "row " << r << " " << c;
    for (const auto& [bar, truss] : dofs)
      if (t.trace.column(truss) >= 0) {
        EXPECT_EQ(a.trace.at(r, bar), t.trace.at(r, truss)) << "row " << r << " " << truss;
      }
  }
}

TEST(BartrussOneBar, FollowsBararcOnEveryExample) {
  int compared = 0;
  for (const auto& e : fs::directory_iterator(nlbar::test::source_path("examples/bararc"))) {
    if (e.path().extension() != ".dat") continue;
    expect_same_path(nlbar::test::read_file(e.path().string()), e.path().filename().string());
    ++compared;
  }
  EXPECT_GE(compared, 5);
}

// Random one-bar structures: a bar from a pinned node to a node held in x or free in both
// directions (with a spring in x), an optional spring in z, any strain measure, load or arc-length
// control, full or modified Newton-Raphson with acceleration and line searches.
TEST(BartrussOneBar, FollowsBararcOnRandomBars) {
  std::mt19937 gen(20270103);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int k = 0; k < 40; ++k) {
    std::ostringstream in;
    in.precision(17);
    const int ITYPE = 1 + k % 4;
    const double rise = 2.0 + 8.0 * u(gen);
    const double span = 50.0 + 100.0 * u(gen);
    in << "4 " << ITYPE << " " << 1e5 + 2e5 * u(gen) << " " << 1.0 + 9.0 * u(gen) << " 0.3 0.0\n";
    in << "0.0 " << span << "\n0.0 " << rise << "\n";
    const bool held = k % 3 != 0;
    // Variables u1, u2, w1, w2: node 1 pinned, node 2 held in x or not, free in z.
    in << "0.0 0.0 0.0 -1.0\n1 " << (held ? 1 : 0) << " 1 0\n";
    // A node free in x needs a spring there, or the unloaded bar is a mechanism.
    if (!held)
      in << "1\n2\n" << 10.0 + 50.0 * u(gen) << "\n";
    else if (k % 5 == 0)
      in << "1\n4\n" << 10.0 + 50.0 * u(gen) << "\n";
    else
      in << "0\n";
    const int IARC = k % 2;
    const int ITERTY = 1 + (k / 2) % 2;
    const int IACC = ITERTY == 2 && IARC == 0 && k % 3 == 0 ? 1 : 0;
    const int ILSMX = k % 4 == 1 ? 3 : 0;
    in << "1.0 12 0 1 " << IARC << " " << IACC << " 0\n";
    in << "1.0E-7 " << ITERTY << " 12 " << ILSMX << "\n";
    if (ILSMX != 0) in << "0.5 4.0 10.0 0.01\n";
    in << "4 50.0 0.01 " << (IARC == 0 ? 1 : 0) << "\n";
    if (IARC == 0) in << "0.5\n";
    if (IARC == 1) in << 0.2 * rise << " " << 0.4 * rise << " " << 0.01 * rise << "\n";
    if (IACC == 1) in << "2.0 2.0\n";
    expect_same_path(in.str(), "random bar " + std::to_string(k) + ":\n" + in.str());
  }
}

// Every converged state of the symmetric two-bar truss and pyramid lies on the closed-form
// path (the apex drop from the fields, the load factor from the closed form), with fixed and
// automatic increments, for every strain measure.
TEST(BartrussClosedForm, SymmetricTrussesLieOnTheirPaths) {
  struct Case {
    const char* example;
    int apex;  // the apex node
    int NDIM;
    int n;        // bars meeting at the apex
    double r, h;  // base radius (half-span) and rise
  };
  const Case cases[] = {{"two_bar.dat", 2, 2, 2, 50.0, 10.0}, {"pyramid.dat", 1, 3, 6, 50.0, 8.0}};
  for (const Case& c : cases) {
    const std::string base = nlbar::test::read_file(
        nlbar::test::source_path(std::string("examples/bartruss/") + c.example));
    for (int ITYPE = 1; ITYPE <= 4; ++ITYPE) {
      for (const bool automatic : {true, false}) {
        SCOPED_TRACE(std::string(c.example) + " ITYPE " + std::to_string(ITYPE) +
                     (automatic ? " automatic" : " fixed"));
        std::string input = base;
        // The strain measure is the fourth value of the first record; POISS 0.3 for type 4.
        const auto eol = input.find('\n');
        std::istringstream first(input.substr(0, eol));
        int NN, NB, NDIM, old;
        first >> NN >> NB >> NDIM >> old;
        input = std::to_string(NN) + " " + std::to_string(NB) + " " + std::to_string(NDIM) + " " +
                std::to_string(ITYPE) + input.substr(eol);
        if (!automatic) {
          // 10 fixed load increments of 20 under load control: below the first limit point.
          const auto at = input.find("1.0  24  0  1  1  0  0");
          ASSERT_NE(at, std::string::npos);
          input.replace(at, 22, "20.0  10  0  0  0  0  0");
        }
        const Outcome r = run_alone("bartruss", input);
        ASSERT_EQ(r.result.code, 0) << r.result.err;
        const FieldsRun f = nlbar::test::fields_of(input, r);
        ASSERT_GE(f.states.size(), 5u);
        nlbar::test::Pyramid p{
            c.n, c.r, c.h, 1.0, {2.0e5, 1.0, 0.0, 0.0}, static_cast<nlbar::test::Strain>(ITYPE)};
        if (ITYPE == 4) p.bar.POISS = f.t.bars[0].POISS;
        for (const nlbar::test::FieldsState& s : f.states) {
          const double w = -s.u[c.apex - 1][2];
          const double expected = nlbar::test::load_factor(p, w);
          // The state is converged to BETOK = 1e-6 of the load: the closed form's load factor
          // at the apex drop agrees to that.
          EXPECT_NEAR(s.load, expected, 1e-5 * std::max(1.0, std::fabs(expected)))
              << "increment " << s.inc << " drop " << w;
        }
      }
    }
  }
}

// Equilibrium of every converged state, from the fields file and the bar formulas alone.
void expect_equilibrium(const std::string& input, double BETOK) {
  const Outcome r = run_alone("bartruss", input);
  ASSERT_NE(r.result.code, 2) << r.result.err;
  const FieldsRun f = nlbar::test::fields_of(input, r);
  ASSERT_GE(f.states.size(), 2u);
  for (std::size_t k = 1; k < f.states.size(); ++k) {
    const nlbar::test::Balance b = nlbar::test::check_equilibrium(f.t, f.states[k]);
    EXPECT_LT(b.force_error, 1e-12) << "increment " << f.states[k].inc;
    EXPECT_LE(b.ratio, BETOK * (1.0 + 1e-6)) << "increment " << f.states[k].inc;
  }
}

TEST(BartrussEquilibrium, StarDomeThroughItsLimitPoints) {
  expect_equilibrium(
      nlbar::test::read_file(nlbar::test::source_path("examples/bartruss/star_dome.dat")), 1e-6);
}

// A random space truss: nodes on two levels joined by every bar shorter than a bound, the lower
// level pinned, a random load on the upper nodes, one spring, strain measure 3.
TEST(BartrussEquilibrium, RandomSpaceTruss) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int n = 12;
  std::vector<std::array<double, 3>> x;
  for (int i = 0; i < n; ++i)
    x.push_back(
        {10.0 * (i % 3) + u(gen), 10.0 * ((i / 3) % 2) + u(gen), i < 6 ? 0.0 : 4.0 + u(gen)});
  std::vector<std::pair<int, int>> bars;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double d2 = 0.0;
      for (int a = 0; a < 3; ++a) d2 += (x[i][a] - x[j][a]) * (x[i][a] - x[j][a]);
      if (d2 < 16.0 * 16.0 && (i >= 6 || j >= 6)) bars.push_back({i + 1, j + 1});
    }
  std::ostringstream in;
  in.precision(17);
  in << n << " " << bars.size() << " 3 3\n";
  for (const auto& p : x) in << p[0] << " " << p[1] << " " << p[2] << "\n";
  for (const auto& [i, j] : bars) in << i << " " << j << " 2.0E5 1.0 0.3 0.0\n";
  in << "6\n";
  for (int i = 1; i <= 6; ++i) in << i << " 1 1 1\n";
  in << "6\n";
  for (int i = 7; i <= n; ++i) in << i << " " << u(gen) - 0.5 << " " << u(gen) - 0.5 << " -1.0\n";
  in << "1\n9 1 50.0\n1\n9 3\n";
  in << "50.0 6 0 1 0 0 0\n1.0E-8 1 15 0\n4 200.0 1.0 0\n";
  expect_equilibrium(in.str(), 1e-8);
}

}  // namespace
