// The line search. SEARCH on small tables of trials whose next step length is worked out by
// hand; LSLOOP on a structure that is linear along the search line (a bar with no stiffness and
// no force, so only two springs to ground act), where the ratio at step length eta is exactly
// 1 - c x eta and every number below follows by hand.
#include "path/lsearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bararc/bar_system.h"
#include "common/stop/stop.h"
#include "tests/support/run.h"
#include "tests/support/springs.h"
#include "tests/support/tmpdir.h"

namespace nlbar::arc {
namespace {

using Lines = std::vector<std::string>;
using test::split_lines;

// The float nearest 0.2 is 13421773 / 2^26, a little above 0.2.
constexpr double kFifth = 13421773.0 / 67108864.0;

struct SearchCase {
  const char* what;
  int ILS;
  std::vector<double> etas;    // ETAS(0..ILS)
  std::vector<double> ratios;  // RATIOS(0..ILS)
  double AMPMX, ETMXA, ETMNA;
  int limhit_in;
  double eta;  // ETAS(ILS + 1) expected
  int limhit_out;
  Lines lines;
};

TEST(Search, NextStepLength) {
  const SearchCase cases[] = {
      // Zero of the line through (0, 1) and (1, -1).
      {"interpolation inside the bracket", 1, {0, 1}, {1, -1}, 4, 10, 0.01, 0, 0.5, 0, {}},
      // Bracket (1, 0.01)-(2, -1): the line's zero 1.0099 lies within the first fifth.
      {"interpolation held at one fifth of the bracket",
       2,
       {0, 1, 2},
       {1, 0.01, -1},
       4,
       10,
       0.01,
       0,
       1.0 + kFifth,
       0,
       {}},
      // kneg is the negative trial with the smallest step (2, not 3); kpos the largest step
      // with a non-negative ratio below it (1, not 0 or the step-4 trial): zero of the line
      // through (1, 0.5) and (2, -0.5) is 1.5.
      {"bracket from the nearest sign change",
       4,
       {0, 1, 3, 2, 4},
       {1, 0.5, -2, -0.5, 0.25},
       8,
       10,
       0.01,
       0,
       1.5,
       0,
       {}},
      // A negative ratio beyond a step of 100000 is not a bracket end: the secant through the
      // last two trials (1, 0.5), (200000, -1) reaches 66667, beyond the cap, which is ETMXA
      // (below 4 x 200000): a limit hit.
      // Ties on the step length go to the later trial: kneg = 3 (ratio -3) gives the zero
      // 8 / 7 of the line through (1, 0.5), lifted to the fifth bound; trial 2 would give 4 / 3.
      {"later negative trial wins a tie",
       3,
       {0, 1, 2, 2},
       {1, 0.5, -1, -3},
       4,
       10,
       0.01,
       0,
       1.0 + kFifth,
       0,
       {}},
      // kpos = 2 (ratio 0.1): zero 12 / 11, lifted to the bound; trial 1 would give 4 / 3.
      {"later positive trial wins a tie",
       3,
       {0, 1, 1, 2},
       {1, 0.5, 0.1, -1},
       4,
       10,
       0.01,
       0,
       1.0 + kFifth,
       0,
       {}},
      {"far negative trial ignored", 2, {0, 1, 200000}, {1, 0.5, -1}, 4, 50, 0.01, 0, 50, 1, {}},
      {"below the minimum, first hit", 1, {0, 1}, {1, -1}, 4, 10, 0.6, 0, 0.6, 1, {}},
      {"below the minimum, second hit",
       1,
       {0, 1},
       {1, -1},
       4,
       10,
       0.6,
       1,
       0.6,
       2,
       {"", " MIN STEP-LENGTH REACHED TWICE"}},
      // First extrapolation with ratio r: 1 / (1 - r).
      {"extrapolation 1 / (1 - r)", 1, {0, 1}, {1, 0.5}, 4, 10, 0.01, 0, 2.0, 0, {}},
      // r = 0.8 asks for 5: AMPMX x reach = 4 caps it; not ETMXA, so no limit hit.
      {"extrapolation capped by AMPMX", 1, {0, 1}, {1, 0.8}, 4, 10, 0.01, 0, 4.0, 0, {}},
      {"extrapolation capped by ETMXA", 1, {0, 1}, {1, 0.8}, 4, 3, 0.01, 0, 3.0, 1, {}},
      {"ratio above 1 at the first trial", 1, {0, 1}, {1, 1.5}, 4, 10, 0.01, 0, 4.0, 0, {}},
      // A step that lands on ETMXA exactly counts as a hit, also when the secant gives it.
      {"secant step equal to ETMXA", 1, {0, 1}, {1, 0.5}, 4, 2, 0.01, 0, 2.0, 1, {}},
      {"maximum reached again",
       1,
       {0, 1},
       {1, 0.8},
       4,
       3,
       0.01,
       1,
       3.0,
       2,
       {"", "  MAX STEP-LENGTH AGAIN"}},
      // Equal last ratios at equal steps: the secant is 0 / 0; the cap 2 x 2 is taken.
      {"undefined secant takes the cap", 2, {0, 2, 2}, {1, 0.5, 0.5}, 2, 10, 0.01, 0, 4.0, 0, {}},
      // Equal last ratios at different steps: a secant parallel to the axis, also the cap.
      {"flat secant takes the cap", 2, {0, 2, 1}, {1, 0.5, 0.5}, 2, 10, 0.01, 0, 4.0, 0, {}},
      // A negative ETMXA puts the trial with the negative ratio behind the start (step -1).
      // No trial with a ratio not yet negative lies short of it, so the start (0, 1) is the
      // other end of the bracket. Line through (0, 1) and (-1, -0.5): zero at -1 / 1.5 = -2/3,
      // lifted to the fifth bound 0 + kFifth x (-1 - 0) = -kFifth; ETMNA = 0.01 is above that:
      // the second limit hit of this search (the first was the cap at ETMXA).
      {"negative trial behind the start, minimum reached twice",
       2,
       {0, 1, -1},
       {1, 0.5, -0.5},
       1,
       -1,
       0.01,
       1,
       0.01,
       2,
       {"", " MIN STEP-LENGTH REACHED TWICE"}},
      // The same with ETMNA = -10 below it: the fifth bound -kFifth stands.
      {"negative trial behind the start, held at the fifth bound",
       2,
       {0, 1, -1},
       {1, 0.5, -0.5},
       1,
       -1,
       -10,
       1,
       -kFifth,
       1,
       {}},
      // Ratio -4 at step -1: zero of the line through (0, 1) at 1 / (-4 - 1) = -0.2, above
      // the bound -kFifth, so it stands.
      {"negative trial behind the start, zero of the line",
       2,
       {0, 1, -1},
       {1, 0.5, -4},
       1,
       -1,
       -10,
       1,
       -0.2,
       1,
       {}},
      // Trial 3 (step -2, ratio 0.5) lies behind the negative trial too, but the search for
      // the positive end starts at the start and takes only a step at least as long: the
      // bracket stays (0, 1)-(-1, -4) and the step -0.2.
      {"trial behind the negative one is not the positive end",
       3,
       {0, 1, -1, -2},
       {1, 0.5, -4, 0.5},
       1,
       -1,
       -10,
       1,
       -0.2,
       1,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LsArray ETAS{};
    LsArray RATIOS{};
    ETAS.fill(-99.0);
    for (std::size_t k = 0; k < c.etas.size(); ++k) ETAS[k] = c.etas[k];
    for (std::size_t k = 0; k < c.ratios.size(); ++k) RATIOS[k] = c.ratios[k];
    std::ostringstream os;
    Report IW(os);
    int LIMHIT = c.limhit_in;
    LSDATA ls;
    ls.AMPMX = c.AMPMX;
    ls.ETMXA = c.ETMXA;
    ls.ETMNA = c.ETMNA;
    next_step_length({c.ILS, RATIOS, ETAS, LIMHIT}, ls, {0, IW});
    EXPECT_EQ(ETAS[static_cast<std::size_t>(c.ILS + 1)], c.eta);
    EXPECT_EQ(LIMHIT, c.limhit_out);
    EXPECT_EQ(split_lines(os.str()), c.lines);
    for (std::size_t k = 0; k < c.etas.size(); ++k) EXPECT_EQ(ETAS[k], c.etas[k]);
  }
}

// The step-length limits of a search.
LSDATA limits(double AMPMX, double ETMXA, double ETMNA) {
  LSDATA ls;
  ls.AMPMX = AMPMX;
  ls.ETMXA = ETMXA;
  ls.ETMNA = ETMNA;
  return ls;
}

TEST(Search, TraceLinesContinueTheGroupOnFurtherLines) {
  // Secant through (4, 0.75) and (5, 0.5): (4 x 0.5 - 0.75 x 5) / (0.5 - 0.75) = 7, below the
  // cap 2 x 5. Seven step lengths: six on the labelled line, the seventh on a line of its own.
  LsArray ETAS{0, 1, 2, 3, 4, 5};
  const LsArray RATIOS{1, 0.9, 0.8, 0.7, 0.75, 0.5};
  std::ostringstream os;
  Report IW(os);
  int LIMHIT = 0;
  next_step_length({5, RATIOS, ETAS, LIMHIT}, limits(2, 100, 0.01), {1, IW});
  EXPECT_EQ(ETAS[6], 7.0);
  const Lines want{
      "",
      " L-S PARAMETERS",
      " ETAS     .000       1.00       2.00       3.00       4.00       5.00    ",
      "   7.00    ",
      "",
      " RATIOS   1.00       .900       .800       .700       .750       .500    ",
  };
  EXPECT_EQ(split_lines(os.str()), want);
}

TEST(Search, NoTraceAfterTheSecondMaximum) {
  LsArray ETAS{0, 1};
  const LsArray RATIOS{1, 0.8};
  std::ostringstream os;
  Report IW(os);
  int LIMHIT = 1;
  next_step_length({1, RATIOS, ETAS, LIMHIT}, limits(4, 3, 0.01), {1, IW});
  EXPECT_EQ(split_lines(os.str()), (Lines{"", "  MAX STEP-LENGTH AGAIN"}));
}

// Free variables 2 (spring 2) and 4 (spring 1), variables 1 and 3 held at zero; loads 1 and 1
// at load factor 1, so equilibrium is DT = (0, 0.5, 0, 1). The search starts from DT = 0,
// where the residual is (1, 1): RSTART = (-1, -1). Along RHS = (u, w) the ratio at step eta is
// 1 - eta (2 u^2 + w^2) / (u + w).
struct Fixture {
  Shared sh;
  // The residual of the pass with its sign reversed, and the acceleration's memories.
  Vec RSTART{}, DOLD{}, ROLD{};
  IVec IBC{1, 0, 1, 0, 0};
  Vec QFI{0, 1, 0, 1, 0};
  Mat5 K;
  Vec FI{};
  double AN = -5.0;   // marks "not touched"
  double ETA = -3.0;  // marks "not touched"
  std::optional<Search> found;
  std::ostringstream os;
  Report IW{os};

  Fixture() {
    test::springs_only(sh, {{2, 2.0}, {4, 1.0}});
    sh.lsdata.PERMLS = 0.1;
    sh.lsdata.AMPMX = 4.0;
    sh.lsdata.ETMXA = 10.0;
    sh.lsdata.ETMNA = 0.01;
    RSTART = {0.0, -1.0, 0.0, -1.0, 0.0};
    K.a.fill(8.0);
    FI.fill(-4.0);
  }
  // DT enters as the start (zero) plus the whole correction.
  Vec run(const Vec& correction, int ITERTY) {
    Vec DT = correction;
    Vec RHS = correction;
    const Vec DT0{};
    Vec DPT{};
    double FACTOT = 1.0;
    BarSystem sys(sh.bardat, sh.barsta, IBC, 4, {0, IW});
    sys.K() = K;
    Vec Q{}, W{};
    Pass<BarSystem> p{.sys = sys,
                      .ctl = {0.0, newton_of(ITERTY), Control::load},
                      .sh = records_of(sh),
                      .DT = DT,
                      .AN = AN,
                      .FACTOT = FACTOT,
                      .QFI = QFI,
                      .DT0 = DT0,
                      .DPT = DPT,
                      .RHS = RHS,
                      .FI = FI,
                      .Q = Q,
                      .RSTART = RSTART,
                      .DOLD = DOLD,
                      .ROLD = ROLD,
                      .W = W};
    p.ETA = ETA;
    struct Back {
      Fixture& f;
      BarSystem& sys;
      Pass<BarSystem>& p;
      ~Back() {
        f.K = sys.K();
        f.ETA = p.ETA;
      }
    } back{*this, sys, p};
    found = line_search(p);
    return DT;
  }
  Lines lines() const { return split_lines(os.str()); }
};

TEST(Lsloop, UphillStartChangesNothing) {
  Fixture f;
  f.sh.lsdata.ILSMX = 3;
  const Vec DT = f.run({0, -0.25, 0, -0.5, 0}, 1);  // s0 = 0.25 + 0.5
  EXPECT_EQ(f.found, Search::uphill);
  EXPECT_EQ(DT, (Vec{0, -0.25, 0, -0.5, 0}));
  EXPECT_EQ(f.ETA, -3.0);
  EXPECT_EQ(f.AN, -5.0);
  EXPECT_EQ(f.FI[1], -4.0);
  EXPECT_EQ(f.lines(), (Lines{"", " RETURNS BECAUSE START INNER-PRODUCT UPHILL =    .75000    "}));
}

TEST(Lsloop, FullCorrectionAcceptedAtTheFirstTrial) {
  // The Newton step itself: ratio 0 at step 1.
  for (int ITERTY : {1, 2}) {
    SCOPED_TRACE(ITERTY);
    Fixture f;
    f.sh.lsdata.ILSMX = 3;
    const Vec DT = f.run({0, 0.5, 0, 1.0, 0}, ITERTY);
    EXPECT_EQ(f.found, Search::accepted);
    EXPECT_EQ(f.ETA, 1.0);
    EXPECT_EQ(DT, (Vec{0, 0.5, 0, 1.0, 0}));
    EXPECT_EQ(f.FI[1], 1.0);
    EXPECT_EQ(f.FI[3], 1.0);
    EXPECT_EQ(f.AN, 0.0);
    EXPECT_TRUE(f.lines().empty());
    if (ITERTY == 1) {
      // The tangent at the accepted point, assembled but not constrained or factorised.
      EXPECT_EQ(f.K(0, 0), 0.0);
      EXPECT_EQ(f.K(1, 1), 2.0);
      EXPECT_EQ(f.K(3, 3), 1.0);
    } else {
      EXPECT_EQ(f.K(1, 1), 8.0);
    }
  }
}

TEST(Lsloop, AcceptedAfterAnExtrapolation) {
  // Half the Newton step: ratio 0.5 at step 1, secant step 1 / (1 - 0.5) = 2, ratio 0 there.
  Fixture f;
  f.sh.lsdata.ILSMX = 3;
  const Vec DT = f.run({0, 0.25, 0, 0.5, 0}, 2);
  EXPECT_EQ(f.found, Search::accepted);
  EXPECT_EQ(f.ETA, 2.0);
  EXPECT_EQ(DT, (Vec{0, 0.5, 0, 1.0, 0}));
  EXPECT_EQ(f.FI[1], 1.0);
  EXPECT_EQ(f.lines(), (Lines{"", " L-S, EXTRA RES. CALCS =     1 S-L =     2.000    "}));
}

TEST(Lsloop, TrialsRunOut) {
  // One trial allowed (or none): DT is left at the step chosen after it, 2, never evaluated.
  struct Case {
    int ILSMX;
    double dt_scale;
  };
  for (const Case c : {Case{1, 2.0}, Case{-1, 1.0}}) {
    SCOPED_TRACE(c.ILSMX);
    const Lines want{"", " MAX NO OF L-SEARCHES EXCEEDED"};
    {
      Fixture f;
      f.sh.lsdata.ILSMX = c.ILSMX;
      f.sh.itctl.IAUTO = 1;
      const Vec DT = f.run({0, 0.25, 0, 0.5, 0}, 2);
      EXPECT_EQ(f.found, Search::failed);
      EXPECT_EQ(f.ETA, -3.0);
      EXPECT_EQ(DT, (Vec{0, 0.25 * c.dt_scale, 0, 0.5 * c.dt_scale, 0}));
      EXPECT_EQ(f.lines(), want);
    }
    {
      Fixture f;
      f.sh.lsdata.ILSMX = c.ILSMX;
      f.sh.itctl.IAUTO = 0;
      try {
        f.run({0, 0.25, 0, 0.5, 0}, 2);
        ADD_FAILURE() << "no stop";
      } catch (const Stop& s) {
        EXPECT_EQ(s.message, "LSLOOP 1002");
        EXPECT_EQ(s.code, kExitAnalysis);
      }
      EXPECT_EQ(f.lines(), want);
    }
  }
}

TEST(Lsloop, SecondLimitHitFailsWithoutTheTrialsLine) {
  // Ratio 0.75 at step 1 (RHS a quarter of the Newton step is 1 - 0.25 = 0.75): secant step 4,
  // capped at ETMXA = 1.5, a first hit; at 1.5 the ratio is 1 - 1.5 x 0.25 = 0.625, the secant
  // through (1, 0.75) and (1.5, 0.625) gives 4 again, capped at 1.5 again: the second hit.
  Fixture f;
  f.sh.lsdata.ILSMX = 5;
  f.sh.lsdata.ETMXA = 1.5;
  f.sh.itctl.IAUTO = 1;
  const Vec DT = f.run({0, 0.125, 0, 0.25, 0}, 2);
  EXPECT_EQ(f.found, Search::failed);
  EXPECT_EQ(DT, (Vec{0, 0.125 * 1.5, 0, 0.25 * 1.5, 0}));
  EXPECT_EQ(f.lines(), (Lines{"", "  MAX STEP-LENGTH AGAIN"}));
}

TEST(Lsloop, MoreThanEightSearchesStopsWithTheInputsLine) {
  // Eight searches are allowed (a failed search under automatic increments returns); nine stop
  // before any output, and the stop carries the line the input made for it.
  {
    Fixture f;
    f.sh.lsdata.ILSMX = 8;
    f.sh.itctl.IAUTO = 1;
    EXPECT_NO_THROW(f.run({0, 0.5, 0, 1.0, 0}, 1));
  }
  Fixture f;
  f.sh.lsdata.ILSMX = 9;
  f.sh.lsdata.ILSMX_refusal = "in.dat, line 10: ILSMX = 9: above 8";
  try {
    f.run({0, 0.5, 0, 1.0, 0}, 1);
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "LSLOOP 1");
    EXPECT_EQ(s.code, kExitInput);
    EXPECT_EQ(s.explanation, "in.dat, line 10: ILSMX = 9: above 8");
  }
  EXPECT_TRUE(f.lines().empty());
}

// Modified Newton-Raphson with line searches under automatic load increments and a negative
// largest step length ETMXA = -1, which the solution controls accept. In increment 2 the first
// trial (step 1) has a positive ratio, the extrapolation is capped at ETMXA (a first limit
// hit), the trial at step -1 has a negative ratio, and the interpolation from the start falls
// below ETMNA = 0: the second hit ends the search, the increment is set back, and the run goes
// on to the end of its increments. With BETOK = 0 none of them converges, which the run owns
// up to in its exit code and on standard error.
TEST(LineSearchRun, TrialBehindStartEndsAtMinimumStep) {
  using namespace nlbar::test;
  const TempDir tmp_dir("lsearch_behind_start");
  const std::string dir = tmp_dir.path();
  write_file(dir + "/in.dat",
             "4 3 2.5E5 10.0 0.5 0.0\n"
             "6.0 1.0\n"
             "0.0 5.0\n"
             "0.4 1.0 2.0E5 10.0\n"
             "1 1 -1 0\n"
             "0\n"
             "42.0 30 0 1 0 0 0\n"
             "0.0 2 10 2\n"
             "1.0 1.0 -1.0 0.0\n"
             "1 1.0 1.0 0\n");
  const RunResult r = run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "BARARC\n");
  EXPECT_EQ(r.err,
            "bararc: in.dat, line 8: BETOK = 0.0 is not above 0, so a pass converges only on an "
            "out-of-balance force of exactly zero (never when BETOK is negative)\n"
            "bararc: 30 of 30 increments failed; none converged, so the run ends where it "
            "started, at load factor 0; RESOUT holds that state\n");
  const std::vector<std::string> rep = report_lines(dir + "/out.txt");
  const auto inc2 = std::find(rep.begin(), rep.end(), " INCREMENT NO. =     2");
  const auto inc3 = std::find(rep.begin(), rep.end(), " INCREMENT NO. =     3");
  ASSERT_NE(inc2, rep.end());
  ASSERT_NE(inc3, rep.end());
  const std::vector<std::string> block(inc2, inc3);
  const auto hit = std::find(block.begin(), block.end(), " MIN STEP-LENGTH REACHED TWICE");
  ASSERT_NE(hit, block.end());
  // The search of the first correction fails, without the line of trials run out.
  EXPECT_EQ((hit - 2)->rfind(" ITERN. NO. =     1 CONV. FAC. = ", 0), 0u) << *(hit - 2);
  EXPECT_EQ(*(hit + 2), " FAILED TO CONVERGE OR L.S. TROUBLE ****");
  EXPECT_EQ(std::count(block.begin(), block.end(), " MAX NO OF L-SEARCHES EXCEEDED"), 0);
}

}  // namespace
}  // namespace nlbar::arc
