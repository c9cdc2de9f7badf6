// The solution-control input of bararc: which groups are read for each switch combination,
// the echo of every group as laid out (written out by hand from the layout rules), its two
// stops (INPUT2 1009, INPUT2 1100) and the checks that refuse switch values with no defined
// meaning.
#include "path/input2.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/stop/stop.h"

namespace nlbar::arc {
namespace {

// Everything INPUT2 fills, read from `text`, with the report it wrote.
struct Controls : SolutionControls {
  Shared sh;
  std::string report;
  bool at_end = false;  // nothing is left to read after the controls
};

Controls read_controls(const std::string& text, const std::vector<int>& IBC = {1, 1, 1, 0}) {
  Controls c;
  std::istringstream in(text);
  std::ostringstream out;
  Reader IR(in, "in.dat");
  {
    Report IW(out);
    INPUT2(IR, IW, IBC, c, c.sh);
  }
  c.report = out.str();
  try {
    double extra = 0;
    auto r = IR.read();
    r(extra, "extra");
  } catch (const InputError&) {
    c.at_end = true;
  }
  return c;
}

// The report ends its lines with a carriage return and a newline, so expected text is joined the
// same way, the last line included.
std::string lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\r\n";
  return s;
}

const std::vector<std::string> kGroup12Echo = {"",
                                               " INCREMENTAL LOAD FACTOR =    .50000    ",
                                               " NO. OF INCS. (NINC) =    10",
                                               " WRITE CONTROL (IWRIT) =     0",
                                               "   0 = LIMITED ; 1 = FULL",
                                               " IAUTO =     1",
                                               "   0 = FIXED INCS., 1 = AUTOMATIC",
                                               " IARC =     1",
                                               "   0 = LOAD INCS., 1 = ARC-LENGTH",
                                               " IACC =     0",
                                               "   0 = NO ACCEL, 1 = ACCEL WITH MOD. N-R",
                                               " IRES =     0",
                                               "   0 = NOT A RE-START, 1 = IS A RE-START",
                                               "",
                                               " CONV. TOL FACTOR, BETOK =    .10000E-02",
                                               " ITERATIVE SOLN. TYPE, ITERTY =     1",
                                               "     = 1, FULL N-R;   = 2, MOD. N-R",
                                               " MAX NO OF ITERATIONS =    12",
                                               " MAX NO. OF L-SEARCHES =     3"};

// The switches here ask for every group except acceleration: ILSMX = 3 brings the line-search
// group, IAUTO = 1 the automatic increments, ISWCH = 1 the CSTIFS line and IARC = 1 the arc
// lengths. The names after the numbers only show the order of the values.
TEST(Input2, GroupsOneToSixEchoedAsLaidOut) {
  const Controls c = read_controls(
      "0.5 10 0 1 1 0 0       FACI NINC IWRIT IAUTO IARC IACC IRES\n"
      "0.001 1 12 3           BETOK ITERTY ITEMX ILSMX\n"
      "0.8 5 10 0.01          PERMLS AMPMX ETMXA ETMNA\n"
      "4 2.0 0.01 1           ITDES FACMX FACMN ISWCH\n"
      "0.5                    CSTIFS\n"
      "0 0 0                  DLDES DLMX DLMN\n");
  std::vector<std::string> expected = kGroup12Echo;
  // These groups print four significant digits where groups 1 and 2 print five, so 0.01 appears as
  // .1000E-01.
  const std::vector<std::string> rest = {
      "",
      " LINE SEARCH PARAMS ARE",
      "   TOLERANCE ON RATIO, PERMLS =     .8000    ",
      "   MAX. AMP. AT ANY STEP, AMPMX =     5.000    ",
      "   MAX. TOTAL STEP-LENGTH, ETMXA =     10.00    ",
      "   MIN. TOTAL STEP-LENGTH, ETMNA =     .1000E-01",
      "",
      " DATA FOR AUTOMATIC INCREMENTS",
      " DESIRED NO. OF ITERATIONS =     4",
      " MAX. LOAD INC. =         2.000    ",
      " MIN. LOAD INC. =         .1000E-01",
      " PARAM FOR ARC-L, ISWCH  =       1",
      "   = 0 NO SWITCH, = 1 SWITCH",
      "",
      " SWITCHES TO ARC-L WHEN CSTIF.LE.CSTIFS =     .5000    ",
      "",
      " FOR ARC-LENGTH CONTROL ",
      "   DESIRED LENGTH INC., DLDES =     .0000    ",
      "   MAX. LENGTH INC.,     DLMX =     .0000    ",
      "   MIN. LENGTH INC.,     DLMN =     .0000    ",
      "     NOTE **, IF DLDES=DLMX=DLMN=0., USES LOAD INC FACT FOR 1ST INC"};
  expected.insert(expected.end(), rest.begin(), rest.end());
  // The whole report is compared, so an extra blank line or a changed space fails as surely as a
  // wrong number.
  EXPECT_EQ(c.report, lines(expected));
  EXPECT_TRUE(c.at_end);
  // Some values end up in the shared blocks and others in the caller's arguments; both
  // destinations are checked.
  EXPECT_EQ(c.sh.itctl.IAUTO, 1);
  EXPECT_EQ(c.sh.itctl.ITEMX, 12);
  EXPECT_EQ(c.sh.lsdata.ILSMX, 3);
  EXPECT_EQ(c.sh.lsdata.PERMLS, 0.8);
  EXPECT_EQ(c.sh.lsdata.ETMNA, 0.01);
  EXPECT_EQ(c.ITDES, 4);
  EXPECT_EQ(c.FACMN, 0.01);
  EXPECT_EQ(c.CSTIFS, 0.5);
}

// Acceleration needs ITERTY = 2 and IARC = 0, otherwise INPUT2 stops with 1009 before this group.
// IWRIT and IRES are 1 here, where the test above has them 0.
TEST(Input2, AccelerationGroupLineStartsInTheFirstColumn) {
  const Controls c = read_controls(
      "1.0 2 1 0 0 1 1\n"
      "1.0E-3 2 8 0\n"
      "1.5 2.0                R1C R2C\n");
  // The line with R1C starts without the blank that the other echoed lines have.
  const std::string tail =
      lines({"", " CUT-OUT PARAMS FOR ACCN. ARE", "R1C =     1.500     R2C =     2.000    "});
  // Keeps the unsigned subtraction in the next line from wrapping if the report is shorter than
  // expected.
  ASSERT_GE(c.report.size(), tail.size());
  EXPECT_EQ(c.report.substr(c.report.size() - tail.size()), tail);
  EXPECT_TRUE(c.at_end);
  EXPECT_EQ(c.sh.accdat.IACC, 1);
  EXPECT_EQ(c.sh.accdat.R1C, 1.5);
  EXPECT_EQ(c.sh.accdat.R2C, 2.0);
  EXPECT_EQ(c.IRES, 1);
  EXPECT_EQ(c.IWRIT, 1);
}

// Each file holds exactly the groups its switches ask for, with values that tell the groups
// apart; reading one group too many runs into the end of the file, one too few leaves a line.
TEST(Input2, OnlyTheGroupsTheSwitchesAskForAreRead) {
  struct Case {
    const char* what;
    const char* text;
    const char* headings;  // first letters of the group headings echoed after group 2
  };
  const Case cases[] = {
      {"nothing optional", "1 3 0 0 0 0 0\n.01 1 5 0\n", ""},
      {"line searches only", "1 3 0 0 0 0 0\n.01 1 5 2\n.5 4 8 .1\n", "L"},
      {"automatic, no switch", "1 3 0 1 0 0 0\n.01 1 5 0\n3 2 .1 0\n", "D"},
      {"automatic with switch", "1 3 0 1 0 0 0\n.01 1 5 0\n3 2 .1 1\n.4\n", "DS"},
      {"arc-length with fixed increments", "1 3 0 0 1 0 0\n.01 1 5 0\n2 9 .1\n", "F"},
      {"acceleration", "1 3 0 0 0 1 0\n.01 2 5 0\n1.5 2\n", "C"},
      {"all but acceleration", "1 3 0 1 1 0 0\n.01 1 5 4\n.5 4 8 .1\n3 2 .1 1\n.4\n2 9 .1\n",
       "LDSF"},
      {"acceleration with everything it allows",
       "1 3 0 1 0 1 0\n.01 2 5 4\n.5 4 8 .1\n3 2 .1 0\n1.5 2\n", "LDC"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Controls c = read_controls(k.text);
    EXPECT_TRUE(c.at_end);
    // The line after each empty line that follows the echo of group 2 is a group heading.
    std::string headings;
    // The search starts at the last line of group 2, so the blank lines before groups 1 and 2 are
    // not counted. Were that line missing, substr would throw.
    const std::size_t after2 = c.report.find(" MAX NO. OF L-SEARCHES");
    std::istringstream rep(c.report.substr(after2));
    std::string line;
    bool after_blank = false;
    while (std::getline(rep, line)) {
      // Headings begin with one blank, so their first letter is at index 1.
      if (after_blank) headings += line[1];
      // getline removes the newline but leaves the carriage return, so an empty report line reads
      // as "\r". The flag is set after it was tested, which makes it speak of the previous line.
      after_blank = line == "\r";
    }
    EXPECT_EQ(headings, k.headings) << c.report;
  }
}

// A value whose group is not read keeps what it held: the caller's start values stand.
TEST(Input2, ValuesOfUnreadGroupsKeepTheirValues) {
  std::istringstream in("1 3 0 0 0 0 0\n.01 1 5 0\n");
  std::ostringstream out;
  Reader IR(in, "in.dat");
  Report IW(out);
  Shared sh;
  sh.lsdata.PERMLS = 7;
  sh.accdat.R1C = 8;
  SolutionControls c;
  c.FACMX = 3;
  c.FACMN = 4;
  c.DLDES = 5;
  c.DLMX = 6;
  c.DLMN = 7;
  c.CSTIFS = 9;
  c.ITDES = 2;
  c.ISWCH = 1;
  const std::vector<int> IBC{1, 1, 1, 0};
  INPUT2(IR, IW, IBC, c, sh);
  EXPECT_EQ(c.ITDES, 2);
  EXPECT_EQ(c.ISWCH, 1);
  EXPECT_EQ(c.FACMX, 3);
  EXPECT_EQ(c.FACMN, 4);
  EXPECT_EQ(c.DLDES, 5);
  EXPECT_EQ(c.CSTIFS, 9);
  EXPECT_EQ(sh.lsdata.PERMLS, 7);
  EXPECT_EQ(sh.accdat.R1C, 8);
}

TEST(Input2, AccelWithFullNewtonOrArcStops1009) {
  // Group 3 follows in the file, but is not read: the stop comes first.
  for (const char* text :
       {"1 3 0 0 0 1 0\n.01 1 5 2\n.5 4 8 .1\n", "1 3 0 0 1 1 0\n.01 2 5 2\n.5 4 8 .1\n"}) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    std::ostringstream out;
    Reader IR(in, "in.dat");
    Report IW(out);
    Controls c;
    try {
      INPUT2(IR, IW, Codes{}, c, c.sh);
      ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.message, "INPUT2 1009");
      EXPECT_EQ(s.code, kExitInput);
    }
    EXPECT_EQ(c.sh.lsdata.PERMLS, 0.0);
    // The echo ends with the last line of group 2.
    const std::string last = " MAX NO. OF L-SEARCHES =     2\r\n";
    EXPECT_EQ(out.str().substr(out.str().size() - last.size()), last);
  }
}

TEST(Input2, PrescribedWithArcAndModifiedNewtonStop1100) {
  const char* text = "1 3 0 0 1 0 0\n.01 2 5 0\n2 9 .1\n";
  const std::vector<int> prescribed{1, -1, 1, 0};
  std::istringstream in(text);
  std::ostringstream out;
  Reader IR(in, "in.dat");
  Report IW(out);
  Controls c;
  try {
    INPUT2(IR, IW, prescribed, c, c.sh);
    ADD_FAILURE() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.message, "INPUT2 1100");
    EXPECT_EQ(s.code, kExitInput);
  }
  const std::string tail =
      lines({"     NOTE **, IF DLDES=DLMX=DLMN=0., USES LOAD INC FACT FOR 1ST INC", "",
             " ** STOPS,CANNOT HAVE PRESC DISPS + ARC-L + MOD N.R"});
  EXPECT_EQ(out.str().substr(out.str().size() - tail.size()), tail);

  // Full Newton-Raphson re-forms the tangent and carries prescribed values: accepted.
  EXPECT_TRUE(read_controls("1 3 0 0 1 0 0\n.01 1 5 0\n2 9 .1\n", prescribed).at_end);
}

// Each message is compared in full, so the file name, the line, the variable and the wording are
// all fixed by this test.
TEST(Input2, MeaninglessSwitchesRefusedWithLineAndValue) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1 3 0 2 0 0 0\n.01 1 5 0\n", "in.dat, line 1: IAUTO = 2: not 0 or 1"},
      {"1 3 0 0 -1 0 0\n.01 1 5 0\n", "in.dat, line 1: IARC = -1: not 0 or 1"},
      {"1 3 0 0 0 3 0\n.01 2 5 0\n", "in.dat, line 1: IACC = 3: not 0 or 1"},
      {"1 3 0 0 0 0\n2\n.01 1 5 0\n", "in.dat, line 2: IRES = 2: not 0 or 1"},
      {"1 3 0 0 0 0 0\n.01 3 5 0\n", "in.dat, line 2: ITERTY = 3: not 1 or 2"},
      {"1 3 0 0 0 0 0\n.01 0 5 0\n", "in.dat, line 2: ITERTY = 0: not 1 or 2"},
      {"1 3 0 1 0 0 0\n.01 1 5 0\n3 2 .1 2\n", "in.dat, line 3: ISWCH = 2: not 0 or 1"},
      {"1 3 0 1 0 0 0\n.01 1 5 0\n-1 2 .1 0\n",
       "in.dat, line 3: ITDES = -1: negative: increments are scaled by the square root of it"},
      {"1 3 0 0 0 1 0\n.01 2 5 0\n0.0 2\n",
       "in.dat, line 3: R1C = 0.0: zero with IACC = 1: the acceleration cut-out divides by it"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    try {
      // The result is not needed; the InputError is expected to come out of INPUT2 through
      // read_controls.
      read_controls(k.text);
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), k.message);
    }
  }
  // Values the checks leave alone: ISWCH is not read without automatic increments, and ITDES
  // = 0 asks for the smallest increment.
  EXPECT_TRUE(read_controls("1 3 0 0 0 0 0\n.01 1 5 0\n").at_end);
  // Zero is the boundary of the ITDES check: -1 is refused above, 0 is accepted.
  EXPECT_EQ(read_controls("1 3 0 1 0 0 0\n.01 1 5 0\n0 2 .1 0\n").ITDES, 0);
}

}  // namespace
}  // namespace nlbar::arc
