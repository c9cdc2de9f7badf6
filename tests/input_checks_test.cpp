// Input slips run as a user would: the bar data the analysis cannot use refused where they are
// read, a Poisson's ratio outside the isotropic range warned about, a comma that joins two
// numbers named by the messages of its record, and the messages of bararc on a negative line-
// search count and on a bar so stiff that its tangent displacements underflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

using nlbar::test::exe;
using nlbar::test::read_file;
using nlbar::test::run;
using nlbar::test::RunResult;
using nlbar::test::TempDir;
using nlbar::test::write_file;

// A shallow inclined bar: node 2 at x = 2500, z = 25, held in x, loaded down at variable 4 with
// a spring of 0.5 there. Its first line is left to the cases.
const std::string kShallowRest =
    "0.0 25.0\n"
    "0.0 0.0 0.0 -1.0\n"
    "1 1 1 0\n"
    "1\n"
    "4\n"
    "0.5\n";
const std::string kBarinc = kShallowRest + "1.0 3 0\n";
const std::string kBarnew = kShallowRest + "0.0 0.0 0.0 -1.0\n1.0E-6 0\n";

// The same bar with the large-strain model; its first line is left to the cases.
const std::string kLargeRest =
    "0.0 2500.0\n"
    "0.0 25.0\n"
    "0.0 0.0 0.0 -1.0\n"
    "1 1 1 0\n"
    "1\n"
    "4\n"
    "0.5\n";
const std::string kBaritr = kLargeRest + "2.0 3 0\n1.0E-6 1\n";
const std::string kBararc = kLargeRest + "2.0 3 0 0 0 0 0\n1.0E-6 1 10 0\n";

RunResult run_in(const TempDir& tmp, const std::string& program, const std::string& input,
                 std::vector<std::string> options = {}) {
  write_file(tmp.path() + "/in.dat", input);
  options.push_back("in.dat");
  options.push_back("out.txt");
  return run(exe(program), options, tmp.path());
}

struct Row {
  const char* program;
  std::string input;
  int code;
  std::string err;  // every line on standard error, each after "<program>: "
  // When not empty, the input that must give the same report and stop message: a warning
  // changes nothing of the run.
  std::string same = {};
};

void check_rows(const std::vector<Row>& rows, const std::vector<std::string>& options = {}) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + ": " + row.input.substr(0, row.input.find('\n')));
    const TempDir tmp("input_checks");
    const RunResult r = run_in(tmp, row.program, row.input, options);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.err, row.err);
    if (row.code == 2) {
      EXPECT_EQ(r.out, "");
    }
    if (row.same.empty()) continue;
    const TempDir clean("input_checks_clean");
    const RunResult c = run_in(clean, row.program, row.same, options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(read_file(tmp.path() + "/out.txt"), read_file(clean.path() + "/out.txt"));
  }
}

// ---- The bar data refused where they are read ----

TEST(InputChecks, BarDataTheAnalysisCannotUseAreRefused) {
  check_rows({
      // A zero modulus or rigidity leaves the bar without stiffness; a negative one is taken.
      {"baritr", "4 1 0.0 10.0 0.0 0.0\n" + kBaritr, 2,
       "baritr: in.dat, line 1: E = 0.0: the bar has no stiffness\n"},
      {"bararc", "4 1 0 10.0 0.0 0.0\n" + kBararc, 2,
       "bararc: in.dat, line 1: E = 0: the bar has no stiffness\n"},
      {"barinc", "4 0.0 2500.0 0.0\n" + kBarinc, 2,
       "barinc: in.dat, line 1: EA = 0.0: the bar has no stiffness\n"},
      {"barnew", "4\n-0.0 2500.0 0.0\n" + kBarnew, 2,
       "barnew: in.dat, line 2: EA = -0.0: the bar has no stiffness\n"},
      // The area must be above 0: zero, a negative area, an underflow to zero.
      {"baritr", "4 1 5.0E6 0.0 0.0 0.0\n" + kBaritr, 2,
       "baritr: in.dat, line 1: ARA = 0.0: not above 0\n"},
      {"bararc", "4 3 5.0E6 -10.0 0.0 0.0\n" + kBararc, 2,
       "bararc: in.dat, line 1: ARA = -10.0: not above 0\n"},
      {"baritr", "4 1 5.0E6 1e-400 0.0 0.0\n" + kBaritr, 2,
       "baritr: in.dat, line 1: ARA = 1e-400: not above 0\n"},
      // No value is infinite or not a number: the reader takes neither form.
      {"baritr", "4 1 inf 10.0 0.0 0.0\n" + kBaritr, 2,
       "baritr: in.dat, line 1: E = \"inf\": not a real number\n"},
      {"bararc", "4 1 5.0E6 1e400 0.0 0.0\n" + kBararc, 2,
       "bararc: in.dat, line 1: ARA = \"1e400\": out of range for a real number\n"},
      {"barnew", "4 5.0E7 NaN 0.0\n" + kBarnew, 2,
       "barnew: in.dat, line 1: AL = \"NaN\": not a real number\n"},
      // What is admitted runs silently: a negative modulus, the smallest positive area.
      {"baritr", "4 1 -5.0E6 10.0 0.0 0.0\n" + kBaritr, 0, ""},
      {"baritr", "4 1 5.0E6 5e-324 0.0 0.0\n" + kBaritr, 0, ""},
  });
}

// ---- Poisson's ratio, used by element type 4 only ----

TEST(InputChecks, PoissonsRatioOutsideTheIsotropicRangeIsWarnedAbout) {
  const std::string warned =
      " is outside -1 to 0.5 (no isotropic material has it); element type 4 uses it as it "
      "stands\n";
  const std::vector<Row> rows = {
      {"baritr", "4 4 5.0E6 10.0 0.7 0.0\n" + kBaritr, 0,
       "baritr: in.dat, line 1: POISS = 0.7" + warned},
      {"bararc", "4 4 5.0E6 10.0 -1.5 0.0\n" + kBararc, 0,
       "bararc: in.dat, line 1: POISS = -1.5" + warned},
      // The ends of the range, and any ratio with the other element types, are silent.
      {"baritr", "4 4 5.0E6 10.0 0.5 0.0\n" + kBaritr, 0, ""},
      {"baritr", "4 4 5.0E6 10.0 -1 0.0\n" + kBaritr, 0, ""},
      {"baritr", "4 3 5.0E6 10.0 0.7 0.0\n" + kBaritr, 0, ""},
  };
  // The run goes on as read; --strict refuses it with the same line.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.substr(0, row.input.find('\n')));
    const TempDir tmp("poiss");
    const RunResult r = run_in(tmp, row.program, row.input);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, std::string(row.program == std::string("baritr") ? "BARITR\n" : "BARARC\n"));
    const RunResult s = run_in(tmp, row.program, row.input, {"--strict"});
    if (row.err.empty()) {
      EXPECT_EQ(s.code, 0);
      continue;
    }
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(s.err, row.err.substr(0, row.err.size() - 1) + ": refused under --strict\n");
  }
}

// ---- A comma between two numbers ----

// E = 2 and ARA = 0E5 from `2,0E5`, with ANIT = 0.3 and "0.0" one value too many.
const char* const kJoined =
    "in.dat, line 1: E = 2 and ARA = 0E5 were written `2,0E5`: a decimal comma?";

TEST(InputChecks, ACommaJoiningTwoNumbersIsNamedByTheMessagesOfItsRecord) {
  const std::string j = kJoined;
  check_rows({
      // The warning on the value too many and the refusal of the area both name the place.
      {"baritr", "4 1 2,0E5 10.0 0.3 0.0\n" + kBaritr, 2,
       "baritr: " + j + "\nbaritr: " + j + " (ARA = 0E5: not above 0)\n"},
      {"bararc", "4 1 2,0E5 10.0 0.3 0.0\n" + kBararc, 2,
       "bararc: " + j + "\nbararc: " + j + " (ARA = 0E5: not above 0)\n"},
      // The shallow bar: EA = 5, a bar of no length.
      {"barinc", "4 5,0E7 2500.0 0.0\n" + kBarinc, 2,
       "barinc: in.dat, line 1: EA = 5 and AL = 0E7 were written `5,0E7`: a decimal comma?\n"
       "barinc: in.dat, line 1: EA = 5 and AL = 0E7 were written `5,0E7`: a decimal comma? (AL "
       "= 0E7: the bar has no length)\n"},
      // A warning alone: POISS = 5 with element type 4, the run as read.
      {"baritr", "4 4 5.0E6 10,5 0.0\n" + kBaritr, 0,
       "baritr: in.dat, line 1: ARA = 10 and POISS = 5 were written `10,5`: a decimal comma?\n",
       "4 4 5.0E6 10 5 0.0\n" + kBaritr},
      // A value that is no integer after the comma, and a refusal on another line than the
      // place: ITYPE = 5 on line 1, the joined place on line 2.
      {"baritr", "4 1 5.0E6 10.0 0.0 0.0\n" + kLargeRest + "2.0 3 0\n1,0E-6 1\n", 2,
       "baritr: in.dat, line 10: BETOK = 1 and ITERTY = 0E-6 were written `1,0E-6`: a decimal "
       "comma? (ITERTY = \"0E-6\": not an integer)\n"},
      {"baritr", "4 5\n5.0E6 10,0 0.0 0.0\n" + kBaritr, 2,
       "baritr: in.dat, line 2: ARA = 10 and POISS = 0 were written `10,0`: a decimal comma?\n"
       "baritr: in.dat, line 2: ARA = 10 and POISS = 0 were written `10,0`: a decimal comma? "
       "(line 1: ITYPE = 5: outside 1 to 4)\n"},
      // On its own a comma draws nothing, joined or not.
      {"baritr", "4 1 5.0E6,10.0 0.0 0.0\n" + kBaritr, 0, "", "4 1 5.0E6 10.0 0.0 0.0\n" + kBaritr},
      // A record of bare commas uses them as separators: its warning names the value.
      {"baritr", "4,4,5.0E6,10.0,0.7,0.0\n" + kBaritr, 0,
       "baritr: in.dat, line 1: POISS = 0.7 is outside -1 to 0.5 (no isotropic material has "
       "it); element type 4 uses it as it stands\n",
       "4 4 5.0E6 10.0 0.7 0.0\n" + kBaritr},
  });
  // Under --strict the warning is the refusal.
  check_rows({{"baritr", "4 1 2,0E5 10.0 0.3 0.0\n" + kBaritr, 2,
               "baritr: " + j + ": refused under --strict\n"}},
             {"--strict"});
}

// ---- bararc: a negative line-search count, a bar too stiff or too soft for its loads ----

TEST(InputChecks, BararcSaysWhatALineSearchCountAndATangentOutOfRangeMean) {
  const std::string lsmx = "bararc: in.dat, line 10: ILSMX = ";
  const std::string below =
      ": below 0: 0 turns the line searches off, and a pass makes at most 8\n";
  // Node 2 at z = 25 over L = 2500.125: the vertical tangent stiffness at the start is
  // E ARA (25 / L)^2 / L = 3.99941e-8 E ARA, plus the spring of 0.5 where there is one, so the
  // tangent displacement for the load of -1 at variable 4 is -1 over that.
  const std::string no_spring = "0.0 2500.0\n0.0 25.0\n0.0 0.0 0.0 -1.0\n1 1 1 0\n0\n";
  check_rows({
      // Under fixed increments the first line search used to fail at once with LSLOOP 1002.
      {"bararc",
       "4 1 5.0E6 10.0 0.0 0.0\n" + kLargeRest +
           "2.0 3 0 0 0 0 0\n1.0E-6 1 10 -1\n0.8 4.0 8.0 0.05\n",
       2, lsmx + "-1" + below},
      // E ARA = 1e201: the displacement -2.5e-194 squares to below the smallest double.
      {"bararc", "4 1 1e200 10.0 0.0 0.0\n" + kBararc, 2,
       "bararc: in.dat: increment 1: the tangent displacements for QFI are so small (the "
       "largest, at variable 4, is -2.5e-194) that their squares underflow to zero, so the "
       "current stiffness parameter is undefined (the axial stiffness E * ARA = 1e+201 is far "
       "too large for loads of this size)\n"},
      // Under automatic increments every increment failed and was cut.
      {"bararc",
       "4 1 5.0E6 10.0 0.0 0.0\n" + kLargeRest +
           "2.0 3 0 1 0 0 0\n1.0E-6 1 10 -3\n0.8 4.0 8.0 0.05\n4 4.0 0.5 0\n",
       2, lsmx + "-3" + below},
      // E ARA = 1e-149 without the spring: the displacement -2.5e+156 squares beyond the
      // largest double.
      {"bararc", "4 1 1e-150 10.0 0.0 0.0\n" + no_spring + "2.0 3 0 0 0 0 0\n1.0E-6 1 10 0\n", 2,
       "bararc: in.dat: increment 1: the tangent displacements for QFI are so large (the "
       "largest, at variable 4, is -2.5e+156) that the sum of their squares overflows, so the "
       "current stiffness parameter is undefined (the structure is nearly singular for loads "
       "of this size; E * ARA = 1e-149)\n"},
      // Nothing free at all: the displacements really vanish.
      {"bararc",
       "4 1 5.0E6 10.0 0.0 0.0\n0.0 2500.0\n0.0 25.0\n0.0 0.0 0.0 -1.0\n1 1 1 1\n0\n" +
           std::string("2.0 3 0 0 0 0 0\n1.0E-6 1 10 0\n"),
       2,
       "bararc: in.dat: increment 1: the tangent displacements for QFI vanish at every free "
       "variable (no free variable, or no load on one), so the current stiffness parameter is "
       "undefined\n"},
  });
}

}  // namespace
