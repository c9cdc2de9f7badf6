// barpath run as a user would on committed reports of tests/data/barpath/ (short runs of the
// examples, written once by the programs from the .dat files beside them): the tests compare
// its table with values read off the report text by hand (quoted beside each case).
#include "tests/support/barpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

std::string join(const std::vector<std::string>& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
  return out;
}

// A row of the table, cells in column order; "" for a value the program does not report.
std::string row(const std::string& report, const std::string& inc, const std::string& lf,
                const std::vector<std::string>& dt, const std::vector<std::string>& reac,
                const std::vector<std::string>& rest) {
  std::vector<std::string> cells = {report, inc, lf};
  cells.insert(cells.end(), dt.begin(), dt.end());
  cells.insert(cells.end(), reac.begin(), reac.end());
  cells.insert(cells.end(), rest.begin(), rest.end());
  return join(cells);
}

const std::string kHeader =
    "report,inc,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,reac3,reac4,reac5,axial_force,"
    "corrections,conv_factor,stiff_factor,neg_pivots,failed";
const std::vector<std::string> kNoReac = {"", "", "", "", ""};

// ---- Extraction from each program's report ----

// Every run starts unloaded (ANIT = 0 in each fixture's echo, "ANIT = INIT. FORCE = .00000"),
// so increment 0 is load factor 0, no displacement, no force and, where the program forms
// reactions, reactions 0.

struct ExtractCase {
  const char* program;
  const char* fixture;
  size_t rows;                                         // increments in the table
  std::vector<std::pair<size_t, std::string>> expect;  // (row index, whole row)
};

class Extraction : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(Extraction, RowsHoldTheReportValues) {
  const ExtractCase& c = GetParam();
  const TempDir tmp_dir(std::string("barpath_extract_") + c.program);
  std::string dir = tmp_dir.path();
  copy_fixture(c.fixture, dir, "r.txt");
  RunResult r = barpath({"r.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = split(r.out, "\n");
  ASSERT_EQ(lines.size(), c.rows + 1) << r.out;
  EXPECT_EQ(lines[0], kHeader);
  for (const auto& [index, expected] : c.expect) EXPECT_EQ(lines[index + 1], expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachProgram, Extraction,
    ::testing::Values(
        // barinc, full output: "INC =     2 LD. FACTOR =    2.0000", under "TOTAL DISPS. ARE"
        // ".00000 .00000 .00000 -.81584", then "AXIAL FORCE AN =   -160.51". No reactions,
        // passes or pivots in a barinc report: empty cells.
        ExtractCase{"barinc",
                    "barinc_short.txt",
                    4,
                    {{0, row("r.txt", "0", "0", {"0", "0", "0", "0", ""}, kNoReac,
                             {"0", "", "", "", "", "0"})},
                     {1, row("r.txt", "1", "1", {"0", "0", "0", "-0.4", ""}, kNoReac,
                             {"-79.36", "", "", "", "", "0"})},
                     {2, row("r.txt", "2", "2", {"0", "0", "0", "-0.81584", ""}, kNoReac,
                             {"-160.51", "", "", "", "", "0"})},
                     {3, row("r.txt", "3", "3", {"0", "0", "0", "-1.2492", ""}, kNoReac,
                             {"-243.6", "", "", "", "", "0"})}}},
        // barnew, NV = 5: pass lines 0 to 5, the last "CONV. FAC. =    .41800E-06"; final
        // displacements ".38807 .00000 .00000 22.807 .50000", reactions "-.66115E-03
        // -1119.3 21.404 -11.404 1119.3", "AXIAL FORCE IN BAR IS  -1119.3"; load factor 1.
        ExtractCase{"barnew",
                    "barnew_nv5.txt",
                    2,
                    {{0, row("r.txt", "0", "0", {"0", "0", "0", "0", "0"},
                             {"0", "0", "0", "0", "0"}, {"0", "", "", "", "", "0"})},
                     {1, row("r.txt", "1", "1", {"0.38807", "0", "0", "22.807", "0.5"},
                             {"-0.00066115", "-1119.3", "21.404", "-11.404", "1119.3"},
                             {"-1119.3", "5", "4.18e-07", "", "", "0"})}}},
        // baritr, full output (pass diagnostics, "TOTAL DISPS ARE" after each correction,
        // "AXIAL FORCE AN = " per pass): "INC =     3 LD. FACTOR =   6.0000", passes 0 to 2
        // ending "CONV. FAC. =    .45986E-09", final "-2.7500", reactions "519.66 -519.66
        // 4.6250 1.3750", "AXIAL FORCE IN BAR IS  -519.69"; no pivot warning: 0 negative.
        ExtractCase{"baritr",
                    "baritr_short.txt",
                    4,
                    {{0, row("r.txt", "0", "0", {"0", "0", "0", "0", ""}, {"0", "0", "0", "0", ""},
                             {"0", "", "", "", "", "0"})},
                     {1, row("r.txt", "1", "2", {"0", "0", "0", "-0.83303", ""},
                             {"163.81", "-163.81", "1.5835", "0.41652", ""},
                             {"-163.81", "2", "1.7229e-10", "", "0", "0"})},
                     {3, row("r.txt", "3", "6", {"0", "0", "0", "-2.75", ""},
                             {"519.66", "-519.66", "4.625", "1.375", ""},
                             {"-519.69", "2", "4.5986e-10", "", "0", "0"})}}},
        // bararc, arc-length snap-through: the load factor after the arc-length adjustment
        // ("TOTAL LOAD FACTOR AFTER ARC-L ADJUST =     41.84" in increment 6, whose predictor
        // line says 43.59), "CURRENT STIFF. FACTOR =    -.1250     NO. OF NEG. PIVS. =     1".
        ExtractCase{"bararc",
                    "bararc_short.txt",
                    8,
                    {{0, row("r.txt", "0", "0", {"0", "0", "0", "0", ""}, {"0", "0", "0", "0", ""},
                             {"0", "", "", "", "", "0"})},
                     {1, row("r.txt", "1", "21.3", {"0", "0", "0", "-0.5", ""},
                             {"473.22", "-473.22", "21.295", "-21.295", ""},
                             {"-473.82", "1", "0", "1", "0", "0"})},
                     {5, row("r.txt", "5", "46.7", {"0", "0", "0", "-2.5", ""},
                             {"1868", "-1868", "46.7", "-46.7", ""},
                             {"-1870.3", "1", "0", "0.04", "0", "0"})},
                     {6, row("r.txt", "6", "41.84", {"0", "0", "0", "-3", ""},
                             {"2092.1", "-2092.1", "41.843", "-41.843", ""},
                             {"-2094.8", "1", "0", "-0.125", "1", "0"})}}}),
    [](const auto& info) { return std::string(info.param.program); });

// bararc with automatic load increments and at most 3 passes: increment 1 (load factor 30,
// beyond the limit near 47.9 of no use: 3 passes are too few) writes "FAILED TO CONVERGE OR
// L.S. TROUBLE ****"; increments 2 and 4 converge only in pass 3 (= ITEMX), which the
// increment sizing also undoes (the next predictor starts from the old total: increment 3
// "TOTAL LD FACTOR =     1.500", increment 5 "2.799" = 1.5 + 1.299).
TEST(Barpath, FailedBararcIncrementsAreMarkedAndNotJoined) {
  const TempDir tmp_dir("barpath_failed");
  std::string dir = tmp_dir.path();
  copy_fixture("bararc_failed.txt", dir, "f.txt");
  RunResult r = barpath({"f.txt", "--csv", "f.csv", "--svg", "f.svg"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = split(read_file(dir + "/f.csv"), "\n");
  ASSERT_EQ(lines.size(), 7u);
  // Increment 1 as the report leaves it: the failed state, before it is set back.
  EXPECT_EQ(lines[2], row("f.txt", "1", "30", {"0", "0", "0", "-0.77173", ""},
                          {"709.46", "-709.46", "29.998", "-29.998", ""},
                          {"-710.35", "2", "5.362e-05", "1", "0", "1"}));
  std::string failed;
  for (size_t i = 1; i < lines.size(); ++i) failed += lines[i].substr(lines[i].size() - 1);
  EXPECT_EQ(failed, "011010");  // increment 0, the unloaded start, first

  Element svg = parse_svg(dir + "/f.svg");
  ASSERT_EQ(find_all(svg, "g", "series").size(), 1u);
  EXPECT_EQ(find_all(svg, "path", "point").size(), 3u);
  EXPECT_EQ(find_all(svg, "path", "failed").size(), 3u);
  auto line = find_all(svg, "polyline", "path");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(split(line[0]->attr.at("points"), " ").size(), 3u);
}

// ---- Reports that end early ----

// The bararc snap-through report cut at a line: the path keeps the complete increments.
struct Cut {
  const char* name;
  const char* after;  // the report is cut after the first line that starts with this text,
  int occurrence;     // counted from the start (1 = first such line)
  const char* rest;   // then this is appended (an unfinished line: no line end)
  size_t rows;        // increment 0 and the complete increments
  const char* note;
};

class CutReport : public ::testing::TestWithParam<Cut> {};

TEST_P(CutReport, KeepsWholeIncrements) {
  const Cut& c = GetParam();
  const TempDir tmp_dir(std::string("barpath_cut_") + c.name);
  std::string dir = tmp_dir.path();
  copy_fixture("bararc_short.txt", dir, "full.txt");
  std::string full = read_file(dir + "/full.txt");
  size_t at = 0;
  for (int k = 0; k < c.occurrence; ++k) {
    at = full.find(std::string("\r\n") + c.after, at + 1);
    ASSERT_NE(at, std::string::npos);
  }
  size_t end = full.find("\r\n", at + 2) + 2;
  write_file(dir + "/cut.txt", full.substr(0, end) + c.rest);
  RunResult r = barpath({"cut.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(split(r.out, "\n").size(), c.rows + 1);
  EXPECT_EQ(r.err, std::string("barpath: cut.txt: ") + c.note + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Bararc, CutReport,
    ::testing::Values(
        // Third "FINAL TOTAL DISPLACEMENTS ARE" and its value line, nothing after.
        Cut{"in_increment", " FINAL TOTAL DISPLACEMENTS ARE", 3,
            "   .00000      .00000      "
            ".00000     -1.5000    \r\n",
            3, "the report ends in increment 3 of 7: the path goes up to increment 2"},
        // A stopped program's last buffer can end inside a line: a value line cut short, or
        // "-12" that is not the bar force, is left out.
        Cut{"mid_value_line", " FINAL TOTAL DISPLACEMENTS ARE", 3, "   .00000      .00000", 3,
            "the report ends in increment 3 of 7: the path goes up to increment 2"},
        Cut{"mid_line", " FINAL REACTIONS ARE", 3,
            "   1270.2     -1270.2      44.458     -44.458    \r\n\r\n AXIAL FORCE IN BAR IS  -12",
            3, "the report ends in increment 3 of 7: the path goes up to increment 2"},
        Cut{"between", " AXIAL FORCE IN BAR IS ", 3, "", 4,
            "the report ends after increment 3 of 7"},
        Cut{"before_end_block", " AXIAL FORCE IN BAR IS ", 7, "", 8,
            "the report ends after its last increment, before \"AT END OF RUN\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A trace is complete when its end row is last: arc.trace.csv (4 increments, the end row last)
// cut at its end row, inside it, inside the last or the first increment row, and ended by an
// interrupt. Increment 0 is the first row of every table, also of one with no increment.
TEST(Barpath, TraceWithoutItsEndRowEndsEarly) {
  const TempDir tmp_dir("barpath_cut_trace");
  const std::string dir = tmp_dir.path();
  copy_fixture("arc.trace.csv", dir, "full.csv");
  const std::string full = read_file(dir + "/full.csv");
  const size_t end_row = full.rfind("\nend,") + 1;
  const size_t last_inc = full.rfind("\nincrement,", end_row - 2) + 1;
  const size_t first_inc = full.find("\nincrement,") + 1;
  const std::string early = "the trace ends early (the run was interrupted?): ";
  struct Case {
    std::string name, text;
    size_t rows;
    std::string note;
  };
  const Case cases[] = {
      {"whole", full, 4, ""},
      {"no_end_row", full.substr(0, end_row), 4, early + "the path goes up to increment 4"},
      {"end_row_cut", full.substr(0, end_row + 12), 4, early + "the path goes up to increment 4"},
      {"increment_cut", full.substr(0, last_inc + 20), 3,
       early + "the path goes up to increment 3"},
      {"first_cut", full.substr(0, first_inc + 20), 0, early + "no increment is complete"},
      {"interrupted",
       full.substr(0, end_row) + "end" + std::string(29, ',') + "130,,,interrupted by SIGINT\n", 4,
       "the run was interrupted (\"interrupted by SIGINT\"): the path goes up to increment 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/" + c.name + ".csv", c.text);
    const RunResult r = barpath({c.name + ".csv"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = split(r.out, "\n");
    ASSERT_EQ(lines.size(), c.rows + 2);  // the header and increment 0 too
    EXPECT_EQ(lines[1].rfind(c.name + ".csv,0,0,", 0), 0u) << lines[1];
    EXPECT_EQ(r.err, c.note.empty() ? "" : "barpath: " + c.name + ".csv: " + c.note + "\n");
  }
}

// baritr stopped by "ITER 100" in increment 8 of 10 (the limit point of examples/baritr).
TEST(Barpath, StoppedRunSaysHowFarItGot) {
  const TempDir tmp_dir("barpath_stopped");
  std::string dir = tmp_dir.path();
  copy_fixture("baritr_limit.txt", dir, "lim.txt");
  RunResult r = barpath({"lim.txt"}, dir);
  ASSERT_EQ(r.code, 0);
  std::vector<std::string> lines = split(r.out, "\n");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[8].substr(0, 13), "lim.txt,7,14,");
  EXPECT_EQ(r.err,
            "barpath: lim.txt: the report ends in increment 8 of 10 (after \"FAILED TO CONVERGE "
            "****\"): the path goes up to increment 7\n");
}

// ---- Counts a report cannot show, and an echo cut short ----

// Hand-written reports: the echo lines barpath needs, then increments in the layout of the
// examples (counts in I5, which holds at most 99999; beyond, five asterisks). The rows are the
// hand-written values in table order.
TEST(Barpath, WideIncrementCountsAndEchoCutBeforeNinc) {
  const std::string echo =
      "\r\n NV = NO. OF VARBLS. =     4\r\n EA =    .50000E+08\r\n"
      " INCREMENTAL LOAD FACTOR =    .10000E-01\r\n";
  const std::string incs =
      " INC = 99999 LD. FACTOR =    999.99    \r\n\r\n TOTAL DISPS. ARE\r\n"
      "    .00000       .00000       .00000      -111.17    \r\n\r\n"
      " INC = ***** LD. FACTOR =    1000.0    \r\n\r\n TOTAL DISPS. ARE\r\n"
      "    .00000       .00000       .00000      -111.17    \r\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
    std::string err;
  };
  const Case cases[] = {
      // NINC = 100000 or more: the increment after 99999 is 100000, and the count is unknown,
      // so a report that holds increments is not called short.
      {"overflowed",
       echo + " NO. OF INCS. (NINC) = *****\r\n" + incs,
       {"r.txt,99999,999.99,0,0,0,-111.17,,,,,,,,,,,,0",
        "r.txt,100000,1000,0,0,0,-111.17,,,,,,,,,,,,0"},
       ""},
      // bararc with automatic increments and ITEMX = 100000 or more: an increment converged
      // after one correction is not one converged only in its last pass.
      {"overflowed ITEMX",
       "\r\n NV = NO. OF VARBLS. =     4\r\n E =    .20000E+06\r\n"
       " NO. OF INCS. (NINC) =     1\r\n IAUTO =     1\r\n MAX NO OF ITERATIONS = *****\r\n"
       "\r\n INCREMENT NO. =     1\r\n"
       " ITERN. NO. =     0 CONV. FAC. =    .14500    \r\n"
       " ITERN. NO. =     1 CONV. FAC. =    .10000E-05\r\n"
       " FINAL TOTAL DISPLACEMENTS ARE\r\n      .00000     -.50000      .00000     -1.0000    \r\n"
       " FINAL REACTIONS ARE\r\n      .00000      .00000      .00000      .00000    \r\n"
       " AXIAL FORCE IN BAR IS   1.0000    \r\n AT END OF RUN \r\n",
       {"r.txt,1,0,0,-0.5,0,-1,,0,0,0,0,,1,1,1e-06,,,0"},
       ""},
      // A run asked for a negative number of increments makes none and ends normally.
      {"negative NINC", echo + " NO. OF INCS. (NINC) =    -3\r\n", {}, ""},
      // The report ends inside the NINC line (a last line without its line end is left out).
      {"cut before NINC",
       echo + " NO. OF IN",
       {},
       "barpath: r.txt: the report ends before its number of increments (NINC)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir tmp_dir("barpath_counts");
    std::string dir = tmp_dir.path();
    write_file(dir + "/r.txt", c.text);
    RunResult r = barpath({"r.txt"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> lines = split(r.out, "\n");
    ASSERT_EQ(lines.size(), c.rows.size() + 1);
    for (size_t k = 0; k < c.rows.size(); ++k) EXPECT_EQ(lines[k + 1], c.rows[k]);
  }
}

// ---- A hand-written bararc fragment (increment, predictor and iteration lines) ----

// Right-justifies a field text in w columns.
std::string f(const std::string& text, size_t w) {
  return std::string(w - text.size(), ' ') + text;
}

TEST(Barpath, ReadsThreeDigitExponentsOverflowAndNotANumber) {
  std::vector<std::string> report = {
      "",
      " NV = NO. OF VARBLS. =     5",
      " E =    .20000E+06",
      " NO. OF INCS. (NINC) =     2",
      " IAUTO =     0",
      "",
      "",
      " INCREMENT NO. =     1",
      "",
      " CURRENT STIFF. FACTOR =     1.000     NO. OF NEG. PIVS. =     0",
      "",
      " TOTAL LD FACTOR =" + f(".1000+121", 13) + " INC FACTOR =" + f(".1000+121", 13) +
          " INC LENGTH =     .5000    ",
      "",
      " ITERN. NO. =     0 CONV. FAC. =    .14500    ",
      "",
      " ITERN. NO. =     1 CONV. FAC. =" + f(".12345-101", 13),
      "",
      " FINAL TOTAL DISPLACEMENTS ARE",
      " " + f(".00000    ", 12) + f("-.10000+121", 12) + "************" + f("-.50000    ", 12) +
          f("NaN", 12),
      "",
      " FINAL REACTIONS ARE",
      " " + f("1.0000    ", 12) + f("-.25000E-03", 12) + f(".00000    ", 12) + f("2.5000    ", 12) +
          f("-1.0000    ", 12),
      "",
      " AXIAL FORCE IN BAR IS " + f("-.12346E+05", 12),
      "",
      "",
      " INCREMENT NO. =     2",
      "",
      " CURRENT STIFF. FACTOR =" + f("-.2500E-01", 13) + " NO. OF NEG. PIVS. =     1",
      "",
      " SWITCHING SIGN OF LOAD INCREMENT",
      "",
      " TOTAL LD FACTOR =     2.000     INC FACTOR =     1.000     INC LENGTH =     .5000    ",
      "",
      " ITERN. NO. =     0 CONV. FAC. =    .14500    ",
      "",
      " TOTAL LOAD FACTOR AFTER ARC-L ADJUST =     1.950    ",
      "",
      " FINAL TOTAL DISPLACEMENTS ARE",
      "      .00000     -.50000      .00000     -1.0000      .25000    ",
      "",
      " FINAL REACTIONS ARE",
      "      .00000      .00000      .00000      .00000      .00000    ",
      "",
      " AXIAL FORCE IN BAR IS   1.0000    ",
  };
  const TempDir tmp_dir("barpath_fragment");
  std::string dir = tmp_dir.path();
  std::string text;
  for (const std::string& l : report) text += l + "\r\n";
  write_file(dir + "/a,b.txt", text);
  RunResult r = barpath({"a,b.txt", "--csv", "t.csv", "--svg", "t.svg"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = split(read_file(dir + "/t.csv"), "\n");
  ASSERT_EQ(lines.size(), 3u);
  // The name holds a comma, so its cell is quoted.
  EXPECT_EQ(lines[1], row("\"a,b.txt\"", "1", "1e+120", {"0", "-1e+120", "", "-0.5", "nan"},
                          {"1", "-0.00025", "0", "2.5", "-1"},
                          {"-12346", "1", "1.2345e-102", "1", "0", "0"}));
  EXPECT_EQ(lines[2], row("\"a,b.txt\"", "2", "1.95", {"0", "-0.5", "0", "-1", "0.25"},
                          {"0", "0", "0", "0", "0"}, {"1", "0", "0.145", "-0.025", "1", "0"}));
  // DT(2) moves most (from -.10000+121, that is -1e120, to -0.5), so it is the default horizontal
  // variable, its sign flipped since it moves the negative way.
  Element svg = parse_svg(dir + "/t.svg");
  auto xlabel = find_all(svg, "text", "xlabel");
  ASSERT_EQ(xlabel.size(), 1u);
  EXPECT_EQ(xlabel[0]->text, "-DT(2), x-displacement of node 2, sign flipped");
}

// A --plot before the one --svg of the call is that plot's kind. A log axis leaves out what it
// cannot show and counts it: increment 0 of arc.trace.csv on a log axis of increments.
TEST(Barpath, PlotBeforeItsOneSvgAndWhatALogAxisLeavesOut) {
  const TempDir tmp_dir("barpath_plot_forms");
  const std::string dir = tmp_dir.path();
  copy_fixture("arc.trace.csv", dir, "arc.csv");
  RunResult early = barpath({"arc.csv", "--plot", "convergence", "--svg", "c.svg"}, dir);
  ASSERT_EQ(early.code, 0) << early.err;
  EXPECT_EQ(find_all(parse_svg(dir + "/c.svg"), "text", "title").at(0)->text,
            "Convergence, increments 1-4: arc");
  RunResult log = barpath({"arc.csv", "--svg", "p.svg", "--x", "inc", "--log", "x"}, dir);
  ASSERT_EQ(log.code, 0) << log.err;
  EXPECT_EQ(log.err,
            "barpath: p.svg: 1 value of Increment at or below 0 left out: the x axis is "
            "logarithmic\n");
  // Increments 1, 2 and 4 on the line (3 failed: a cross).
  EXPECT_EQ(points(*find_all(parse_svg(dir + "/p.svg"), "polyline", "path").at(0)).size(), 3u);
}

// ---- Increment 0: where the run started ----

// The restart example as a chain: restart_2 starts from the RESOUT of restart_1. Its trace
// names the record it read, so its increment 0 is restart_1's last state, cell for cell (both
// traces hold the shortest digits of the same doubles); its report does not, so its path
// starts at increment 1 and barpath says why. A trace with ANIT = 5 starts at force 5.
TEST(Barpath, IncrementZeroIsTheStateTheRunStartedFrom) {
  const TempDir tmp_dir("barpath_start");
  const std::string dir = tmp_dir.path();
  for (const char* f : {"restart_1.dat", "restart_2.dat"})
    write_file(dir + "/" + f, read_file(source_path(std::string("examples/bararc/") + f)));
  ASSERT_EQ(
      run(exe("bararc"), {"--trace", "t1.csv", "--resout", "R1", "restart_1.dat", "r1.txt"}, dir)
          .code,
      0);
  ASSERT_EQ(
      run(exe("bararc"),
          {"--trace", "t2.csv", "--resin", "R1", "--resout", "R2", "restart_2.dat", "r2.txt"}, dir)
          .code,
      0);
  RunResult r = barpath({"t1.csv", "t2.csv", "r2.txt"}, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "barpath: r2.txt: a restart run's report does not give the state it read from RESIN: "
            "the path starts at increment 1 (its trace gives increment 0)\n");
  std::vector<std::vector<std::string>> t1, t2, r2;
  for (const std::string& l : split(r.out, "\n")) {
    std::vector<std::string> cells = split(l, ",");
    if (cells[0] == "t1.csv") t1.push_back(cells);
    if (cells[0] == "t2.csv") t2.push_back(cells);
    if (cells[0] == "r2.txt") r2.push_back(cells);
  }
  ASSERT_FALSE(t1.empty());
  ASSERT_FALSE(t2.empty());
  ASSERT_FALSE(r2.empty());
  EXPECT_EQ(t1.front()[1], "0");
  EXPECT_EQ(t1.front()[2], "0");
  EXPECT_EQ(t2.front()[1], "0");
  EXPECT_EQ(r2.front()[1], "1");
  // load_factor, dt1..dt4 and axial_force (columns 2, 3..6, 13) carry over; reactions are
  // empty: the record holds none.
  for (size_t c : {2u, 3u, 4u, 5u, 6u, 13u}) EXPECT_EQ(t2.front()[c], t1.back()[c]) << c;
  for (size_t c = 8; c <= 12; ++c) EXPECT_EQ(t2.front()[c], "") << c;
  EXPECT_NE(t2.front()[2], "0");

  std::string trace = read_file(source_path("tests/data/barpath/arc.trace.csv"));
  trace.replace(trace.find("# ANIT = 0"), 10, "# ANIT = 5");
  write_file(dir + "/anit.csv", trace);
  RunResult a = barpath({"anit.csv"}, dir);
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(split(a.out, "\n").at(1), row("anit.csv", "0", "0", {"0", "0", "0", "0", ""}, kNoReac,
                                          {"5", "", "", "", "", "0"}));
}

// ---- Command line and bad input ----

TEST(Barpath, TableGoesToStandardOutputOrTheCsvFile) {
  const TempDir tmp_dir("barpath_outputs");
  std::string dir = tmp_dir.path();
  copy_fixture("barinc_short.txt", dir, "r.txt");
  RunResult out = barpath({"r.txt"}, dir);
  RunResult csv = barpath({"r.txt", "--csv=t.csv"}, dir);
  ASSERT_EQ(out.code, 0);
  ASSERT_EQ(csv.code, 0);
  EXPECT_EQ(csv.out, "");
  EXPECT_EQ(read_file(dir + "/t.csv"), out.out);
  EXPECT_FALSE(file_exists(dir + "/t.svg"));
  RunResult help = barpath({"--help"}, dir);
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: barpath REPORT... [--csv FILE] [--svg FILE [--plot KIND]]... "
                           "[options]\n",
                           0),
            0u);
  // Every option is listed, and an example is given.
  for (const char* o : {"--csv", "--svg", "--html", "--plot", "--x", "--y", "--xrange", "--yrange",
                        "--log", "--inc", "--label", "--ref", "--title", "--version", "--help"}) {
    EXPECT_NE(help.out.find(std::string("  ") + o), std::string::npos) << o;
  }
  EXPECT_NE(help.out.find("Example:"), std::string::npos);
  RunResult version = barpath({"--version"}, dir);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "barpath " NLBAR_VERSION "\n");
  // "--csv -" is standard output, also beside a plot.
  RunResult dash = barpath({"r.txt", "--csv", "-", "--svg", "p.svg"}, dir);
  EXPECT_EQ(dash.code, 0);
  EXPECT_EQ(dash.out, out.out);
  EXPECT_TRUE(file_exists(dir + "/p.svg"));
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // before --csv o.csv --svg o.svg --html o.html
  const char* message;            // the whole line on standard error
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, OneLineExit2) {
  const BadCase& c = GetParam();
  const TempDir tmp_dir(std::string("barpath_bad_") + c.name);
  std::string dir = tmp_dir.path();
  copy_fixture("barinc_short.txt", dir, "r.txt");
  write_file(dir + "/notes.txt",
             "Load path of the bar, taken from the report by hand:\r\n"
             " NV = NO. OF VARBLS. =     4\r\n");
  // A report whose echo stops before the control data: no program can be told.
  write_file(dir + "/echo.txt", "\r\n NV = NO. OF VARBLS. =     4\r\n EA =    .50000E+08\r\n");
  std::string bad = read_file(dir + "/r.txt");
  bad.replace(bad.find("-160.51"), 7, "-16O.51");
  write_file(dir + "/bad.txt", bad);
  std::vector<std::string> args = c.args;
  for (const char* a : {"--csv", "o.csv", "--svg", "o.svg", "--html", "o.html"}) args.push_back(a);
  RunResult r = barpath(args, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(c.message) + "\n");
  EXPECT_FALSE(file_exists(dir + "/o.csv"));
  EXPECT_FALSE(file_exists(dir + "/o.svg"));
  EXPECT_FALSE(file_exists(dir + "/o.html"));
  EXPECT_FALSE(file_exists(dir + "/a.svg"));
  EXPECT_FALSE(file_exists(dir + "/c.svg"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"missing",
                {"r.txt", "nosuch.txt"},
                "barpath: nosuch.txt: cannot open the file (No such file or directory)"},
        BadCase{"not_a_report",
                {"r.txt", "notes.txt"},
                "barpath: notes.txt: not a report or trace of barinc, barnew, baritr, bararc or "
                "bartruss"},
        BadCase{"echo_only",
                {"echo.txt"},
                "barpath: echo.txt: not a report or trace of barinc, barnew, baritr, bararc or "
                "bartruss (or one that ends before its control data)"},
        BadCase{"bad_value",
                {"bad.txt"},
                "barpath: bad.txt, line 116: cannot read \"-16O.51\" after \"AXIAL FORCE AN =\" "
                "as a number"},
        BadCase{"x_zero",
                {"r.txt", "--x", "0"},
                "barpath: --x 0: not one of dtN, -dtN, lambda, loadN, reacN, force, inc, pass (N "
                "1 to 5), or a truss's uNd, -uNd, reacNd (node N, direction d: x, y or z), forceB "
                "(bar B) (barpath --help shows the usage)"},
        BadCase{"x_above_nv",
                {"r.txt", "--x", "dt5"},
                "barpath: --x dt5: variable 5 is beyond NV = 4 of r.txt"},
        BadCase{"y_above_nv",
                {"r.txt", "--y", "reac5"},
                "barpath: --y reac5: variable 5 is beyond NV = 4 of r.txt"},
        BadCase{"plot_kind",
                {"r.txt", "--plot", "bars"},
                "barpath: --plot bars: not one of path, convergence, passes, steps (barpath "
                "--help shows the usage)"},
        BadCase{
            "plot_after_plot",
            {"r.txt", "--svg", "a.svg", "--plot", "path", "--plot", "passes"},
            "barpath: --plot passes: not after an --svg FILE of its own (barpath --help shows the "
            "usage)"},
        BadCase{"range_order",
                {"r.txt", "--xrange", "3:1"},
                "barpath: --xrange 3:1: the first end must be below the second (barpath --help "
                "shows the usage)"},
        BadCase{"range_text",
                {"r.txt", "--yrange", "0..5"},
                "barpath: --yrange 0..5: not a range A:B of numbers (an end may be left out) "
                "(barpath --help shows the usage)"},
        BadCase{"log_axis",
                {"r.txt", "--log", "z"},
                "barpath: --log z: not x or y (barpath --help shows the usage)"},
        BadCase{"inc_list",
                {"r.txt", "--inc", "2,0"},
                "barpath: --inc 2,0: not a list of increments such as 1,4,7-9 (barpath --help "
                "shows the usage)"},
        BadCase{"labels",
                {"r.txt", "--label", "a", "--label", "b"},
                "barpath: --label given 2 times for 1 inputs (barpath --help shows the usage)"},
        BadCase{"convergence_of_barinc",
                {"r.txt", "--svg", "c.svg", "--plot", "convergence"},
                "barpath: --plot convergence: r.txt is of barinc, which does not iterate"},
        BadCase{"steps_of_barinc",
                {"r.txt", "--svg", "c.svg", "--plot", "steps"},
                "barpath: --plot steps: r.txt is of barinc; only bararc and bartruss size their "
                "steps"},
        BadCase{"ref_not_numbers",
                {"r.txt", "--ref", "notes.txt"},
                "barpath: notes.txt, line 2: not two numbers x,y of a reference curve"},
        BadCase{"plot_after_html",
                {"r.txt", "--svg", "a.svg", "--html", "p.html", "--plot", "passes"},
                "barpath: --plot passes: not after an --svg FILE of its own (barpath --help "
                "shows the usage)"},
        // A --plot before its --svg is for a call of one --svg (o.svg makes this one two).
        BadCase{"plot_before_two_svgs",
                {"r.txt", "--plot", "passes", "--svg", "a.svg"},
                "barpath: --plot passes: before its --svg FILE, which only a call of one --svg "
                "allows (barpath --help shows the usage)"},
        // barinc_short.txt moves -DT(4) from 0 to 1.2492: none of it lies in -1:0, and a log
        // axis shows nothing there.
        BadCase{"nothing_to_draw",
                {"r.txt", "--log", "x", "--xrange", "-1:0"},
                "barpath: --svg o.svg: nothing to draw: no point has x above 0 (logarithmic axis) "
                "and x within --xrange -1:0"},
        BadCase{"html_without_file",
                {"r.txt", "--html="},
                "barpath: --html needs a value (barpath --help shows the usage)"},
        BadCase{"no_report", {}, "barpath: no report given (barpath --help shows the usage)"},
        BadCase{"unknown_option",
                {"r.txt", "--frobnicate", "2"},
                "barpath: unknown option --frobnicate (barpath --help shows the usage)"},
        BadCase{"one_letter_off",
                {"r.txt", "--z", "2"},
                "barpath: unknown option --z; did you mean --x? (barpath --help shows the usage)"},
        // A misspelt option is named with the one it is within two edits of, or the start of.
        BadCase{"misspelt_option",
                {"r.txt", "--tittle", "a"},
                "barpath: unknown option --tittle; did you mean --title? (barpath --help shows "
                "the usage)"},
        BadCase{"option_cut_short",
                {"r.txt", "--xran=0:1"},
                "barpath: unknown option --xran; did you mean --xrange? (barpath --help shows "
                "the usage)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlbar::test
