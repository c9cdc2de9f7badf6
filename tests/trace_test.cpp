// The run trace writer (cells, rows, reals that read back exactly) and how the frame takes the
// --trace option: its place on the command line, the names it refuses, a failing trace file.
#include "common/trace/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/frame/frame.h"
#include "common/stop/interrupt.h"
#include "common/stop/stop.h"
#include "common/trace/trace_thread.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using nlbar::operator""_layout;
using nlbar::Trace;

std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> c(1);
  for (char ch : row) {
    if (ch == ',')
      c.emplace_back();
    else
      c.back() += ch;
  }
  return c;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> l;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

TEST(TraceReals, ShortestFormTable) {
  // Expected texts by hand: the fewest characters that identify the double, fixed or
  // scientific notation, whichever is shorter (5e+07, not 50000000).
  struct Row {
    double v;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-47.93, "-47.93"},
      {5e7, "5e+07"},
      {123456.0, "123456"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::nan(""), "nan"},
      {-std::nan(""), "nan"},
  };
  for (const Row& r : rows) {
    std::string s;
    nlbar::append_shortest(s, r.v);
    EXPECT_EQ(s, r.text);
  }
}

TEST(TraceReals, EveryTextReadsBackToTheSameDouble) {
  std::mt19937_64 gen(13);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = gen();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    std::string s;
    nlbar::append_shortest(s, v);
    const double back = std::strtod(s.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
  }
}

// A small shallow-bar trace written in full and compared with the text worked out by hand
// from the column list: every row has the 33 cells of the header row, empty where the row
// kind has no such quantity.
TEST(TraceRows, ConstantDataHeaderAndEveryRowKind) {
  std::ostringstream out;
  {
    Trace tr(&out, "barnew", "in dat.dat");
    nlbar::BARDAT b;
    b.E = 5e7;
    b.ALEN = 2500;
    b.Z = {0, 25};
    b.NSPR = 1;
    b.IVSPR = {4, 0, 0, 0};
    b.SPRK = {0.5, 0, 0, 0};
    nlbar::BARSTA s;
    tr.structure(b, s, 4, {0, 0, 0, -10, 0}, {1, 1, 1, 0, 0}, false);
    const nlbar::Vec dt{0, 0, 0, -45, 0};
    tr.constant("DT0", nlbar::first(dt, 4));
    tr.constant("BETOK", 1e-6);
    tr.start_increment(1);
    nlbar::PassRow p0;
    p0.conv_factor = 0.25;
    p0.oob_norm = 2.5;
    p0.ref_norm = 10;
    p0.load_factor = 1;
    p0.dt = nlbar::first(dt, 4);
    p0.axial_force = -1.5;
    tr.pass(p0);
    const double ratios[] = {0.5, -0.125};
    nlbar::PassRow row1;
    row1.pass = 1;
    row1.conv_factor = 1e-7;
    row1.oob_norm = 1e-6;
    row1.ref_norm = 10;
    row1.load_factor = 1;
    row1.dt = nlbar::first(dt, 4);
    row1.axial_force = 2;
    row1.ls_trials = 2;
    row1.ls_step = 0.75;
    row1.ls_ratios = ratios;
    row1.acc_a = 1.5;
    row1.acc_b = -0.5;
    row1.arc_root = 0.125;
    tr.pass(row1);
    const nlbar::Vec reac{1, -1, 0.5, 2, 0};
    nlbar::IncrementRow row2;
    row2.load_factor = 1;
    row2.dt = nlbar::first(dt, 4);
    row2.reac = nlbar::first(reac, 4);
    row2.axial_force = 2;
    row2.load_step = 0.5;
    row2.arc_length = 0.25;
    row2.stiff_factor = -0.5;
    row2.neg_pivots = 1;
    row2.status = "converged";
    row2.switched = 0;
    row2.sign = -1;
    tr.increment(row2);
    tr.stop("ITER 100");
    tr.stop("A, \"B\"");
    tr.flush();
  }
  const std::vector<std::string> expected{
      "# nlbar trace = 1",
      "# program = barnew",
      "# input = in dat.dat",
      "# NV = 4",
      "# AL = 2500",
      "# Z = 0 25",
      "# EA = 5e+07",
      "# ANIT = 0",
      "# QFI = 0 0 0 -10",
      "# IBC = 1 1 1 0",
      "# NSPR = 1",
      "# IVSPR = 4",
      "# SPRK = 0.5",
      "# DT0 = 0 0 0 -45",
      "# BETOK = 1e-06",
      "kind,inc,pass,conv_factor,oob_norm,ref_norm,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,"
      "reac3,reac4,reac5,axial_force,ls_trials,ls_step,ls_ratios,acc_a,acc_b,arc_root,load_step,"
      "arc_length,passes,stiff_factor,neg_pivots,status,switched,sign,message",
      "pass,1,0,0.25,2.5,10,1,0,0,0,-45,,,,,,,-1.5,,,,,,,,,,,,,,,",
      "pass,1,1,1e-07,1e-06,10,1,0,0,0,-45,,,,,,,2,2,0.75,0.5;-0.125,1.5,-0.5,0.125,,,,,,,,,",
      "increment,1,,1e-07,,,1,0,0,0,-45,,1,-1,0.5,2,,2,,,,,,,0.5,0.25,2,-0.5,1,converged,0,-1,",
      "stop,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,ITER 100",
      "stop,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\"A, \"\"B\"\"\"",
  };
  const std::vector<std::string> got = lines(out.str());
  EXPECT_EQ(got, expected);
  for (std::size_t i = 15; i + 1 < got.size(); ++i) EXPECT_EQ(cells(got[i]).size(), 33u) << i;
}

// Constant data of the large-strain bar, NV = 5: the names of that model and K15.
TEST(TraceRows, LargeStrainConstantData) {
  std::ostringstream out;
  Trace tr(&out, "bararc", "a.dat");
  nlbar::BARDAT b;
  b.X = {0, 100};
  b.Z = {0, 5};
  b.E = 2e5;
  b.ARA = 10;
  b.K15 = 7;
  nlbar::BARSTA s;
  s.ITYPE = 3;
  s.POISS = 0.3;
  tr.structure(b, s, 5, {0, 0, 0, -1, 0}, {1, 1, 1, 0, 0}, true);
  tr.flush();
  const std::vector<std::string> l = lines(out.str());
  const std::vector<std::string> head(l.begin() + 3, l.end() - 1);
  EXPECT_EQ(head, (std::vector<std::string>{"# NV = 5", "# ITYPE = 3", "# X = 0 100", "# Z = 0 5",
                                            "# E = 2e+05", "# ARA = 10", "# POISS = 0.3",
                                            "# ANIT = 0", "# QFI = 0 0 0 -1 0", "# IBC = 1 1 1 0 0",
                                            "# NSPR = 0", "# K15 = 7"}));
}

// A truss trace worked out by hand: the header of bartruss's columns with its three monitors
// in place of dt1..dt5 (26 cells), a pass row, increment rows with and without a bifurcation
// and with fewer displacements than monitors, a pass cut short, the stop and end rows. The
// reactions and the axial force the rows carry have no cells in this layout. Reals are in
// their shortest round-trip form: 0.1 + 0.2 needs 17 digits, 1/3 sixteen.
TEST(TraceRows, TrussLayoutWorkedByHand) {
  std::ostringstream out;
  {
    Trace tr(&out, "bartruss", "dome.dat");
    tr.constant("NN", 13);
    tr.use_monitors({"u13z", "u2x", "u7y"});
    const double dt[] = {-0.0, 0.1 + 0.2, -2.5e-7};
    const double ratios[] = {0.5};
    const double reac[] = {5.0, 6.0};
    tr.start_increment(1);
    tr.pass({.pass = 0,
             .conv_factor = 0.5,
             .oob_norm = 2,
             .ref_norm = 4,
             .load_factor = 0.1,
             .dt = dt,
             .axial_force = 99,
             .ls_trials = 1,
             .ls_step = 1,
             .ls_ratios = ratios,
             .acc_a = {},
             .acc_b = {},
             .arc_root = 0.1});
    nlbar::IncrementRow i1;
    i1.load_factor = 0.1;
    i1.dt = dt;
    i1.reac = reac;
    i1.axial_force = 99;
    i1.load_step = 0.1;
    i1.arc_length = 1.0 / 3.0;
    i1.stiff_factor = 0.75;
    i1.neg_pivots = 2;
    i1.bifurcation = 1;
    i1.status = "converged";
    i1.switched = 0;
    i1.sign = -1;
    tr.increment(i1);
    tr.start_increment(2, 0.2);
    const double two[] = {1.5, 2.5};
    nlbar::PassRow p2;
    p2.conv_factor = 1e-9;
    p2.oob_norm = 1e-8;
    p2.ref_norm = 10;
    p2.dt = two;
    tr.pass(p2);
    nlbar::IncrementRow i2;
    i2.load_factor = 0.2;
    i2.dt = two;
    i2.neg_pivots = 3;
    i2.bifurcation = 0;
    i2.status = "converged";
    tr.increment(i2);
    tr.start_increment(3, 0.3);
    tr.tested(1, 1e21, 3, 3e-21);
    tr.stop("ITER 100");
    tr.end(1, "ITER 100");
    tr.flush();
  }
  const std::vector<std::string> expected{
      "# nlbar trace = 1",
      "# program = bartruss",
      "# input = dome.dat",
      "# NN = 13",
      "kind,inc,pass,conv_factor,oob_norm,ref_norm,load_factor,u13z,u2x,u7y,ls_trials,ls_step,"
      "ls_ratios,acc_a,acc_b,arc_root,load_step,arc_length,passes,stiff_factor,neg_pivots,"
      "bifurcation,status,switched,sign,message",
      "pass,1,0,0.5,2,4,0.1,-0,0.30000000000000004,-2.5e-07,1,1,0.5,,,0.1,,,,,,,,,,",
      "increment,1,,0.5,,,0.1,-0,0.30000000000000004,-2.5e-07,,,,,,,0.1,0.3333333333333333,1,"
      "0.75,2,1,converged,0,-1,",
      "pass,2,0,1e-09,1e-08,10,0.2,1.5,2.5,,,,,,,,,,,,,,,,,",
      "increment,2,,1e-09,,,0.2,1.5,2.5,,,,,,,,,,1,,3,0,converged,,,",
      "pass,3,1,1e+21,3,3e-21,,,,,,,,,,,,,,,,,,,,",
      "stop,,,,,,,,,,,,,,,,,,,,,,,,,ITER 100",
      "end,,,,,,,,,,,,,,,,,,,,,,1,,,ITER 100",
  };
  const std::vector<std::string> got = lines(out.str());
  EXPECT_EQ(got, expected);
  for (std::size_t i = 4; i < got.size(); ++i) EXPECT_EQ(cells(got[i]).size(), 26u) << i;
}

// A bartruss run that ends while it reads its input, before it knows its monitors: its header
// is that of its columns without the monitors' group (23 cells), its end row fits it.
TEST(TraceRows, TrussRunEndedBeforeItsMonitors) {
  std::ostringstream out;
  {
    Trace tr(&out, "bartruss", "dome.dat");
    tr.end(2, "NODE 14 IS NOT A NODE");
    tr.flush();
  }
  EXPECT_EQ(out.str(),
            "# nlbar trace = 1\n# program = bartruss\n# input = dome.dat\n"
            "kind,inc,pass,conv_factor,oob_norm,ref_norm,load_factor,ls_trials,ls_step,ls_ratios,"
            "acc_a,acc_b,arc_root,load_step,arc_length,passes,stiff_factor,neg_pivots,bifurcation,"
            "status,switched,sign,message\n"
            "end,,,,,,,,,,,,,,,,,,,2,,,NODE 14 IS NOT A NODE\n");
}

// Monitor column names, and the layouts the trace refuses: no monitors, a name that would
// break the cells, monitors set once rows have begun.
TEST(TraceRows, MonitorNamesAndRefusals) {
  EXPECT_EQ(nlbar::monitor_column(13, 3), "u13z");
  EXPECT_EQ(nlbar::monitor_column(2, 1), "u2x");
  EXPECT_EQ(nlbar::monitor_column(7, 2), "u7y");
  EXPECT_THROW(nlbar::monitor_column(0, 1), std::invalid_argument);
  EXPECT_THROW(nlbar::monitor_column(1, 4), std::invalid_argument);
  std::ostringstream out;
  Trace tr(&out, "bartruss", "a.dat");
  for (const std::vector<std::string>& names :
       std::vector<std::vector<std::string>>{{}, {"u1x", ""}, {"u1,x"}, {"u\"1x"}, {"u1x\n"}})
    EXPECT_THROW(tr.use_monitors(names), std::invalid_argument) << names.size();
  tr.use_monitors({"u1x"});
  tr.start_increment(1);
  tr.increment({});
  EXPECT_THROW(tr.use_monitors({"u1x", "u2x"}), std::logic_error);
}

// A long run's rows go to the file as they come: the writer holds a bounded piece, never the
// whole trace, and the stream grows by at most that piece and one row at a time.
TEST(TraceRows, RowsReachTheFileWhileTheRunGoesOn) {
  std::ostringstream out;
  Trace tr(&out, "baritr", "a.dat");
  const nlbar::Vec dt{};
  std::size_t seen = 0;
  int grew = 0;
  for (int inc = 1; inc <= 60000; ++inc) {
    tr.start_increment(inc);
    nlbar::PassRow row3;
    row3.pass = 0;
    row3.dt = nlbar::first(dt, 4);
    tr.pass(row3);
    nlbar::IncrementRow row4;
    row4.dt = nlbar::first(dt, 4);
    row4.status = "converged";
    tr.increment(row4);
    const auto now = static_cast<std::size_t>(out.tellp());
    ASSERT_LE(now - seen, nlbar::kTraceFlushSize + nlbar::kTraceRowRoom);
    if (now > seen) ++grew;
    seen = now;
  }
  EXPECT_GE(grew, 3);
  EXPECT_GT(seen, 3 * nlbar::kTraceFlushSize);
}

// Rows of every shape for `n` increments: passes with and without line searches, values
// repeated, negated and not finite, increments with and without a status. The rows have up to
// `width` displacements (the bar's five, or a truss's monitors), some fewer.
void write_rows(Trace& tr, int n, std::size_t width = 5) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int inc = 1; inc <= n; ++inc) {
    const double x = inc * 0.1;
    tr.start_increment(inc, x);
    std::vector<double> dt{x, -x, 0.0, inc % 7 == 0 ? nan : 1.0 / inc, -inf};
    for (std::size_t k = dt.size(); k < width; ++k) dt.push_back(x * static_cast<double>(k));
    const std::size_t most = width - 2;
    const std::vector<double> ratios{0.5, -x, 1e-300};
    for (int pass = 0; pass <= inc % 3; ++pass) {
      nlbar::PassRow p;
      p.pass = pass;
      p.conv_factor = 1.0 / (pass + inc);
      p.oob_norm = -p.conv_factor;
      p.ref_norm = 1e5;
      p.dt = std::span<const double>(dt).first(most + static_cast<std::size_t>(inc % 3));
      p.axial_force = -x * 3;
      if (pass == 1) {
        p.load_factor = x * x;
        p.ls_trials = 3;
        p.ls_step = 0.25;
        p.ls_ratios = ratios;
        p.acc_b = 1.5;
      }
      tr.pass(p);
    }
    nlbar::IncrementRow r;
    r.load_factor = x;
    r.dt = std::span<const double>(dt).first(width - 1);
    r.reac = std::span<const double>(dt).subspan(1, 4);
    r.axial_force = -x * 3;
    if (inc % 5 != 0) r.status = inc % 4 == 0 ? "failed" : "converged";
    if (inc % 2 == 0) r.sign = -1;
    r.neg_pivots = inc % 4;
    r.bifurcation = inc % 4 == 3 ? 1 : 0;
    tr.increment(r);
  }
}

// A file's rows are gathered in batches and written by the trace's own thread; they must come
// out as the same bytes, in the same order, as the same rows written to an in-memory stream
// at once (the path the hand-worked rows above check), whether the run ends normally or stops,
// and whatever the number of rows left in the last batch. The same for a truss with more
// monitors than a record holds, whose displacements travel in the batches' side store.
TEST(TraceFile, RowsWrittenByTheTraceThreadAreTheSameBytes) {
  nlbar::test::TempDir tmp{"trace-file"};
  const std::vector<std::string> eight{"u1x", "u1z", "u2x", "u2z", "u3x", "u3z", "u14x", "u14z"};
  for (const std::size_t monitors : {std::size_t{0}, eight.size()}) {
    for (const int n : {1, 60, 1000, 3001}) {
      for (const bool stops : {false, true}) {
        const fs::path file = fs::path(tmp.path()) / "t.csv";
        std::ostringstream mem;
        {
          std::ofstream f(file, std::ios::binary);
          const char* const program = monitors ? "bartruss" : "bararc";
          Trace a(&f, program, "in.dat");
          Trace b(&mem, program, "in.dat");
          for (Trace* t : {&a, &b}) {
            t->constant("NV", 5);
            if (monitors) t->use_monitors(eight);
            write_rows(*t, n, monitors ? monitors : 5);
            if (stops) t->stop("ITER 100");
            t->flush();
          }
        }
        const std::string got = nlbar::test::read_file(file.string());
        const std::string where = std::to_string(monitors) + " monitors, " + std::to_string(n) +
                                  " increments, stops " + std::to_string(stops);
        EXPECT_EQ(got.size(), mem.str().size()) << where;
        EXPECT_TRUE(got == mem.str()) << where;
      }
    }
  }
}

// A file that fails while the run goes on ends the run during its rows, not only at the end.
TEST(TraceFile, FailureSeenWhileTheRunGoesOn) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  std::ofstream f("/dev/full", std::ios::binary);
  Trace tr(&f, "baritr", "in.dat");
  EXPECT_THROW(write_rows(tr, 20000), nlbar::TraceWriteError);
  EXPECT_THROW(tr.flush(), nlbar::TraceWriteError);
}

// --- The option in the frame, run in-process on a body that writes one row. ---

struct Dir {
  nlbar::test::TempDir tmp{"trace"};
  fs::path back = fs::current_path();
  Dir() {
    fs::current_path(tmp.path());
    nlbar::test::write_file("in.dat", "1\n");
  }
  ~Dir() { fs::current_path(back); }
};

struct Outcome {
  int code;
  std::string out, err;
};

Outcome run(const nlbar::ProgramInfo& info, const std::vector<std::string>& args,
            bool stops = false) {
  auto body = [stops](nlbar::Units& u) {
    u.IW.write(R"(1X "DONE")"_layout);
    u.TR.start_increment(1);
    nlbar::IncrementRow row5;
    row5.load_factor = 0.5;
    u.TR.increment(row5);
    if (stops) throw nlbar::Stop{"ITER 100", nlbar::kExitAnalysis};
  };
  std::istringstream keyboard;
  std::ostringstream out, err;
  nlbar::Console console{keyboard, out, err};
  const int code = nlbar::run_program(info, args, console, body);
  return {code, out.str(), err.str()};
}

const nlbar::ProgramInfo kFake{"FAKE", [] { return std::string(); }, {"RESIN", "RESOUT"}};

TEST(TraceOption, AnyPositionAndAfterTheEndOfOptions) {
  const std::string row = "increment,1,,,,,0.5,,,,,,,,,,,0,,,,,,,,,,,,,,,";
  struct Case {
    std::vector<std::string> args;
    std::string trace, input;
  };
  const std::vector<Case> cases{
      {{"--trace", "t.csv", "in.dat", "out.txt"}, "t.csv", "in.dat"},
      {{"in.dat", "--trace", "t.csv", "out.txt"}, "t.csv", "in.dat"},
      {{"in.dat", "out.txt", "--trace", "t.csv"}, "t.csv", "in.dat"},
      {{"--trace", "-x", "in.dat", "out.txt"}, "-x", "in.dat"},
      {{"--trace", "t.csv", "--", "--trace", "out.txt"}, "t.csv", "--trace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
    Dir d;
    nlbar::test::write_file(c.input, "1\n");
    nlbar::test::write_file(c.trace, "an earlier trace, longer than the new one will be");
    const Outcome o = run(kFake, c.args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "FAKE\n");
    EXPECT_EQ(nlbar::test::read_file("out.txt"), " DONE\r\n");
    const std::vector<std::string> l = lines(nlbar::test::read_file(c.trace));
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "# nlbar trace = 1");
    EXPECT_EQ(l[1], "# program = fake");
    EXPECT_EQ(l[2], "# input = " + c.input);
    EXPECT_EQ(l[4], row);
    EXPECT_EQ(l[5], "end,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0,,,FAKE");
  }
}

TEST(TraceOption, MalformedRefusedBeforeAnyFileIsTouched) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"in.dat", "out.txt", "--trace"}, "fake: --trace: no file name follows it\n"},
      {{"--trace", "a", "in.dat", "--trace", "b", "out.txt"}, "fake: --trace: given twice\n"},
      {{"--trace", "  ", "in.dat", "out.txt"}, "fake: --trace: the file name is blank\n"},
  };
  for (const auto& [args, message] : cases) {
    Dir d;
    const Outcome o = run(kFake, args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, message);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists("out.txt"));
  }
}

// The trace replaces its file, so it may not be any file the run reads or writes: the input,
// the report (by another path or a link too, and before either exists) or a restart file.
// Nothing is created or changed then, the report included.
TEST(TraceOption, RefusedNames) {
  const std::string keeps = ", a file the program keeps in the working directory; ";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"in.dat", "out.txt", "--trace", "in.dat"},
       "in.dat: the trace file is the input file in.dat; refusing to overwrite it"},
      {{"in.dat", "out.txt", "--trace", "link"},
       "link: the trace file is the input file in.dat; refusing to overwrite it"},
      {{"in.dat", "out.txt", "--trace", "sub/../out.txt"},
       "sub/../out.txt: the trace file is the report file out.txt; refusing to overwrite it"},
      {{"in.dat", "sub/../new.txt", "--trace", "./new.txt"},
       "./new.txt: the trace file is the report file sub/../new.txt; refusing to overwrite it"},
      // A link to nothing yet: writing it would create the report.
      {{"in.dat", "new.txt", "--trace", "ghost"},
       "ghost: the trace file is the report file new.txt; refusing to overwrite it"},
      // ".." after a linked directory leaves the directory the link leads to, as the system
      // reads the path, not the one the path's text names.
      {{"in.dat", "sub/new.txt", "--trace", "deep/../new.txt"},
       "deep/../new.txt: the trace file is the report file sub/new.txt; refusing to overwrite it"},
      {{"in.dat", "out.txt", "--trace", "RESIN"},
       "RESIN: the trace file is RESIN" + keeps + "refusing to overwrite it"},
      {{"in.dat", "out.txt", "--trace", "./RESOUT"},
       "./RESOUT: the trace file is RESOUT" + keeps + "refusing to overwrite it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[3]);
    Dir d;
    fs::create_directories("sub/inner");
    fs::create_symlink("sub/inner", "deep");
    fs::create_symlink("new.txt", "ghost");
    fs::create_symlink("in.dat", "link");
    nlbar::test::write_file("out.txt", "old report");
    nlbar::test::write_file("RESOUT", "restart state");
    const Outcome o = run(kFake, c.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "fake: " + c.message + "\n");
    EXPECT_EQ(nlbar::test::read_file("in.dat"), "1\n");
    EXPECT_EQ(nlbar::test::read_file("out.txt"), "old report");
    EXPECT_EQ(nlbar::test::read_file("RESOUT"), "restart state");
    EXPECT_FALSE(fs::exists("RESIN"));
    EXPECT_FALSE(fs::exists("new.txt"));
    EXPECT_FALSE(fs::exists("sub/new.txt"));
  }
  // A program without restart files may write its trace under those names.
  Dir d;
  const nlbar::ProgramInfo plain{"PLAIN", [] { return std::string(); }};
  EXPECT_EQ(run(plain, {"in.dat", "out.txt", "--trace", "RESIN"}).code, 0);
  EXPECT_TRUE(fs::exists("RESIN"));
}

// A trace on a full device ends the run as a lost report does: one line on standard error,
// exit code 2, and no normal-end line; a stop is still announced, then the error.
TEST(TraceOption, FullDevice) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  Dir d;
  Outcome o = run(kFake, {"in.dat", "out.txt", "--trace", "/dev/full"});
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "fake: /dev/full: error writing the trace file: No space left on device\n");
  EXPECT_EQ(nlbar::test::read_file("out.txt"), " DONE\r\n");
  o = run(kFake, {"in.dat", "out.txt", "--trace", "/dev/full"}, true);
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "ITER 100\n");
  EXPECT_EQ(o.err, "fake: /dev/full: error writing the trace file: No space left on device\n");
}

// Every run that ends writes the end row last: its exit code in the status cell and the
// message that ended it (the stop message, or the error line without the program's name,
// quoted when it holds a comma). A run that stops has the stop row before it; a trace of a run
// that ends before its first row still has the header row above them.
TEST(TraceOption, EndRowIsLastOfEveryEnding) {
  const std::string commas29(29, ',');
  struct Case {
    const char* what;
    std::function<void(nlbar::Units&)> body;
    int code;
    std::vector<std::string> rows;  // after the header
  };
  auto row = [](nlbar::Units& u) {
    u.TR.start_increment(1);
    nlbar::IncrementRow r;
    r.load_factor = 0.5;
    u.TR.increment(r);
  };
  const std::string inc = "increment,1,,,,,0.5,,,,,,,,,,,0,,,,,,,,,,,,,,,";
  const std::vector<Case> cases{
      {"normal end", row, 0, {inc, "end" + commas29 + "0,,,FAKE"}},
      {"end without success",
       [&](nlbar::Units& u) {
         row(u);
         u.ending = {nlbar::kExitAnalysis, "1 of 1 increments failed"};
       },
       1,
       {inc, "end" + commas29 + "1,,,FAKE"}},
      {"stop",
       [&](nlbar::Units& u) {
         row(u);
         throw nlbar::Stop{"ITER 100", nlbar::kExitAnalysis};
       },
       1,
       {inc, "stop" + std::string(32, ',') + "ITER 100", "end" + commas29 + "1,,,ITER 100"}},
      {"input stop",
       [](nlbar::Units&) {
         throw nlbar::Stop{"INPUT 1000", nlbar::kExitInput};
       },
       2,
       {"stop" + std::string(32, ',') + "INPUT 1000", "end" + commas29 + "2,,,INPUT 1000"}},
      {"input error",
       [](nlbar::Units&) { throw nlbar::InputError("in.dat", 3, "NV", "6", "not 4 or 5"); },
       2,
       {"end" + commas29 + "2,,,\"in.dat, line 3: NV = 6: not 4 or 5\""}},
      {"input error with a quote",
       [](nlbar::Units&) { throw nlbar::InputError("in.dat", "cannot read \"x\""); },
       2,
       {"end" + commas29 + "2,,,\"in.dat: cannot read \"\"x\"\"\""}},
      // Interrupted after the test of pass 0 of increment 2, before its correction.
      {"interrupted in a pass",
       [&](nlbar::Units& u) {
         row(u);
         u.TR.start_increment(2);
         u.TR.tested(0, 0.5, 1, 2);
         throw nlbar::Interrupted{SIGTERM};
       },
       143,
       {inc, "pass,2,0,0.5,1,2" + std::string(27, ','),
        "end" + commas29 + "143,,,interrupted by SIGTERM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dir d;
    nlbar::test::write_file("in.dat", "1\n");
    std::istringstream keyboard;
    std::ostringstream out, err;
    nlbar::Console console{keyboard, out, err};
    EXPECT_EQ(nlbar::run_program(kFake, {"in.dat", "out.txt", "--trace", "t.csv"}, console, c.body),
              c.code);
    std::vector<std::string> l = lines(nlbar::test::read_file("t.csv"));
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[3].substr(0, 5), "kind,");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 4, l.end()), c.rows);
  }
}

// A run that leaves something it must warn about (a restart record that is not finite) says
// so on standard error after its stop message, before the note of how it ended.
TEST(TraceOption, EndingWarningThenNote) {
  Dir d;
  auto body = [](nlbar::Units& u) {
    u.ending = {nlbar::kExitAnalysis, "1 of 1 increments failed"};
    u.ending.warning = "RESOUT: AN = nan: not finite";
  };
  std::istringstream keyboard;
  std::ostringstream out, err;
  nlbar::Console console{keyboard, out, err};
  EXPECT_EQ(nlbar::run_program(kFake, {"in.dat", "out.txt"}, console, body), 1);
  EXPECT_EQ(out.str(), "FAKE\n");
  EXPECT_EQ(err.str(), "fake: RESOUT: AN = nan: not finite\nfake: 1 of 1 increments failed\n");
}

// An input whose name holds a line end: the trace's "# input" line gives it escaped, so the
// name cannot start a line of its own among the constant data.
TEST(TraceOption, InputNameWithALineEndStaysOnItsLine) {
  Dir d;
  nlbar::test::write_file("a\nb.dat", "1\n");
  const Outcome o = run(kFake, {"a\nb.dat", "out.txt", "--trace", "t.csv"});
  EXPECT_EQ(o.code, 0) << o.err;
  const std::vector<std::string> l = lines(nlbar::test::read_file("t.csv"));
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[2], "# input = a\\nb.dat");
  EXPECT_EQ(l[3].substr(0, 5), "kind,");
}

}  // namespace
