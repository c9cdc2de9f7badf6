// The shallow bar: internal force and tangent stiffness, the axial-force update and the input
// echo and checks, against hand calculations and the layout texts.
#include "shallow/shallow.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/stop/stop.h"
#include "tests/support/run.h"

namespace nlbar {
namespace {

using test::split_lines;

// The shallow bar of EA = 100 and AL = 10 at the heights Z, with the initial force ANIT.
BARDAT shallow_bar(const Node2& Z, double ANIT = 0.0) {
  // E times ARA gives EA = 100, so with ALEN = 10 the axial stiffness EA/AL is 10 in every test
  // that uses this bar. Fields not set here keep the defaults of BARDAT.
  BARDAT d;
  d.Z = Z;
  d.E = 100.0;
  d.ARA = 1.0;
  d.ALEN = 10.0;
  d.ANIT = ANIT;
  return d;
}

// FI and ESTIF are the caller's own objects, passed by reference, so a test can fill them
// beforehand and see afterwards which entries the element wrote.
void element(const Node2& Z, double AN, const Vec& DT, int ICODE, Vec& FI, Mat4& ESTIF, int IWRIT,
             Report& IW) {
  const BARDAT d = shallow_bar(Z);
  const BARSTA s;
  shallow::form_element({d, s}, {AN, DT, ICODE}, {FI, ESTIF}, {IWRIT, IW});
}

TEST(ShallowElemnt, InclinedBarForceAndTangent) {
  std::ostringstream out;
  Report IW(out);
  // EA = 100, AL = 10: S = 10. Slope (1 + (1.5 - 0.5)) / 10 = 0.2; AN = 5: G = 0.5.
  const Node2 Z{0.0, 1.0};
  // Entries 1 and 2 are the axial displacements of the two nodes, entries 3 and 4 the transverse
  // ones. Only the transverse pair differs from zero, so the slope comes from the heights and W
  // alone.
  const Vec DT{0.0, 0.0, 0.5, 1.5, 0.0};
  // The sevens show that entries 1 to 4 are overwritten, not added to: adding would give 7 - 5 = 2
  // in the first.
  Vec FI{7, 7, 7, 7, 7};
  Mat4 ESTIF;
  element(Z, 5.0, DT, 3, FI, ESTIF, 0, IW);
  // The axial pair is -AN and AN; the transverse pair is the same force times the slope, 5 x 0.2 =
  // 1.
  EXPECT_EQ(FI, (Vec{-5.0, 5.0, -1.0, 1.0, 7.0}));  // entry 5 untouched
  EXPECT_EQ(ESTIF(0, 0), 10.0);
  EXPECT_EQ(ESTIF(0, 1), -10.0);
  // Coupling of axial and transverse terms: S times the slope, 10 x 0.2 = 2.
  EXPECT_EQ(ESTIF(0, 2), 2.0);
  EXPECT_EQ(ESTIF(0, 3), -2.0);
  EXPECT_EQ(ESTIF(1, 2), -2.0);
  EXPECT_EQ(ESTIF(1, 3), 2.0);
  // S times the slope squared, 10 x 0.04 = 0.4, plus G = AN / AL = 0.5. The tolerance is there
  // because 0.2 and 0.4 have no exact binary form.
  EXPECT_NEAR(ESTIF(2, 2), 0.4 + 0.5, 1e-15);
  EXPECT_NEAR(ESTIF(2, 3), -0.4 - 0.5, 1e-15);
  EXPECT_NEAR(ESTIF(3, 3), 0.4 + 0.5, 1e-15);
  // Only the upper triangle is filled; the entries below the diagonal stay zero.
  for (int j = 0; j < 4; ++j)
    for (int i = j + 1; i < 4; ++i) EXPECT_EQ(ESTIF(i, j), 0.0);
  EXPECT_TRUE(out.str().empty());
}

TEST(ShallowElemnt, HorizontalBarAndIcodeAndDiagnostics) {
  std::ostringstream out;
  Report IW(out);
  const Node2 Z{2.0, 2.0};
  const Vec DT{};
  Vec FI{};
  Mat4 ESTIF;
  element(Z, 4.0, DT, 1, FI, ESTIF, 1, IW);
  EXPECT_EQ(FI, (Vec{-4.0, 4.0, 0.0, 0.0, 0.0}));
  EXPECT_EQ(ESTIF.a, Mat4{}.a);  // ICODE 1: no stiffness
  EXPECT_EQ(split_lines(out.str()),
            (std::vector<std::string>{"", " INT. FORCE VECT. FOR TRUSS EL IS ",
                                      "   -4.0000       4.0000       .00000       .00000    "}));
  // Drops the force printout of the first call, so that the line count below covers the stiffness
  // printout alone.
  out.str("");
  FI = Vec{9, 9, 9, 9, 9};
  element(Z, 4.0, DT, 2, FI, ESTIF, 1, IW);
  EXPECT_EQ(FI, (Vec{9, 9, 9, 9, 9}));  // ICODE 2: no force vector
  // Transverse stiffness of a straight bar comes from AN / AL alone.
  EXPECT_EQ(ESTIF(2, 2), 0.4);
  EXPECT_EQ(ESTIF(2, 3), -0.4);
  const auto lines = split_lines(out.str());
  // A blank line, the heading, another blank and four matrix rows make 7, so lines[5] is the third
  // row. The assertion also guards the indexing that follows.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], " TAN. STIFF. MATRIX FOR TRUSS EL. IS");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[5], "    .00000       .00000       .40000      -.40000    ");
}

TEST(ShallowElupdt, AxialForceFromTheTotals) {
  std::ostringstream out;
  Report IW(out);
  const Node2 Z{0.0, 1.0};
  const BARSTA s;
  // U = 0.1, W = 1, Z0 = 1, AL = 10: AL x strain = 1/20 + 1/10 + 0.1 = 0.25; EA/AL = 10.
  const BARDAT d = shallow_bar(Z, 2.0);
  const BarUpdate u = shallow::update({d, s}, Vec{0.0, 0.1, 0.0, 1.0, 0.0}, {1, IW});
  // The initial force 2 plus EA/AL times 0.25, that is 10 x 0.25 = 2.5.
  EXPECT_NEAR(u.AN, 2.0 + 2.5, 1e-14);
  // The shallow bar keeps its length and area.
  EXPECT_EQ(u.ALN, 10.0);
  EXPECT_EQ(u.ARN, 1.0);
  EXPECT_EQ(split_lines(out.str()),
            (std::vector<std::string>{"", " AXIAL FORCE AN =    4.5000    "}));
  const BARDAT d0 = shallow_bar(Z, 2.5);
  // With zero displacements there is no strain, and the initial force comes back exactly.
  EXPECT_EQ(shallow::update({d0, s}, Vec{}, {0, IW}).AN, 2.5);
}

// The structure as INPUT fills it, with the report it wrote.
struct InputRun : StructureData {
  std::string report;
};

InputRun run_input(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  Reader IR(in, "in.dat");
  Report IW(out);
  InputRun r;
  try {
    shallow::INPUT(IR, IW, r);
  } catch (...) {
    r.report = out.str();
    throw;
  }
  r.report = out.str();
  return r;
}

TEST(ShallowInput, FiveVariablesTwoSpringsOverLines) {
  // The five QFI values are spread over three lines, and reading goes on until all are found. The
  // 2 after the IBC line is the number of springs, followed by their variables 2 and 5, their
  // stiffnesses, and last the spring between variables 1 and 5.
  const InputRun r = run_input(
      "5 200. 4 -1.5  comment\n"
      "0 .5\n"
      "1 2\n3 4\n5\n"
      "0 1 -1 0 0\n"
      "2\n"
      "2 5\n"
      "10. 20.\n"
      "7.5\n");
  EXPECT_EQ(r.b.E, 200.0);
  // The input gives only the product EA, which is held as E = 200 with a unit area.
  EXPECT_EQ(r.b.ARA, 1.0);
  EXPECT_EQ(r.b.ALEN, 4.0);
  EXPECT_EQ(r.b.K15, 7.5);
  const std::vector<std::string> expected = {
      "",
      " NV = NO. OF VARBLS. =     5",
      " EA =    200.00    ",
      " AL = EL. LENGTH =    4.0000     ANIT = INIT. FORCE =   -1.5000    ",
      "",
      " Z CO-ORD OF NODE 1 =    .00000     Z CO-ORD OF NODE 2 =    .50000    ",
      "",
      " FIXED LOAD OR DISP. VECTOR,QFI = ",
      "    1.0000       2.0000       3.0000       4.0000       5.0000    ",
      "",
      " IF IBC(I) - SEE BELOW - = 0, VARIABLE = A LOAD",
      " IF IBC(I) - SEE BELOW - =-1, VARIABLE = A DISP.",
      "",
      " BOUND. COND. COUNTER, IBC",
      " = 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO",
      "     0    1   -1    0    0",
      "",
      " LINEAR SPRING OF STIFFNESS    10.000    ",
      " ADDED AT VAR. NO.     2",
      "",
      " LINEAR SPRING OF STIFFNESS    20.000    ",
      " ADDED AT VAR. NO.     5",
      "",
      " LINEAR SPRING BETWEEN VARBLS. 1 AND 5 OF STIFF    7.5000    ",
  };
  EXPECT_EQ(split_lines(r.report), expected);
}

TEST(ShallowInput, RejectedValues) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string head = "4 100 10 0\n0 1\n0 0 0 1\n1 1 1 0\n";
  const Case cases[] = {
      {head + "5\n", "in.dat, line 5: NSPR = 5: outside 0 to 4"},
      {head + "-1\n", "in.dat, line 5: NSPR = -1: outside 0 to 4"},
      {head + "2\n4 5\n1 1\n", "in.dat, line 6: IVSPR(2) = 5: outside 1 to NV = 4"},
      {head + "1\n0\n1\n", "in.dat, line 6: IVSPR(1) = 0: outside 1 to NV = 4"},
      {"4 100 0.0 0\n", "in.dat, line 1: AL = 0.0: the bar has no length"},
  };
  for (const Case& c : cases) {
    try {
      run_input(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ShallowInput, WrongVariableCountStopsAfterFirstBlock) {
  try {
    // The text ends after the heights, so the stop has to come before the load vector is read.
    run_input("3 100 10 0\n0 1\n");
    ADD_FAILURE();
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "INPUT 1000");
    EXPECT_EQ(s.code, kExitInput);
  }
}

}  // namespace
}  // namespace nlbar
