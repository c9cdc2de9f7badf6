// bararc run as a user would: a snap-through traced under arc-length control whose converged
// states lie on the closed-form equilibrium path of the bar, the negative-pivot stop, the end
// of a run with no increment, and the refusal of an undefined stiffness parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/increments.h"
#include "tests/support/run.h"
#include "tests/support/text.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

// Half a unit in the last of d significant digits of x: the rounding of a printed value.
double half_unit(double x, int d) {
  if (x == 0.0) return 0.5 * std::pow(10.0, -d);
  const double e = std::floor(std::log10(std::fabs(x))) + 1.0;
  return 0.5 * std::pow(10.0, e - d);
}

// The shallow bar of examples/bararc/snap_arc.dat: node 1 at (0, 0) pinned, node 2 at
// (100, 5) held in x, EA = 2.0E6, Green's strain, a unit downward load at the z-displacement w
// of node 2. With L0^2 = 100^2 + 5^2 and L^2 = 100^2 + (5 + w)^2, Green's strain is
// (L^2 - L0^2) / (2 L0^2) = w (10 + w) / (2 L0^2), so N = EA w (10 + w) / (2 L0^2). The bar's
// force on node 2 in z is N (5 + w) / L0 (Green's measure refers to the initial length) and
// balances the load -P: P = -N (5 + w) / L0. P has its maximum where
// d/dw [w (10 + w)(5 + w)] = 3 w^2 + 30 w + 50 = 0, w1 = -5 + 5/sqrt(3), and its minimum at
// w2 = -5 - 5/sqrt(3); the tangent is negative between them.
constexpr double kEA = 2.0e6;
const double kL0sq = 100.0 * 100.0 + 5.0 * 5.0;
const double kL0 = std::sqrt(kL0sq);
double force(double w) {
  return kEA * w * (10.0 + w) / (2.0 * kL0sq);
}
double dforce(double w) {
  return kEA * (10.0 + 2.0 * w) / (2.0 * kL0sq);
}
double load(double w) {
  return -force(w) * (5.0 + w) / kL0;
}
double dload(double w) {
  return -(dforce(w) * (5.0 + w) + force(w)) / kL0;
}
const double kW1 = -5.0 + 5.0 / std::sqrt(3.0);
const double kW2 = -5.0 - 5.0 / std::sqrt(3.0);

TEST(Bararc, SnapThroughFollowsClosedFormPastBothLimits) {
  const TempDir tmp("bararc_snap");
  const std::string& dir = tmp.path();
  fs::copy_file(source_path("examples/bararc/snap_arc.dat"), dir + "/snap.dat");
  const RunResult r = run(exe("bararc"), {"snap.dat", "snap.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "BARARC\n");
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = report_lines(dir + "/snap.txt");

  // A fresh run measures stiffness against its own first increment: CSTIFR / CSTIFR.
  const auto first = std::find(lines.begin(), lines.end(), " INCREMENT NO. =     1");
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(*(first + 1), "");
  EXPECT_EQ(*(first + 2), " CURRENT STIFF. FACTOR =     1.000     NO. OF NEG. PIVS. =     0");

  const std::vector<Increment> incs = increments(lines);
  ASSERT_EQ(incs.size(), 26u);
  double w_start = 0.0;
  double p_max = -1e9, p_min = 1e9;
  for (std::size_t k = 0; k < incs.size(); ++k) {
    SCOPED_TRACE("increment " + std::to_string(k + 1));
    const Increment& in = incs[k];
    ASSERT_EQ(in.dt.size(), 4u);
    const double w = in.dt[3];  // node 2 in z
    // Each converged state on the path, within the rounding of the printed digits (G12.5 for
    // w and N, G13.4 for the load factor; the tolerance BETOK = 1E-6 is far below them).
    const double dw = half_unit(w, 5);
    EXPECT_NEAR(in.an, force(w), half_unit(in.an, 5) + std::fabs(dforce(w)) * dw + 1e-9);
    EXPECT_NEAR(in.load_factor, load(w),
                half_unit(in.load_factor, 4) + std::fabs(dload(w)) * dw + 1e-9);
    // One negative pivot exactly while the increment starts between the limit points, and
    // then the load increment is turned round.
    const int nneg = (w_start < kW1 && w_start > kW2) ? 1 : 0;
    EXPECT_EQ(in.nneg, nneg);
    EXPECT_EQ(in.sign_switched, nneg == 1);
    // The arc length is the drop of node 2: 0.5 in every increment.
    EXPECT_NEAR(w, w_start - 0.5, 1e-4);
    w_start = w;
    if (w > -5.0) p_max = std::max(p_max, in.load_factor);  // rising branch and first fall
    if (w > -10.0) p_min = std::min(p_min, in.load_factor);
  }
  // Rises to near the limit load, falls to near its mirror image, and rises again once the
  // bar is past its unstressed mirror position (w = -10).
  const double p_limit = load(kW1);
  EXPECT_NEAR(p_limit, 47.93, 0.005);
  EXPECT_GT(p_max, p_limit - 0.5);
  EXPECT_LE(p_max, p_limit);
  EXPECT_LT(p_min, -(p_limit - 0.5));
  EXPECT_GT(incs.back().load_factor, 0.0);
  EXPECT_LT(incs.back().dt.at(3), -10.0);
}

// A horizontal bar under a compressive initial force beyond its axial stiffness: both free
// pivots of the tangent, (EA + N) / L0 and N / L0, are negative.
const char* const kTwoNegative =
    "4 1 2.0E5 10.0 0.0 -3.0E6   NV ITYPE E ARA POISS ANIT\n"
    "0.0 100.0                   X\n"
    "0.0 0.0                     Z\n"
    "0.0 0.0 0.0 -1.0            QFI\n"
    "1 0 1 0                     IBC - node 2 free in x and z\n"
    "0                           NSPR\n"
    "1.0 5 0 1 0 0 0             FACI NINC IWRIT IAUTO IARC IACC IRES\n"
    "1.0E-6 1 10 0               BETOK ITERTY ITEMX ILSMX\n"
    "4 2.0 0.1 0                 ITDES FACMX FACMN ISWCH\n";

TEST(Bararc, TwoNegativePivotsStopWithoutRestartRecord) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "RESOUT of an earlier run" : "no RESOUT");
    const TempDir tmp("bararc_negpiv");
    const std::string& dir = tmp.path();
    write_file(dir + "/in.dat", kTwoNegative);
    const std::string before = std::string("\x4B\x50", 2) + std::string(80, '\x3F') + "\x50\x82";
    if (earlier) write_file(dir + "/RESOUT", before);
    const RunResult r = run(exe("bararc"), {"in.dat", "out.txt"}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "BARITR 1002\n");
    const std::vector<std::string> lines = report_lines(dir + "/out.txt");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{
                  "", " CURRENT STIFF. FACTOR =     1.000     NO. OF NEG. PIVS. =     2", "",
                  "STOP BECAUSE NO OF NEG PIVS. GT. 1"}));
    EXPECT_EQ(read_file(dir + "/RESOUT"), earlier ? before : "");
  }
}

// Nodes (0, 0) and (3, 4): ALEN = 5.
const char* const kNoIncrement =
    "4 2 1.0E3 2.0 0.0 1.5       NV ITYPE E ARA POISS ANIT\n"
    "0.0 3.0                     X\n"
    "0.0 4.0                     Z\n"
    "0.0 0.0 0.0 -1.0            QFI\n"
    "1 1 1 0                     IBC\n"
    "0                           NSPR\n"
    "0.25 0 0 1 0 0 0            FACI NINC IWRIT IAUTO IARC IACC IRES - no increment\n"
    "1.0E-6 1 10 0               BETOK ITERTY ITEMX ILSMX\n"
    "4 2.0 0.1 0                 ITDES FACMX FACMN ISWCH\n";

TEST(Bararc, RunWithoutIncrementsThenItsContinuation) {
  const TempDir tmp("bararc_noinc");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", kNoIncrement);
  const RunResult r = run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = report_lines(dir + "/out.txt");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{
                "", " AT END OF RUN ",
                "  FACI =     .2500     FACMX =     2.000     FACMN =     .1000    ",
                "  DLDES =     .0000     DLDMX =     .0000     DLDMN =     .0000    "}));
  // AN = ANIT = 1.5, ALN = 5, ARN = 2, CSTIF0 never set, FACTOT = 0, DT = 0.
  const std::string expected = "\x4B\x50" + le(0x3FF8000000000000) + le(0x4014000000000000) +
                               le(0x4000000000000000) + le(0) + le(0) + le(0) + le(0) + le(0) +
                               le(0) + le(0) + "\x50\x82";
  EXPECT_EQ(read_file(dir + "/RESOUT"), expected);

  // The continuation has no reference stiffness in its record: it takes its own first
  // increment's, as a fresh run does, instead of dividing by zero.
  fs::copy_file(dir + "/RESOUT", dir + "/RESIN", fs::copy_options::overwrite_existing);
  std::string next = kNoIncrement;
  next.replace(next.find("0.25 0 0 1 0 0 0"), 16, "0.25 1 0 1 0 0 1");
  write_file(dir + "/next.dat", next);
  const RunResult c = run(exe("bararc"), {"next.dat", "next.txt"}, dir);
  ASSERT_EQ(c.code, 0) << c.err;
  const std::vector<std::string> cl = report_lines(dir + "/next.txt");
  EXPECT_NE(std::find(cl.begin(), cl.end(),
                      " CURRENT STIFF. FACTOR =     1.000     NO. OF NEG. PIVS. =     0"),
            cl.end());
}

// A report too short to reach the device before the end of the run: the loss shows when the
// report is flushed, which happens before RESOUT is replaced, so the earlier restart state
// stays and the run does not claim a normal end.
TEST(Bararc, LostShortReportLeavesTheEarlierResout) {
  const TempDir tmp("bararc_full_short");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", kNoIncrement);
  write_file(dir + "/RESOUT", "earlier state");
  const RunResult r = run(exe("bararc"), {"in.dat", "/dev/full"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bararc: /dev/full: error writing the report file: No space left on device\n");
  EXPECT_EQ(read_file(dir + "/RESOUT"), "earlier state");
}

// The restart files are the program's own: naming one as the report is refused.
TEST(Bararc, RestartFileAsTheReportIsRefused) {
  const TempDir tmp("bararc_resout_report");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", kNoIncrement);
  write_file(dir + "/RESOUT", "earlier state");
  const RunResult r = run(exe("bararc"), {"in.dat", "RESOUT"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("refusing to overwrite it"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/RESOUT"), "earlier state");
}

TEST(Bararc, UndefinedStiffnessRefusedNothingWritten) {
  const TempDir tmp("bararc_s2");
  const std::string& dir = tmp.path();
  std::string in = kNoIncrement;
  in.replace(in.find("1 1 1 0 "), 8, "1 1 1 1 ");  // no free variable
  in.replace(in.find("0.25 0 0"), 8, "0.25 3 0");  // three increments
  write_file(dir + "/in.dat", in);
  const RunResult r = run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "bararc: in.dat: increment 1: the tangent displacements for QFI vanish at every free "
            "variable (no free variable, or no load on one), so the current stiffness parameter "
            "is undefined\n");
  const std::string report = read_file(dir + "/out.txt");
  EXPECT_EQ(report.find("CURRENT STIFF. FACTOR"), std::string::npos);
  EXPECT_EQ(read_file(dir + "/RESOUT"), "");
}

TEST(Bararc, FixedIncrementsNoEndControlsNoResout) {
  const TempDir tmp("bararc_fixed");
  const std::string& dir = tmp.path();
  fs::copy_file(source_path("examples/bararc/accel.dat"), dir + "/accel.dat");
  write_file(dir + "/RESOUT", "kept");
  const RunResult r = run(exe("bararc"), {"accel.dat", "accel.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/accel.txt").find("AT END OF RUN"), std::string::npos);
  EXPECT_EQ(read_file(dir + "/RESOUT"), "kept");
}

}  // namespace
}  // namespace nlbar::test
