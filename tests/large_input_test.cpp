// Tests of the large-strain bar's input: the echo of the structure and bar data, the stop on
// a wrong number of variables, and the checks on values the analysis cannot use.
//
// Expected report lines are written out by hand from the layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/stop/stop.h"
#include "large/large.h"
#include "tests/support/run.h"
#include "tests/support/sink.h"

namespace {

using nlbar::IVec;
using nlbar::Mat4;
using nlbar::Node2;
using nlbar::Vec;

using nlbar::test::Sink;

// The structure as INPUT fills it, kept as far as it got when a read stops.
struct Input : nlbar::StructureData {
  void read(nlbar::Reader& IR, nlbar::Report& IW) { nlbar::large::INPUT(IR, IW, *this); }
};

// The echo of steps 2 and 3 for NV, E = 1, ARA = 1, POISS = 0, ANIT = 0 and the given type.
std::vector<std::string> head_echo(const std::string& nv, const std::string& type) {
  return {"",
          " NV = NO. OF VARBLS. = " + nv,
          " E =    1.0000    ",
          " ARA = EL. INIT. AREA =    1.0000    ",
          " POISS =    .00000    ",
          " ANIT = INIT. FORCE =    .00000    ",
          "",
          " ELEMENT TYPE = " + type,
          "   = 1, GREENS STRAIN",
          "   = 2, ENGNG. STRAIN",
          "   = 3, LOG STRAIN",
          "   = 4 LOG STRAIN WITH VOLUME CHANGES"};
}

TEST(LargeInput, FiveVariablesTwoSpringsEcho) {
  // G13.5 fields: 210000 -> .21000E+06 (exponent 6 > 5 digits), 0.01 -> .10000E-01,
  // 0.3 -> .30000 (exponent 0), 1500 -> 1500.0 (exponent 4), 0.001 -> .10000E-02.
  std::istringstream in(
      "5 3 210000. 0.01 0.3 -5.   NV ITYPE E ARA POISS ANIT\n"
      "0. 2.5                     X\n"
      "0. 1.                      Z\n"
      "0 0 0 -10. 0.001           QFI\n"
      "1 0 1 0 -1                 IBC\n"
      "2                          NSPR\n"
      "2 4\n"
      "1500. 20.\n"
      "7.5                        K15\n");
  nlbar::Reader IR(in, "in.dat");
  Sink out;
  Input v;
  v.read(IR, out.IW);
  const std::string z = "   .00000    ";
  const std::vector<std::string> expected = {
      "",
      " NV = NO. OF VARBLS. =     5",
      " E =    .21000E+06",
      " ARA = EL. INIT. AREA =    .10000E-01",
      " POISS =    .30000    ",
      " ANIT = INIT. FORCE =   -5.0000    ",
      "",
      " ELEMENT TYPE =     3",
      "   = 1, GREENS STRAIN",
      "   = 2, ENGNG. STRAIN",
      "   = 3, LOG STRAIN",
      "   = 4 LOG STRAIN WITH VOLUME CHANGES",
      "",
      " X CO-ORD OF NODE 1 = " + z + " X CO-ORD OF NODE 2 =    2.5000    ",
      "",
      " Z CO-ORD OF NODE 1 = " + z + " Z CO-ORD OF NODE 2 =    1.0000    ",
      "",
      " FIXED LOAD OR DISP. VECTOR,QFI = ",
      " " + z + z + z + "  -10.000       .10000E-02",
      "",
      " IF IBC(I) - SEE BELOW - = 0, VARIABLE = A LOAD",
      " IF IBC(I) - SEE BELOW - =-1, VARIABLE = A DISP.",
      "",
      " BOUND. COND. COUNTER, IBC",
      " = 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO",
      "     1    0    1    0   -1",
      "",
      " LINEAR SPRING OF STIFFNESS    1500.0    ",
      " ADDED AT VAR. NO.     2",
      "",
      " LINEAR SPRING OF STIFFNESS    20.000    ",
      " ADDED AT VAR. NO.     4",
      "",
      " LINEAR SPRING BETWEEN VARBLS. 1 AND 5 OF STIFF    7.5000    ",
  };
  EXPECT_EQ(out.lines(), expected);

  EXPECT_EQ(v.NV, 5);
  EXPECT_EQ(v.s.ITYPE, 3);
  EXPECT_EQ(v.b.E, 210000.0);
  EXPECT_EQ(v.b.ARA, 0.01);
  EXPECT_EQ(v.s.POISS, 0.3);
  EXPECT_EQ(v.b.ANIT, -5.0);
  EXPECT_EQ(v.b.ALEN, std::sqrt(7.25));
  EXPECT_EQ(v.QFI, (Vec{0.0, 0.0, 0.0, -10.0, 0.001}));
  EXPECT_EQ(v.IBC, (IVec{1, 0, 1, 0, -1}));
  EXPECT_EQ(v.b.NSPR, 2);
  EXPECT_EQ(v.b.IVSPR, (std::array<int, 4>{2, 4, 0, 0}));
  EXPECT_EQ(v.b.SPRK, (std::array<double, 4>{1500.0, 20.0, 0.0, 0.0}));
  EXPECT_EQ(v.b.K15, 7.5);
}

TEST(LargeInput, FourVariablesNoSpringsReadsNoFurther) {
  // Group 1 over three lines, nodes given right to left (ALEN = 5 from the 3-4-5 triangle),
  // no springs and NV = 4: groups 7, 8 and 9 are absent, so the line after IBC is the next
  // program's data and must still be there.
  std::istringstream in(
      "4 1\n"
      "1. 1.\n"
      "0. 0.\n"
      "3. 0.\n"
      "4. 0.\n"
      "0 0 0 1.\n"
      "1 0 1 0\n"
      "0\n"
      "42\n");
  nlbar::Reader IR(in, "in.dat");
  Sink out;
  Input v;
  v.read(IR, out.IW);
  EXPECT_EQ(v.b.ALEN, 5.0);
  EXPECT_EQ(v.b.K15, 0.0);
  EXPECT_EQ(v.b.NSPR, 0);
  const auto lines = out.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "     1    0    1    0");
  EXPECT_EQ(lines.size(), 26u);
  int next = 0;
  auto r = IR.read();
  r(next, "NEXT");
  EXPECT_EQ(next, 42);
}

TEST(LargeInput, WrongNumberOfVariablesStopsAfterTheHeadEcho) {
  std::istringstream in("3 1 1. 1. 0. 0.\n0. 1.\n");
  nlbar::Reader IR(in, "in.dat");
  Sink out;
  Input v;
  try {
    v.read(IR, out.IW);
    FAIL() << "no stop";
  } catch (const nlbar::Stop& s) {
    EXPECT_EQ(s.message, "INPUT 1000");
    EXPECT_EQ(s.code, nlbar::kExitInput);
  }
  EXPECT_EQ(out.lines(), head_echo("    3", "    1"));
  EXPECT_EQ(v.b.X, (Node2{0.0, 0.0})) << "read on after the stop";
}

TEST(LargeInput, RejectedValuesNameFileLineAndValue) {
  struct Case {
    const char* what;
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      // ITYPE sits on line 2; the rest of group 1 on line 3.
      {"type 0", "4\n0\n1. 1. 0. 0.\n", "in.dat, line 2: ITYPE = 0: outside 1 to 4"},
      {"type 5", "4\n5\n1. 1. 0. 0.\n", "in.dat, line 2: ITYPE = 5: outside 1 to 4"},
      {"coincident nodes", "4 1 1. 1. 0. 0.\n2. 2.\n-1. -1.\n",
       "in.dat, line 3: ALEN = 0: nodes 1 and 2 coincide"},
      {"five springs", "4 1 1. 1. 0. 0.\n0. 1.\n0. 0.\n0 0 0 0\n0 0 0 0\n5\n",
       "in.dat, line 6: NSPR = 5: outside 0 to 4"},
      {"negative springs", "4 1 1. 1. 0. 0.\n0. 1.\n0. 0.\n0 0 0 0\n0 0 0 0\n-1\n",
       "in.dat, line 6: NSPR = -1: outside 0 to 4"},
      {"spring on variable 5 of 4", "4 1 1. 1. 0. 0.\n0. 1.\n0. 0.\n0 0 0 0\n0 0 0 0\n2\n1\n5\n",
       "in.dat, line 8: IVSPR(2) = 5: outside 1 to NV = 4"},
      {"spring on variable 0", "5 1 1. 1. 0. 0.\n0. 1.\n0. 0.\n0 0 0 0 0\n0 0 0 0 0\n1\n0\n",
       "in.dat, line 7: IVSPR(1) = 0: outside 1 to NV = 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.input);
    nlbar::Reader IR(in, "in.dat");
    Sink out;
    Input v;
    try {
      v.read(IR, out.IW);
      ADD_FAILURE() << "accepted";
    } catch (const nlbar::InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The echo of a rejected type stays in the report, so the user sees what was read.
  std::istringstream in("4 7 1. 1. 0. 0.\n");
  nlbar::Reader IR(in, "in.dat");
  Sink out;
  Input v;
  EXPECT_THROW(v.read(IR, out.IW), nlbar::InputError);
  EXPECT_EQ(out.lines(), head_echo("    4", "    7"));
}

}  // namespace
