// Tests of the truss input: a plane and a space truss read into the structure (degrees of
// freedom numbered by hand, lengths from Pythagorean triples and quadruples), the echo of the
// plane one written out by hand, every refusal with the line it names, and the warnings with
// their refusal under --strict.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/stop/stop.h"
#include "tests/support/sink.h"
#include "truss/input.h"

namespace {

using nlbar::truss::TrussData;

// A triangle in the x-z plane: node 1 pinned, node 2 on a roller in z, a load and a spring at
// node 3. Bars 1-2 (4), 2-3 (3-4-5: 5), 3-1 (3). Degrees of freedom slot * 3 + node - 1:
// x of nodes 1 2 3 are 0 1 2, z are 3 4 5.
const std::vector<std::string> kPlane = {
    "3 3 2 1             NN NB NDIM ITYPE",  // 1
    "0. 0.               node 1",            // 2
    "4. 0.               node 2",            // 3
    "0. 3.               node 3",            // 4
    "1 2 200. 1. 0.3 0.  bar 1",             // 5
    "2 3 200. 2. 0.3 5.  bar 2",             // 6
    "3 1 100. 1. 0. 0.   bar 3",             // 7
    "2                   NBC",               // 8
    "1 1 1               pinned",            // 9
    "2 0 1               roller",            // 10
    "1                   NLD",               // 11
    "3 0. -10.           down at node 3",    // 12
    "1                   NSPR",              // 13
    "3 1 50.             spring in x",       // 14
    "2                   NMON",              // 15
    "3 3                 z of node 3",       // 16
    "2 1                 x of node 2",       // 17
};

std::string text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// kPlane with lines (numbered from 1) replaced, by one line or several.
std::string plane_with(const std::vector<std::pair<int, std::string>>& with) {
  std::vector<std::string> l = kPlane;
  for (const auto& [n, t] : with) l[static_cast<std::size_t>(n - 1)] = t;
  return text(l);
}
std::string plane_with(int n, const std::string& with) {
  return plane_with({{n, with}});
}

struct Read {
  TrussData d;
  std::vector<std::string> report;
  std::string warnings;
};

Read read(const std::string& input, bool strict = false) {
  std::istringstream in(input);
  nlbar::Reader IR(in, "in.dat");
  std::ostringstream err;
  IR.set_warnings({&err, "bartruss", strict});
  nlbar::test::Sink out;
  Read r;
  r.d = nlbar::truss::read_truss(IR, out.IW);
  r.report = out.lines();
  r.warnings = err.str();
  return r;
}

// The refusal of `input`, or "" when it is read.
std::string refusal(const std::string& input, bool strict = false) {
  try {
    read(input, strict);
  } catch (const nlbar::InputError& e) {
    return e.what();
  }
  return "";
}

TEST(TrussInput, PlaneTrussReadAndEchoed) {
  const Read r = read(text(kPlane));
  const TrussData& d = r.d;
  EXPECT_EQ(d.NN, 3);
  EXPECT_EQ(d.NB, 3);
  EXPECT_EQ(d.NDIM, 2);
  EXPECT_EQ(d.ITYPE, 1);
  EXPECT_EQ(d.NV(), 6);
  EXPECT_EQ(d.X, (std::vector<double>{0.0, 4.0, 0.0}));
  EXPECT_EQ(d.Y, (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(d.Z, (std::vector<double>{0.0, 0.0, 3.0}));
  ASSERT_EQ(d.bars.size(), 3u);
  const nlbar::truss::TrussBar& b2 = d.bars[1];
  EXPECT_EQ(b2.I, 2);
  EXPECT_EQ(b2.J, 3);
  EXPECT_EQ(b2.E, 200.0);
  EXPECT_EQ(b2.ARA, 2.0);
  EXPECT_EQ(b2.POISS, 0.3);
  EXPECT_EQ(b2.ANIT, 5.0);
  EXPECT_EQ(d.bars[0].ALEN, 4.0);
  EXPECT_EQ(b2.ALEN, 5.0);
  EXPECT_EQ(d.bars[2].ALEN, 3.0);
  EXPECT_EQ(d.IBC, (std::vector<int>{1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(d.QFI, (std::vector<double>{0, 0, 0, 0, 0, -10.0}));
  ASSERT_EQ(d.springs.size(), 1u);
  EXPECT_EQ(d.springs[0].NODE, 3);
  EXPECT_EQ(d.springs[0].DIR, 1);
  EXPECT_EQ(d.springs[0].K, 50.0);
  EXPECT_EQ(d.springs[0].dof, 2);
  ASSERT_EQ(d.monitors.size(), 2u);
  EXPECT_EQ(d.monitors[0].dof, 5);  // z of node 3
  EXPECT_EQ(d.monitors[1].dof, 1);  // x of node 2
  EXPECT_EQ(r.warnings, "");

  // G13.5: 0 -> .00000, 4 -> 4.0000, 200 -> 200.00, 0.3 -> .30000, -10 -> -10.000.
  const std::string o = "   .00000    ";
  const std::vector<std::string> expected = {
      "",
      " NN = NO. OF NODES =          3",
      " NB = NO. OF BARS =          3",
      " NDIM = NO. OF DIMENSIONS =     2",
      " NV = NO. OF VARBLS. =          6",
      "",
      " ELEMENT TYPE =     1",
      "   = 1, GREENS STRAIN",
      "   = 2, ENGNG. STRAIN",
      "   = 3, LOG STRAIN",
      "   = 4 LOG STRAIN WITH VOLUME CHANGES",
      "",
      " NODE CO-ORDINATES",
      "    NODE      X            Z      ",
      "       1" + o + o,
      "       2   4.0000    " + o,
      "       3" + o + "   3.0000    ",
      "",
      " BARS, ALEN = INITIAL LENGTH",
      "     BAR      I      J      E           ARA         POISS        ANIT         ALEN     ",
      "       1      1      2   200.00       1.0000       .30000    " + o + "   4.0000    ",
      "       2      2      3   200.00       2.0000       .30000       5.0000       5.0000    ",
      "       3      3      1   100.00       1.0000    " + o + o + "   3.0000    ",
      "",
      " CONSTRAINED NODES, NBC =          2",
      " = 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO",
      "    NODE      X      Z",
      "       1      1      1",
      "       2      0      1",
      "",
      " LOADS OR PRESCRIBED DISPS. AT LOAD FACTOR 1, NLD =          1",
      "    NODE      X            Z      ",
      "       3" + o + "  -10.000    ",
      "",
      " LINEAR SPRINGS TO GROUND, NSPR =          1",
      "    NODE    DIR  STIFFNESS    VAR. NO.",
      "       3      1   50.000             3",
      "",
      " MONITORED DISPLACEMENTS, NMON =          2",
      "    NODE    DIR  VAR. NO.",
      "       3      3         6",
      "       2      1         2",
  };
  EXPECT_EQ(r.report, expected);
}

TEST(TrussInput, SpaceTrussRead) {
  // A tripod: nodes 1 to 3 on the ground, the apex node 4 at (2, 3, 6); each leg is 7 long
  // (2-3-6, 2-3-6 and 3-2-6 quadruples). Node 3 is held in x and y and moved in z; the apex is
  // loaded down and held by a spring in y. Degrees of freedom slot * 4 + node - 1: x 0..3,
  // y 4..7, z 8..11.
  const Read r = read(
      "4 3 3 4    NN NB NDIM ITYPE\n"
      "0. 0. 0.\n"
      "4. 0. 0.\n"
      "-1. 1. 0.\n"
      "2. 3. 6.\n"
      "1 4 1000. 0.5 0.5 0.\n"
      "2 4 1000. 0.5 -1. 0.\n"
      "4 3 1000. 0.5 0.25 -2.\n"
      "3          NBC\n"
      "1 1 1 1\n"
      "3 1 1 -1\n"
      "2 1 1 1\n"
      "2          NLD\n"
      "4 0. 0. -1.\n"
      "3 0. 0. 0.25\n"
      "1          NSPR\n"
      "4 2 10.\n"
      "2          NMON\n"
      "4 3\n"
      "4 2\n");
  const TrussData& d = r.d;
  EXPECT_EQ(d.NV(), 12);
  EXPECT_EQ(d.ITYPE, 4);
  EXPECT_EQ(d.Y, (std::vector<double>{0.0, 0.0, 1.0, 3.0}));
  ASSERT_EQ(d.bars.size(), 3u);
  for (const auto& b : d.bars) EXPECT_EQ(b.ALEN, 7.0);
  EXPECT_EQ(d.bars[2].I, 4);
  EXPECT_EQ(d.bars[2].J, 3);
  EXPECT_EQ(d.bars[2].ANIT, -2.0);
  EXPECT_EQ(d.IBC, (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 0, 1, 1, -1, 0}));
  EXPECT_EQ(d.QFI, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25, -1.0}));
  ASSERT_EQ(d.springs.size(), 1u);
  EXPECT_EQ(d.springs[0].dof, 7);
  ASSERT_EQ(d.monitors.size(), 2u);
  EXPECT_EQ(d.monitors[0].dof, 11);
  EXPECT_EQ(d.monitors[1].dof, 7);
  // POISS -1 and 0.5 are the ends of the isotropic range: no warning.
  EXPECT_EQ(r.warnings, "");
  // The y column is echoed between x and z.
  const auto has = [&](const std::string& line) {
    return std::find(r.report.begin(), r.report.end(), line) != r.report.end();
  };
  EXPECT_TRUE(has("    NODE      X            Y            Z      "));
  EXPECT_TRUE(has("       3  -1.0000       1.0000       .00000    "));
  EXPECT_TRUE(has("    NODE      X      Y      Z"));
  EXPECT_TRUE(has("       3      1      1     -1"));
  EXPECT_TRUE(has("       3   .00000       .00000       .25000    "));
}

// A space truss of three nodes held in every direction, with bar 1 and the spring record given.
std::string space_with(const std::string& bar, const std::string& springs) {
  return "3 2 3 1\n0. 0. 0.\n1. 0. 0.\n0. 1. 0.\n" + bar + "\n1 3 1. 1. 0. 0.\n" +
         "3\n1 1 1 1\n2 1 1 1\n3 1 1 1\n0\n" + springs + "\n1\n2 1\n";
}

TEST(TrussInput, Refusals) {
  struct Case {
    std::string input, message;
  };
  const std::vector<Case> cases = {
      {plane_with(1, "1 3 2 1"), "in.dat, line 1: NN = 1: below 2"},
      {plane_with(1, "3 0 2 1"), "in.dat, line 1: NB = 0: below 1"},
      {plane_with(1, "3 3 1 1"), "in.dat, line 1: NDIM = 1: not 2 or 3"},
      {plane_with(1, "3 3 2 5"), "in.dat, line 1: ITYPE = 5: outside 1 to 4"},
      {plane_with(1, "1073741824 3 2 1"),
       "in.dat, line 1: NN = 1073741824: NN x NDIM, the number of degrees of freedom, passes "
       "2147483647"},
      {plane_with(5, "1 4 200. 1. 0.3 0."), "in.dat, line 5: J = 4: outside 1 to NN = 3"},
      {plane_with(5, "0 2 200. 1. 0.3 0."), "in.dat, line 5: I = 0: outside 1 to NN = 3"},
      {plane_with(5, "2 2 200. 1. 0.3 0."),
       "in.dat, line 5: J = 2: the bar joins node 2 to itself"},
      {plane_with(6, "2 1 200. 2. 0.3 5."),
       "in.dat, line 6: J = 1: nodes 2 and 1 are joined by bar 1 already"},
      {plane_with(7, "1 2 100. 1. 0. 0."),
       "in.dat, line 7: J = 2: nodes 1 and 2 are joined by bar 1 already"},
      {plane_with(4, "4. 0."), "in.dat, line 6: ALEN = 0: nodes 2 and 3 coincide"},
      {plane_with(3, "1e120 0."),
       "in.dat, line 5: ALEN = 1e+120: the length of the bar between nodes 1 and 2 overflows (or "
       "its cube does)"},
      {plane_with(5, "1 2 0. 1. 0.3 0."), "in.dat, line 5: E = 0.: not above 0"},
      {plane_with(5, "1 2 -200. 1. 0.3 0."), "in.dat, line 5: E = -200.: not above 0"},
      {plane_with(5, "1 2 200. 0 0.3 0."), "in.dat, line 5: ARA = 0: not above 0"},
      {plane_with(5, "1 2 1e200 1e200 0.3 0."),
       "in.dat, line 5: ARA = 1e200: E * ARA, the axial stiffness EA, overflows"},
      {plane_with(8, "-1"), "in.dat, line 8: NBC = -1: below 0"},
      {plane_with(10, "4 0 1"), "in.dat, line 10: NODE = 4: outside 1 to NN = 3"},
      {plane_with(10, "2 0 2"), "in.dat, line 10: CZ = 2: outside -1 to 1"},
      {plane_with(10, "2 -2 1"), "in.dat, line 10: CX = -2: outside -1 to 1"},
      {plane_with(10, "1 0 1"), "in.dat, line 10: NODE = 1: node 1 is given on line 9 already"},
      // A fourth node, joined by no bar, free or held in one direction only; a prescribed
      // direction is held as well as a restrained one.
      {plane_with({{1, "4 3 2 1"}, {4, "0. 3.\n9. 9.  node 4"}}),
       "in.dat, line 5: node 4 is joined by no bar and is free in x: it has no stiffness there"},
      {plane_with({{1, "4 3 2 1"}, {4, "0. 3.\n9. 9."}, {8, "3"}, {10, "2 0 1\n4 -1 0"}}),
       "in.dat, line 5: node 4 is joined by no bar and is free in z: it has no stiffness there"},
      {plane_with(11, "-3"), "in.dat, line 11: NLD = -3: below 0"},
      {plane_with(11, "2\n3 0. -10."),
       "in.dat, line 13: NODE = 3: node 3 is given on line 12 already"},
      {plane_with(12, "3 1e200 1e200"),
       "in.dat, line 12: the norm of the loads at the free directions overflows"},
      {plane_with(13, "-1"), "in.dat, line 13: NSPR = -1: below 0"},
      {plane_with(14, "3 2 50."),
       "in.dat, line 14: DIR = 2: not 1 (x) or 3 (z), the directions of the x-z plane"},
      {plane_with(14, "0 1 50."), "in.dat, line 14: NODE = 0: outside 1 to NN = 3"},
      {plane_with(15, "0"), "in.dat, line 15: NMON = 0: below 1"},
      {plane_with(16, "3 0"),
       "in.dat, line 16: DIR = 0: not 1 (x) or 3 (z), the directions of "
       "the x-z plane"},
      {plane_with(17, "5 1"), "in.dat, line 17: NODE = 5: outside 1 to NN = 3"},
      {space_with("1 2 1. 1. 0. 0.", "1\n2 4 1."), "in.dat, line 13: DIR = 4: outside 1 to 3"},
      {space_with("1 2 1. 1. 0. 0.", "1\n1 0 1."), "in.dat, line 13: DIR = 0: outside 1 to 3"},
      {space_with("1 2 1. 1. 0. 0.", "2\n2 2 1e308\n2 2 1e308"),
       "in.dat, line 14: K = 1e308: the stiffness of the springs at node 2 in y overflows"},
      {space_with("3 1 1. 1. 0. 0.", "0"),
       "in.dat, line 6: J = 3: nodes 1 and 3 are joined by bar 1 already"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.input), c.message) << c.input;
}

// Values accepted but most likely a slip: one line on the warning stream and the read goes on;
// under --strict the same line refuses the input.
TEST(TrussInput, WarningsAndStrict) {
  struct Case {
    std::string input, warning;
  };
  const std::vector<Case> cases = {
      // Node 2 is held in z: the value there moves it.
      {plane_with(12, "2 1. -10."),
       "in.dat, line 12: QZ = -10. is at a direction restrained to zero (code 1), so it is taken "
       "as a prescribed displacement"},
      {plane_with({{1, "3 3 2 4"}, {5, "1 2 200. 1. 0.6 0."}}),
       "in.dat, line 5: POISS = 0.6 is outside -1 to 0.5 (no isotropic material has it); element "
       "type 4 uses it as it stands"},
      {plane_with(12, "3 0. 0."),
       "in.dat, line 11: QFI = 0 at every free or prescribed direction, so the load factor scales "
       "nothing"},
      // A node line of a space input in a plane one: the third value is not read.
      {plane_with(2, "0. 0. 0."),
       "in.dat, line 2: Z = 0. is followed by \"0.\", which is not read: a decimal comma, or one "
       "value too many?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.input).warnings, "bartruss: " + c.warning + "\n") << c.input;
    EXPECT_EQ(refusal(c.input, true), c.warning + ": refused under --strict") << c.input;
  }
  // Outside element type 4 POISS is not used: no warning.
  EXPECT_EQ(read(plane_with(5, "1 2 200. 1. 0.6 0.")).warnings, "");
}

// The usage text numbers the records 1 to 7 as the input holds them, a counted record with the
// quantities of its lines after the count.
TEST(TrussInput, UsageLines) {
  const std::string& u = nlbar::truss::kTrussRecords;
  for (const char* line :
       {"\n  1  NN NB NDIM ITYPE ", "\n  2  X Y Z ", "\n  3  I J E ARA POISS ANIT ",
        "\n  4  NBC NODE CX CY CZ ", "\n  5  NLD NODE QX QY QZ ", "\n  6  NSPR NODE DIR K ",
        "\n  7  NMON NODE DIR "})
    EXPECT_NE(u.find(line), std::string::npos) << line;
  EXPECT_EQ(u.find("\n  8 "), std::string::npos);
}

// The address sanitizer reserves more address space than any limit a test could set.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// In a child process: reads `input` with the address space limited to 16 MB above what the
// process uses, and ends with its refusal on standard error (exit code 3) or none (1).
[[noreturn]] void read_with_little_memory(const std::string& input) {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{used + (rlim_t{16} << 20), used + (rlim_t{16} << 20)};
  setrlimit(RLIMIT_AS, &limit);
  const std::string m = refusal(input);
  std::cerr << m << "\n";
  std::_Exit(m.empty() ? 1 : 3);
}

// A structure larger than the memory at hand is refused naming its count, not ended by an
// uncaught bad_alloc: a plane truss of a million nodes (about 28 MB of nodes) read by a child.
TEST(TrussInput, TooLargeForTheMemoryIsRefused) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
  const int NN = 1000000;
  std::string input = std::to_string(NN) + " 1 2 1\n";
  for (int n = 0; n < NN; ++n) input += "0. 0.\n";
  input += "1 2 1. 1. 0. 0.\n";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(read_with_little_memory(input), testing::ExitedWithCode(3),
              "in.dat, line 1: NN = 1000000: the structure does not fit in the memory at hand");
}

}  // namespace
