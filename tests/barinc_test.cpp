// barinc run as a user would: the executable on an input file, its report, console and exit
// code. Expected reports are written out by hand from the layout rules and hand calculations.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run.h"

namespace nlbar::test {
namespace {

// The field is 13 characters wide with its four trailing blanks, and expected rows are built by
// joining such fields, so trimming the blanks would shift every column after it.
const std::string kZero = "   .00000    ";  // G13.5 of zero

// A bar along x, pinned at node 1, loaded axially at node 2 by P = 5: u = P AL / EA = 0.05.
const char* const kAxial =
    "4 1000.0 10.0 0.0     NV EA AL ANIT\n"
    "0.0 0.0               Z\n"
    "0.0 5.0 0.0 0.0       QFI\n"
    "1 0 1 1               IBC\n"
    "0                     NSPR\n"
    "1.0 1 0               DLAM NINC IWRIT\n";

// The 16 lines, leading blank included, mirror the values in kAxial, so a change to either must be
// carried into the other. NSPR = 0 adds no spring line here. One test compares the text itself,
// another only relies on the number of lines.
std::vector<std::string> echo_of_axial() {
  return {"",
          " NV = NO. OF VARBLS. =     4",
          " EA =    1000.0    ",
          " AL = EL. LENGTH =    10.000     ANIT = INIT. FORCE = " + kZero,
          "",
          " Z CO-ORD OF NODE 1 = " + kZero + " Z CO-ORD OF NODE 2 = " + kZero,
          "",
          " FIXED LOAD OR DISP. VECTOR,QFI = ",
          " " + kZero + "   5.0000    " + kZero + kZero,
          "",
          " IF IBC(I) - SEE BELOW - = 0, VARIABLE = A LOAD",
          " IF IBC(I) - SEE BELOW - =-1, VARIABLE = A DISP.",
          "",
          " BOUND. COND. COUNTER, IBC",
          " = 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO",
          "     1    0    1    1"};
}

// The whole report is compared line by line, so an extra line or a lost blank fails as surely as a
// wrong number. The hand value is 5 x 10 / 1000 = 0.05.
TEST(Barinc, AxialBarOneIncrementGivesTheLinearAnswer) {
  const TempDir tmp("barinc_axial");
  const std::string& dir = tmp.path();
  write_file(dir + "/axial.dat", kAxial);
  const RunResult r = run(exe("barinc"), {"axial.dat", "axial.txt"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "BARINC\n");
  EXPECT_EQ(r.err, "");
  std::vector<std::string> expected = echo_of_axial();
  // G13.5 goes over to exponent form below 0.1, so 0.05 prints as .50000E-01 and fills its 13
  // columns without the trailing blanks that kZero has.
  const std::vector<std::string> rest = {"",
                                         " INCREMENTAL LOAD FACTOR =    1.0000    ",
                                         " NO. OF INCS. (NINC) =     1",
                                         " WRITE CONTROL (IWRIT) =     0",
                                         "   0 = LIMITED ; 1 = FULL",
                                         "",
                                         "",
                                         " INC =     1 LD. FACTOR =    1.0000    ",
                                         "",
                                         " TOTAL DISPS. ARE",
                                         " " + kZero + "   .50000E-01" + kZero + kZero};
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(report_lines(dir + "/axial.txt"), expected);
}

TEST(Barinc, NoIncrementsWritesEchoAndControlsOnly) {
  const TempDir tmp("barinc_ninc0");
  const std::string& dir = tmp.path();
  std::string input = kAxial;
  // The replacement has the same length and alters NINC alone, from 1 to 0.
  input.replace(input.find("1.0 1 0"), 7, "1.0 0 0");
  write_file(dir + "/in.dat", input);
  const RunResult r = run(exe("barinc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "BARINC\n");
  const auto lines = report_lines(dir + "/out.txt");
  // The five extra lines are the blank, the load factor, NINC, IWRIT and its legend. No INC line
  // may follow them.
  ASSERT_EQ(lines.size(), echo_of_axial().size() + 5);
  EXPECT_EQ(lines.back(), "   0 = LIMITED ; 1 = FULL");
}

// Values of the data lines after a label line: the "INC = " and "TOTAL DISPS. ARE" lines.
std::vector<std::string> progress_lines(const std::vector<std::string>& lines) {
  // Each increment adds two entries in report order, its INC line and then its displacement row.
  // Step k therefore has its displacements at index 2k - 1.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(" INC = ", 0) == 0) out.push_back(lines[i]);
    // The bound matters when a label is the last line of a report that was cut short: it is then
    // skipped instead of reading past the end.
    if (lines[i] == " TOTAL DISPS. ARE" && i + 1 < lines.size()) out.push_back(lines[i + 1]);
  }
  return out;
}

TEST(Barinc, FullDiagnosticsDoNotChangeTheProgressLines) {
  const TempDir tmp("barinc_iwrit");
  const std::string& dir = tmp.path();
  const std::string base = read_file(source_path("examples/barinc/spring.dat"));
  std::string full = base;
  // The search text must match the spacing in the example exactly. If it is not found, find gives
  // npos and replace throws, so reformatting spring.dat breaks this test.
  full.replace(full.find("1.0  12  0"), 10, "1.0  12  1");
  write_file(dir + "/limited.dat", base);
  write_file(dir + "/full.dat", full);
  ASSERT_EQ(run(exe("barinc"), {"limited.dat", "limited.txt"}, dir).code, 0);
  ASSERT_EQ(run(exe("barinc"), {"full.dat", "full.txt"}, dir).code, 0);
  const auto limited = report_lines(dir + "/limited.txt");
  const auto diag = report_lines(dir + "/full.txt");
  // 12 increments with two entries each. Without this count, two empty lists would also pass the
  // equality below.
  EXPECT_EQ(progress_lines(limited).size(), 24u);
  EXPECT_EQ(progress_lines(limited), progress_lines(diag));
  EXPECT_GT(diag.size(), limited.size());
  // Counts lines that contain the text, not occurrences, so a line holding it twice counts once.
  const auto count = [](const std::vector<std::string>& v, const std::string& s) {
    return std::count_if(v.begin(), v.end(),
                         [&](const std::string& l) { return l.find(s) != std::string::npos; });
  };
  EXPECT_EQ(count(limited, "AXIAL FORCE AN = "), 0);
  EXPECT_EQ(count(diag, "AXIAL FORCE AN = "), 12);
  EXPECT_EQ(count(diag, "TAN. STIFF. MATRIX FOR TRUSS EL. IS"), 12);

  // Hand calculation of the first two steps (only w2 free): K44 = (EA/AL) beta^2 + N/AL + k.
  // Step 1: beta = 25/2500, N = 0: K44 = 20000 x 1e-4 + 0.5 = 2.5, w = -1/2.5 = -0.4.
  const auto progress = progress_lines(limited);
  // Index 0 holds the INC line of step 1, so index 1 is its displacement row.
  EXPECT_EQ(progress[1], " " + kZero + kZero + kZero + "  -.40000    ");
  // Step 2: N = 20000 (0.16/5000 - 10/2500) = -79.36, beta = 24.6/2500,
  // K44 = 20000 beta^2 - 79.36/2500 + 0.5 = 2.404768, w = -0.4 - 1/2.404768 = -0.81584.
  EXPECT_EQ(progress[3], " " + kZero + kZero + kZero + "  -.81584    ");
}

// An NV below 4 ends the run with code 2 and a message on standard output, while the report keeps
// what was already written.
TEST(Barinc, TooFewVariablesStopsAfterTheFirstEcho) {
  const TempDir tmp("barinc_nv3");
  const std::string& dir = tmp.path();
  std::string input = kAxial;
  // The first character of kAxial is the NV digit, so this turns 4 into 3.
  input[0] = '3';
  write_file(dir + "/in.dat", input);
  const RunResult r = run(exe("barinc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "INPUT 1000\n");
  const auto lines = report_lines(dir + "/out.txt");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], " NV = NO. OF VARBLS. =     3");
}

// The first prompt comes from the missing argument, the second from the answer of blanks, which
// counts as no name. BARINC follows the last prompt directly because typed input is not echoed
// into the captured output.
TEST(Barinc, AsksForAMissingReportName) {
  const TempDir tmp("barinc_prompt");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", kAxial);
  const RunResult r = run(exe("barinc"), {"in.dat"}, dir, "   \nout.txt\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "File name missing or blank - please enter file name\nUNIT 6? "
            "File name missing or blank - please enter file name\nUNIT 6? BARINC\n");
  EXPECT_TRUE(file_exists(dir + "/out.txt"));
}

// With no arguments the input name (unit 5) is asked for first. End of input must stop the run
// after one prompt instead of asking for ever.
TEST(Barinc, EndOfKeyboardWhileAskingEndsTheRun) {
  const TempDir tmp("barinc_eof");
  const std::string& dir = tmp.path();
  const RunResult r = run(exe("barinc"), {}, dir, "");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "File name missing or blank - please enter file name\nUNIT 5? ");
  EXPECT_EQ(r.err, "barinc: unit 5: end of standard input while asking for the input file name\n");
}

TEST(Barinc, RefusesToWriteTheReportOverTheInput) {
  const TempDir tmp("barinc_same");
  const std::string& dir = tmp.path();
  write_file(dir + "/in.dat", kAxial);
  std::filesystem::create_symlink(dir + "/in.dat", dir + "/link.txt");
  // The same file is reached by its own name, by another spelling of the path and through a
  // symbolic link, so comparing the names as text would not be enough.
  for (const std::string report : {"in.dat", "./in.dat", "link.txt"}) {
    const RunResult r = run(exe("barinc"), {"in.dat", report}, dir);
    EXPECT_EQ(r.code, 2) << report;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    // The refusal has to come before the report is opened for writing, since truncation would
    // already have emptied the input.
    EXPECT_EQ(read_file(dir + "/in.dat"), kAxial);
  }
}

TEST(Barinc, FileAndValueErrorsNameWhatIsWrong) {
  const TempDir tmp("barinc_errors");
  const std::string& dir = tmp.path();
  const RunResult missing = run(exe("barinc"), {"nothere.dat", "out.txt"}, dir);
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err,
            "barinc: nothere.dat: cannot open the input file: No such file or directory\n");
  // A failed open of the input must not leave an empty report behind.
  EXPECT_FALSE(file_exists(dir + "/out.txt"));

  std::string input = kAxial;
  // Spoils the third IBC value, on the fourth data line, which are the position and index the
  // message must name.
  input.replace(input.find("1 0 1 1"), 7, "1 0 x 1");
  write_file(dir + "/bad.dat", input);
  const RunResult bad = run(exe("barinc"), {"bad.dat", "out.txt"}, dir);
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "barinc: bad.dat, line 4: IBC(3) = \"x\": not an integer\n");
}

TEST(Barinc, HelpAndVersion) {
  const TempDir tmp("barinc_help");
  const std::string& dir = tmp.path();
  const RunResult help = run(exe("barinc"), {"--help"}, dir);
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("DLAM NINC IWRIT"), std::string::npos);
  const RunResult version = run(exe("barinc"), {"--version"}, dir);
  EXPECT_EQ(version.code, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the version number after it is free to change.
  EXPECT_EQ(version.out.rfind("barinc (nlbar) ", 0), 0u);
}

}  // namespace
}  // namespace nlbar::test
