// Honest endings and helpful messages, run as a user would: a bararc run whose increments
// failed says so and exits accordingly; values accepted but almost always a slip are warned
// about on standard error (the report as it was) and refused under --strict; stops caused by
// bad input explain themselves; arguments that are no option are refused with the usage.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "restart/restart.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

using nlbar::test::exe;
using nlbar::test::read_file;
using nlbar::test::run;
using nlbar::test::RunResult;
using nlbar::test::source_path;
using nlbar::test::TempDir;
using nlbar::test::write_file;

// Replaces the one occurrence of `from` in `text` by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The report's lines without those that hold `skip` (the echo of a value that differs).
std::string report_without(const std::string& report, const std::string& skip) {
  std::string out;
  std::size_t at = 0;
  while (at < report.size()) {
    std::size_t end = report.find('\n', at);
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string line = report.substr(at, end - at);
    if (skip.empty() || line.find(skip) == std::string::npos) out += line;
    at = end;
  }
  return out;
}

// A shallow inclined bar as in the README: node 2 at x = 2500, z = 25, held in x, loaded down at
// variable 4 with a spring of 0.5. Its load path has a limit point near Q = 15.9 (the closed
// form in the README), so load control finds no equilibrium near the path above it.
const std::string kBarinc =
    "4 5.0E7 2500.0 0.0\n"
    "0.0 25.0\n"
    "0.0 0.0 0.0 -1.0\n"
    "1 1 1 0\n"
    "1\n"
    "4\n"
    "0.5\n"
    "1.0 3 0\n";

const std::string kBarnew =
    "4 5.0E7 2500.0 0.0\n"
    "0.0 25.0\n"
    "0.0 0.0 0.0 -5.0\n"
    "1 1 1 0\n"
    "1\n"
    "4\n"
    "0.5\n"
    "0.0 0.0 0.0 -1.0\n"
    "1.0E-6 0\n";

// The same bar with the large-strain model (Green's strain, E x ARA = 5.0E7).
const std::string kLarge =
    "4 1 5.0E6 10.0 0.0 0.0\n"
    "0.0 2500.0\n"
    "0.0 25.0\n"
    "0.0 0.0 0.0 -1.0\n"
    "1 1 1 0\n"
    "1\n"
    "4\n"
    "0.5\n";

const std::string kBaritr = kLarge +
                            "2.0 3 0\n"
                            "1.0E-6 1\n";

// bararc with automatic load increments whose size is held at 4 (FACMX = FACMN = 4), so that a
// failed increment is retried at the same size and converged ones follow at 4, 8, 12.
std::string bararc_auto(const std::string& FACI, int NINC, int ITEMX) {
  return kLarge + FACI + " " + std::to_string(NINC) + " 0 1 0 0 0\n" + "1.0E-6 1 " +
         std::to_string(ITEMX) + " 0\n" + "4 4.0 4.0 0\n";
}

const std::string kBararcFixed = kLarge +
                                 "2.0 3 0 0 0 0 0\n"
                                 "1.0E-6 1 10 0\n";

RunResult run_in(const TempDir& tmp, const std::string& program, const std::string& input,
                 std::vector<std::string> options = {}) {
  write_file(tmp.path() + "/in.dat", input);
  options.push_back("in.dat");
  options.push_back("out.txt");
  return run(exe(program), options, tmp.path());
}

// ---- bararc: a run that reaches its end with failed increments ----

struct Ending {
  const char* what;
  std::string input;
  int code;
  const char* err;
};

// The counts follow from the input: increments of 4 converge up to a load of 12 (within four
// passes, as their reports show), a load of 16 or 30 lies above the limit load and fails, and a
// single pass (ITEMX = 1) only tests the tangent predictor, whose out-of-balance force on a
// non-linear bar is far above BETOK.
TEST(BararcEnding, FailedIncrementsSetTheExitCode) {
  const std::vector<Ending> rows = {
      {"the last one failed: 4, 8, 12 converge, 16 fails twice", bararc_auto("4.0", 5, 6), 1,
       "bararc: 2 of 5 increments failed, the last one too; the run ends at load factor 12 "
       "(increment 3); RESOUT holds that state\n"},
      {"the first failed (30), then 4, 8, 12 converge", bararc_auto("30.0", 4, 5), 0,
       "bararc: 1 of 4 increments failed, but not the last; the run ends at load factor 12 "
       "(increment 4)\n"},
      {"none converged", bararc_auto("4.0", 3, 1), 1,
       "bararc: 3 of 3 increments failed; none converged, so the run ends where it started, at "
       "load factor 0; RESOUT holds that state\n"},
      {"all converged: nothing to say", bararc_auto("4.0", 3, 6), 0, ""},
  };
  for (const Ending& row : rows) {
    SCOPED_TRACE(row.what);
    const TempDir tmp("ending");
    const RunResult r = run_in(tmp, "bararc", row.input);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.out, "BARARC\n");
    EXPECT_EQ(r.err, row.err);
    // The run's end state is still left for a continuation.
    EXPECT_FALSE(read_file(tmp.path() + "/RESOUT").empty());
  }
}

// RESOUT is replaced by every run with automatic increments that reaches its end, also one
// that exits with 1: it then holds the state the run ends at, the start state when no
// increment converged (load factor 0, no displacement, the initial axial force ANIT = 0), and
// standard error says so. A run refused or stopped early, or one without automatic increments,
// leaves the RESOUT of an earlier run as it was.
struct Replaced {
  const char* what;
  std::string input;
  int code;
  std::string err;             // empty: not checked
  std::optional<double> load;  // FACTOT in the new RESOUT; none: RESOUT is left
};

TEST(BararcEnding, ResoutIsReplacedExactlyByARunThatReachesItsEnd) {
  const std::string earlier = "RESOUT of an earlier run";
  const std::string cut = bararc_auto("4.0", 3, 6);
  const std::vector<Replaced> rows = {
      {"none converged", bararc_auto("4.0", 3, 1), 1,
       "bararc: 3 of 3 increments failed; none converged, so the run ends where it started, at "
       "load factor 0; RESOUT holds that state\n",
       0.0},
      {"the last one failed", bararc_auto("4.0", 5, 6), 1,
       "bararc: 2 of 5 increments failed, the last one too; the run ends at load factor 12 "
       "(increment 3); RESOUT holds that state\n",
       12.0},
      {"all converged", bararc_auto("4.0", 3, 6), 0, "", 12.0},
      {"stopped early: the input ends before its last record",
       cut.substr(0, cut.rfind('\n', cut.size() - 2) + 1), 2, "", std::nullopt},
      {"refused: a restart without RESIN",
       with(bararc_auto("4.0", 3, 6), " 0 1 0 0 0\n", " 0 1 0 0 1\n"), 2,
       "bararc: RESIN: the restart file is missing (it has been created empty); a restart (IRES "
       "= 1) needs the RESOUT of an earlier run copied to RESIN\n",
       std::nullopt},
      {"no automatic increments", kBararcFixed, 0, "", std::nullopt},
  };
  for (const Replaced& row : rows) {
    SCOPED_TRACE(row.what);
    const TempDir tmp("resout_ending");
    write_file(tmp.path() + "/RESOUT", earlier);
    const RunResult r = run_in(tmp, "bararc", row.input);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.out, row.code == 2 ? "" : "BARARC\n");
    if (!row.err.empty() || row.code == 0) {
      EXPECT_EQ(r.err, row.err);
    }
    const std::string resout = read_file(tmp.path() + "/RESOUT");
    if (!row.load) {
      EXPECT_EQ(resout, earlier);
      continue;
    }
    const std::vector<std::string> records = nlbar::arc::unframe_records(resout);
    ASSERT_EQ(records.size(), 1u);
    const nlbar::arc::RestartRecord rec = nlbar::arc::unpack_restart(records[0]);
    EXPECT_EQ(rec.FACTOT, *row.load);
    if (*row.load == 0.0) {
      EXPECT_EQ(rec.AN, 0.0);
      EXPECT_EQ(rec.DT, nlbar::Vec{});
    }
  }
}

// ---- Warnings on accepted values, and --strict ----

struct Slip {
  const char* program;
  std::string input;
  const char* warning;  // the line after "<program>: "; empty: none
  // The report must equal that of `same` (the input as it is read), but for the lines that
  // hold `echo` (the echo of the unusual value itself).
  std::string same;
  const char* echo;
  int code;
};

std::vector<Slip> slips() {
  const std::string spring_line = "0.5\n";
  return {
      // Text after the last value that begins like a number.
      {"barinc", with(kBarinc, spring_line, "1,0e5\n"),
       "in.dat, line 7: SPRK(1) = 1 is followed by \"0e5\", which is not read: a decimal comma, "
       "or one value too many?",
       with(kBarinc, spring_line, "1\n"), "", 0},
      {"barinc", with(kBarinc, "0.0 0.0 0.0 -1.0\n", "0.0 0.0 0.0 -1.0 2.0\n"),
       "in.dat, line 3: QFI(4) = -1.0 is followed by \"2.0\", which is not read: a decimal "
       "comma, or one value too many?",
       kBarinc, "", 0},
      {"baritr", with(kBaritr, "1.0E-6 1\n", "1.0E-6 1 20\n"),
       "in.dat, line 10: ITERTY = 1 is followed by \"20\", which is not read: a decimal comma, "
       "or one value too many?",
       kBaritr, "", 0},
      {"barinc", with(kBarinc, spring_line, "0.5 -.5\n"),
       "in.dat, line 7: SPRK(1) = 0.5 is followed by \"-.5\", which is not read: a decimal "
       "comma, or one value too many?",
       kBarinc, "", 0},
      // Comments: a letter, a mark, a slash that ends the record, a sign before no digit.
      {"barinc", with(kBarinc, spring_line, "0.5 SPRK 2 of them\n"), "", kBarinc, "", 0},
      {"barinc", with(kBarinc, spring_line, "0.5 ! 2\n"), "", kBarinc, "", 0},
      {"barinc", with(kBarinc, spring_line, "0.5 (2)\n"), "", kBarinc, "", 0},
      {"barinc", with(kBarinc, spring_line, "0.5 / 2.0\n"), "", kBarinc, "", 0},
      {"barinc", with(kBarinc, spring_line, "0.5 - 2\n"), "", kBarinc, "", 0},
      // Values outside the usual ones. IBC = 2 runs as -1 (barinc has no convergence test that
      // could tell them apart), ITERTY = 3 as 2, NINC = -2 as 0.
      {"barinc", with(kBarinc, "1 1 1 0\n", "1 1 1 2\n"),
       "in.dat, line 4: IBC(4) = 2 is taken as a prescribed displacement",
       with(kBarinc, "1 1 1 0\n", "1 1 1 -1\n"), "    1    1    1", 0},
      {"baritr", with(kBaritr, "1.0E-6 1\n", "1.0E-6 3\n"),
       "in.dat, line 10: ITERTY = 3 is taken as 2, modified Newton-Raphson",
       with(kBaritr, "1.0E-6 1\n", "1.0E-6 2\n"), "ITERTY =", 0},
      {"barinc", with(kBarinc, "1.0 3 0\n", "1.0 -2 0\n"),
       "in.dat, line 8: NINC = -2 is below 0, so no increment is made",
       with(kBarinc, "1.0 3 0\n", "1.0 0 0\n"), "(NINC)", 0},
      {"barinc", with(kBarinc, "1.0 3 0\n", "1.0 3 2\n"),
       "in.dat, line 8: IWRIT = 2 gives part of the full output: some routines write it for any "
       "value but 0, others only for 1",
       "", "", 0},
      {"barnew", with(kBarnew, "1.0E-6 0\n", "-1.0 0\n"),
       "in.dat, line 9: BETOK = -1.0 is not above 0, so a pass converges only on an "
       "out-of-balance force of exactly zero (never when BETOK is negative)",
       "", "", 1},
      {"bararc", with(kBararcFixed, "1.0E-6 1 10 0\n", "1.0E-6 1 0 0\n"),
       "in.dat, line 10: ITEMX = 0 leaves no pass to make, so no increment can converge", "", "",
       1},
      {"barinc", with(kBarinc, "0.0 0.0 0.0 -1.0\n", "0.0 0.0 0.0 0.0\n"),
       "in.dat, line 3: QFI = 0 at every free or prescribed variable, so the load factor scales "
       "nothing",
       "", "", 0},
  };
}

TEST(Warnings, LineOnStderrReportAsRead) {
  for (const Slip& row : slips()) {
    SCOPED_TRACE(row.input);
    const TempDir tmp("warn");
    const RunResult r = run_in(tmp, row.program, row.input);
    EXPECT_EQ(r.code, row.code);
    const std::string prog = row.program;
    EXPECT_EQ(r.err, *row.warning ? prog + ": " + row.warning + "\n" : "");
    if (row.same.empty()) continue;
    const std::string report = read_file(tmp.path() + "/out.txt");
    const TempDir clean("warn_clean");
    const RunResult c = run_in(clean, row.program, row.same);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(report_without(report, row.echo),
              report_without(read_file(clean.path() + "/out.txt"), row.echo));
    if (*row.echo) {
      EXPECT_NE(report, read_file(clean.path() + "/out.txt"));
    }
  }
}

TEST(Warnings, StrictRefusesThem) {
  for (const Slip& row : slips()) {
    SCOPED_TRACE(row.input);
    const TempDir tmp("strict");
    const RunResult r = run_in(tmp, row.program, row.input, {"--strict"});
    const std::string prog = row.program;
    if (*row.warning) {
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, prog + ": " + row.warning + ": refused under --strict\n");
    } else {
      EXPECT_EQ(r.code, row.code);
      EXPECT_EQ(r.err, "");
    }
  }
}

// Every committed example reads silently: its comments begin with letters or marks.
TEST(Warnings, ExamplesAreSilent) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> examples = {
      {"barinc", {"spring", "spring_coarse", "prescribed"}},
      {"barnew", {"zero", "far"}},
      {"baritr",
       {"displacement", "engineering_full", "engineering_modified", "green_full", "green_modified",
        "limit", "log_full", "log_modified", "logvol_full", "logvol_modified"}},
      {"bararc",
       {"accel", "lsearch", "sign_rule", "snap_arc", "switch", "two_free", "restart_1",
        "restart_2"}},
  };
  const TempDir tmp("examples_silent");
  for (const auto& [program, names] : examples) {
    for (const std::string& name : names) {
      SCOPED_TRACE(program + "/" + name);
      // restart_2 continues from the state restart_1 left, run just before it.
      if (name == "restart_2") write_file(tmp.path() + "/RESIN", read_file(tmp.path() + "/RESOUT"));
      const std::string input = source_path("examples/" + program + "/" + name + ".dat");
      const RunResult r = run(exe(program), {"--strict", input, "out.txt"}, tmp.path());
      // (baritr's limit example ends early by design, with ITER 100.)
      EXPECT_EQ(r.err, "");
    }
  }
}

// ---- Stops caused by bad input explain themselves ----

TEST(ExplainedStops, LineOnStderrStopAsBefore) {
  struct Row {
    const char* program;
    std::string input;
    const char* stop;
    const char* err;
  };
  const std::string arc = kLarge.substr(0, kLarge.find("1 1 1 0\n"));
  const std::string springs = "1\n4\n0.5\n";
  const std::vector<Row> rows = {
      {"barinc", with(kBarinc, "4 5.0E7", "6 5.0E7"), "INPUT 1000",
       "barinc: in.dat, line 1: NV = 6: not 4 or 5\n"},
      {"bararc", with(kBararcFixed, "2.0 3 0 0 0 0 0\n1.0E-6 1", "2.0 3 0 0 0 1 0\n1.0E-6 1"),
       "INPUT2 1009",
       "bararc: in.dat, line 9: IACC = 1: acceleration needs modified Newton-Raphson (ITERTY = "
       "2) under load control (IARC = 0); here ITERTY = 1 and IARC = 0\n"},
      {"bararc", arc + "1 1 0 -1\n" + springs + "2.0 3 0 0 1 0 0\n1.0E-6 2 10 0\n0 0 0\n",
       "INPUT2 1100",
       "bararc: in.dat, line 9: IARC = 1: arc-length control with modified Newton-Raphson "
       "(ITERTY = 2) cannot take prescribed displacements, and IBC(4) = -1\n"},
      {"bararc", with(kBararcFixed, "1.0E-6 1 10 0\n", "1.0E-6 1 10 9\n0.8 4.0 8.0 0.05\n"),
       "LSLOOP 1",
       "bararc: in.dat, line 10: ILSMX = 9: above 8, the most line searches a pass can make\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stop);
    const TempDir tmp("explained");
    const RunResult r = run_in(tmp, row.program, row.input);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, std::string(row.stop) + "\n");
    EXPECT_EQ(r.err, row.err);
  }
}

// ---- The command line ----

TEST(Options, UnknownOneIsRefusedWithTheUsage) {
  const TempDir tmp("options");
  write_file(tmp.path() + "/in.dat", kBarinc);
  for (const char* program : {"barinc", "barnew", "baritr", "bararc"}) {
    SCOPED_TRACE(program);
    const RunResult help = run(exe(program), {"--help"}, tmp.path());
    EXPECT_EQ(help.code, 0);
    for (const char* named : {"--trace FILE", "--trace=FILE", "--strict", "share/nlbar/examples",
                              "Interrupted by SIGINT (Ctrl-C) or SIGTERM: exit code 130 or 143"})
      EXPECT_NE(help.out.find(named), std::string::npos) << named;
    const RunResult h = run(exe(program), {"-h"}, tmp.path());
    EXPECT_EQ(h.code, 0);
    EXPECT_EQ(h.out, help.out);
    // Anywhere before the file names or after them, as the other options.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-x", "in.dat", "out.txt"}, {"in.dat", "out.txt", "--stric"}}) {
      const RunResult r = run(exe(program), args, tmp.path());
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.out, "");
      const std::string arg = args[0] == "-x" ? "-x" : "--stric";
      const std::string meant = args[0] == "-x" ? "" : "; did you mean --strict?";
      const std::string usage = help.out.substr(0, help.out.find("\n\n") + 1);
      EXPECT_EQ(r.err, std::string(program) + ": " + arg + ": not an option" + meant +
                           " (a file of this name goes after \"--\")\n" + usage);
    }
  }
  EXPECT_FALSE(nlbar::test::file_exists(tmp.path() + "/out.txt"));
}

TEST(Options, DoubleDashEndsThem) {
  const TempDir tmp("double_dash");
  write_file(tmp.path() + "/-h", kBarinc);
  const RunResult r = run(exe("barinc"), {"--", "-h", "--strict"}, tmp.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "BARINC\n");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(read_file(tmp.path() + "/--strict").find("TOTAL DISPS. ARE"), std::string::npos);
}

}  // namespace
