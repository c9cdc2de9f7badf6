// The run trace of real runs of the four programs: the report, console, exit code and RESOUT
// are the same with and without --trace; the trace's rows agree with what the report prints
// (to its digits) and, at full precision, with closed-form equilibria of the examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using nlbar::test::exe;
using nlbar::test::read_file;
using nlbar::test::source_path;

// One row of a trace by column name; an absent key is an empty cell.
using Row = std::map<std::string, std::string>;

struct Trace {
  std::vector<std::string> constants;
  std::vector<Row> rows;
  std::vector<const Row*> of(const std::string& kind) const {
    std::vector<const Row*> r;
    for (const Row& row : rows)
      if (row.at("kind") == kind) r.push_back(&row);
    return r;
  }
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> c(1);
  for (char ch : s) {
    if (ch == sep)
      c.emplace_back();
    else
      c.back() += ch;
  }
  return c;
}

Trace parse_trace(const std::string& text) {
  Trace t;
  std::vector<std::string> header;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.find('\r'), std::string::npos) << "a trace line ends in LF only";
    if (line.rfind("# ", 0) == 0) {
      EXPECT_TRUE(header.empty()) << "constant data after the header row: " << line;
      t.constants.push_back(line);
      continue;
    }
    const std::vector<std::string> c = split(line, ',');
    if (header.empty()) {
      header = c;
      EXPECT_EQ(header.size(), 33u);
      continue;
    }
    EXPECT_EQ(c.size(), header.size()) << line;
    Row row;
    for (std::size_t i = 0; i < c.size() && i < header.size(); ++i)
      if (!c[i].empty()) row[header[i]] = c[i];
    t.rows.push_back(row);
  }
  return t;
}

double num(const Row& r, const std::string& key) {
  const auto it = r.find(key);
  if (it == r.end()) {
    ADD_FAILURE() << "empty cell " << key;
    return std::nan("");
  }
  return std::strtod(it->second.c_str(), nullptr);
}

// A report field holds the value rounded to the digits it prints: the trace's value must lie
// within half a unit of the last printed digit (an exact zero prints as zero only when zero).
void expect_printed(double trace_value, const std::string& field, const std::string& what) {
  const double r = std::strtod(field.c_str(), nullptr);
  int digits = 0;
  for (char c : field.substr(0, field.find('E')))
    if (c >= '0' && c <= '9') ++digits;
  if (r == 0.0) {
    EXPECT_EQ(trace_value, 0.0) << what << ": report " << field;
    return;
  }
  const double half = 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(r))) - digits + 1);
  EXPECT_LE(std::fabs(trace_value - r), half * 1.000001) << what << ": report " << field;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// What the report prints of each increment, field by field as text.
struct ReportIncrement {
  std::optional<std::string> load_factor, load_step, arc_length, stiff, neg;
  std::vector<std::string> dt, reac;
  std::optional<std::string> axial;
};

struct ReportView {
  std::vector<ReportIncrement> increments;
  std::vector<std::pair<int, std::string>> passes;  // "ITERN. NO." lines
};

// The token after `key` on the line.
std::optional<std::string> after(const std::string& line, const std::string& key) {
  const auto p = line.find(key);
  if (p == std::string::npos) return std::nullopt;
  const std::vector<std::string> w = words(line.substr(p + key.size()));
  if (w.empty()) return std::nullopt;
  return w[0];
}

ReportView read_report(const std::string& path) {
  const std::vector<std::string> l = nlbar::test::report_lines(path);
  ReportView v;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const std::string& s = l[i];
    if (s.find("INC = ") == 1 || s.find("INCREMENT NO. = ") == 1) {
      v.increments.emplace_back();
      if (auto f = after(s, "LD. FACTOR = ")) v.increments.back().load_factor = f;
      continue;
    }
    if (auto n = after(s, "ITERN. NO. = "))
      v.passes.emplace_back(std::stoi(*n), *after(s, "CONV. FAC. = "));
    if (v.increments.empty() && s.find("FINAL TOTAL DISPLACEMENTS ARE") == std::string::npos)
      continue;
    if (v.increments.empty()) v.increments.emplace_back();  // barnew: one load level
    ReportIncrement& inc = v.increments.back();
    if (auto f = after(s, "TOTAL LD FACTOR = ")) {
      inc.load_factor = f;
      inc.load_step = after(s, "INC FACTOR = ");
      inc.arc_length = after(s, "INC LENGTH = ");
    }
    if (auto f = after(s, "TOTAL LOAD FACTOR AFTER ARC-L ADJUST = ")) inc.load_factor = f;
    if (auto f = after(s, "CURRENT STIFF. FACTOR = ")) {
      inc.stiff = f;
      inc.neg = after(s, "NO. OF NEG. PIVS. = ");
    }
    if (auto f = after(s, "NO. OF NEG. PIVOTS = ")) inc.neg = f;
    if ((s == " FINAL TOTAL DISPLACEMENTS ARE" || s == " TOTAL DISPS. ARE") && i + 1 < l.size())
      inc.dt = words(l[i + 1]);
    if (s == " FINAL REACTIONS ARE" && i + 1 < l.size()) inc.reac = words(l[i + 1]);
    if (auto f = after(s, "AXIAL FORCE IN BAR IS ")) inc.axial = f;
  }
  return v;
}

struct Outcome {
  nlbar::test::RunResult run;
  std::string report, resout;
  bool has_resout = false;
};

// Runs `program` on a copy of `input` in a fresh directory; `args` as given, where "IN" and
// "OUT" stand for the input and the report.
Outcome run(const std::string& program, const std::string& input,
            const std::vector<std::string>& args, const std::string& dir) {
  fs::create_directories(dir);
  nlbar::test::write_file(dir + "/in.dat", read_file(input));
  Outcome o;
  std::vector<std::string> a;
  for (const std::string& s : args) a.push_back(s == "IN" ? "in.dat" : s == "OUT" ? "out.txt" : s);
  o.run = nlbar::test::run(exe(program), a, dir);
  o.report = read_file(dir + "/out.txt");
  o.has_resout = fs::exists(dir + "/RESOUT");
  if (o.has_resout) o.resout = read_file(dir + "/RESOUT");
  return o;
}

struct Case {
  std::string program, input;
  std::vector<std::string> args;  // with the trace, in some position
};

// Examples of every program, the trace option in front, between the names and at the end, as
// "--trace FILE" and as "--trace=FILE".
std::vector<Case> cases() {
  auto ex = [](const std::string& p, const std::string& f) {
    return source_path("examples/" + p + "/" + f);
  };
  return {
      {"barinc", ex("barinc", "spring.dat"), {"--trace", "t.csv", "IN", "OUT"}},
      {"barinc", ex("barinc", "prescribed.dat"), {"IN", "OUT", "--trace=t.csv"}},
      {"barnew", ex("barnew", "far.dat"), {"IN", "--trace=t.csv", "OUT"}},
      {"barnew", ex("barnew", "zero.dat"), {"--trace", "t.csv", "--", "IN", "OUT"}},
      {"baritr", ex("baritr", "green_full.dat"), {"IN", "OUT", "--trace", "t.csv"}},
      {"baritr", ex("baritr", "log_modified.dat"), {"--trace=t.csv", "IN", "OUT"}},
      {"baritr", ex("baritr", "displacement.dat"), {"IN", "OUT", "--trace", "t.csv"}},
      {"baritr", ex("baritr", "limit.dat"), {"IN", "OUT", "--trace", "t.csv"}},
      {"bararc", ex("bararc", "snap_arc.dat"), {"IN", "OUT", "--trace", "t.csv"}},
      {"bararc", ex("bararc", "switch.dat"), {"--trace", "t.csv", "IN", "OUT"}},
      {"bararc", ex("bararc", "lsearch.dat"), {"IN", "--trace", "t.csv", "OUT"}},
      {"bararc", ex("bararc", "accel.dat"), {"IN", "OUT", "--trace=t.csv"}},
      {"bararc", ex("bararc", "sign_rule.dat"), {"IN", "OUT", "--trace", "t.csv"}},
      {"bararc", ex("bararc", "restart_1.dat"), {"IN", "OUT", "--trace", "t.csv"}},
  };
}

struct Dir {
  nlbar::test::TempDir tmp{"trace_runs"};
  std::string path = tmp.path();
};

// The same run with and without the trace, the trace's rows against the report's lines.
TEST(TraceRuns, SameRunAndRowsAgreeWithTheReport) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.program + " " + fs::path(c.input).filename().string());
    Dir d;
    const Outcome plain = run(c.program, c.input, {"IN", "OUT"}, d.path + "/plain");
    const Outcome traced = run(c.program, c.input, c.args, d.path + "/traced");
    EXPECT_EQ(traced.report, plain.report);
    EXPECT_EQ(traced.run.out, plain.run.out);
    EXPECT_EQ(traced.run.err, plain.run.err);
    EXPECT_EQ(traced.run.code, plain.run.code);
    EXPECT_EQ(traced.has_resout, plain.has_resout);
    EXPECT_EQ(traced.resout, plain.resout);

    const Trace t = parse_trace(read_file(d.path + "/traced/t.csv"));
    ASSERT_GE(t.constants.size(), 3u);
    EXPECT_EQ(t.constants[0], "# nlbar trace = 1");
    EXPECT_EQ(t.constants[1], "# program = " + c.program);
    EXPECT_EQ(t.constants[2], "# input = in.dat");

    const ReportView v = read_report(d.path + "/plain/out.txt");
    // Every "ITERN. NO." line is one pass row, in order.
    const auto passes = t.of("pass");
    ASSERT_EQ(passes.size(), v.passes.size());
    for (std::size_t i = 0; i < passes.size(); ++i) {
      EXPECT_EQ(passes[i]->at("pass"), std::to_string(v.passes[i].first));
      expect_printed(num(*passes[i], "conv_factor"), v.passes[i].second, "conv_factor");
      EXPECT_EQ(num(*passes[i], "conv_factor"),
                num(*passes[i], "oob_norm") / num(*passes[i], "ref_norm"));
    }
    // Every increment the report finishes is one increment row.
    std::vector<const ReportIncrement*> done;
    for (const ReportIncrement& r : v.increments)
      if (!r.dt.empty()) done.push_back(&r);
    const auto incs = t.of("increment");
    ASSERT_EQ(incs.size(), done.size());
    for (std::size_t i = 0; i < incs.size(); ++i) {
      const Row& row = *incs[i];
      const ReportIncrement& r = *done[i];
      SCOPED_TRACE("increment " + row.at("inc"));
      for (std::size_t k = 0; k < r.dt.size(); ++k)
        expect_printed(num(row, "dt" + std::to_string(k + 1)), r.dt[k], "dt");
      for (std::size_t k = 0; k < r.reac.size(); ++k)
        expect_printed(num(row, "reac" + std::to_string(k + 1)), r.reac[k], "reac");
      if (r.axial) expect_printed(num(row, "axial_force"), *r.axial, "axial_force");
      if (r.load_factor) expect_printed(num(row, "load_factor"), *r.load_factor, "load_factor");
      if (r.load_step) expect_printed(num(row, "load_step"), *r.load_step, "load_step");
      if (r.arc_length) expect_printed(num(row, "arc_length"), *r.arc_length, "arc_length");
      if (r.stiff) expect_printed(num(row, "stiff_factor"), *r.stiff, "stiff_factor");
      if (r.neg) {
        EXPECT_EQ(row.at("neg_pivots"), *r.neg);
      }
    }
    // The end row is last, with the exit code and the message of the console; a run that
    // stops has its stop row before it.
    ASSERT_GE(t.rows.size(), 2u);
    const Row& last = t.rows.back();
    EXPECT_EQ(last.at("kind"), "end");
    EXPECT_EQ(last.at("status"), std::to_string(plain.run.code));
    EXPECT_EQ(last.at("message") + "\n", plain.run.out);
    const Row& before = t.rows[t.rows.size() - 2];
    if (plain.run.code == 1) {
      EXPECT_EQ(before.at("kind"), "stop");
      EXPECT_EQ(before.at("message") + "\n", plain.run.out);
    } else {
      EXPECT_EQ(before.at("kind"), "increment");
    }
  }
}

// Runs that stop inside a pass, after its "ITERN. NO." line: the pass still has its row, the
// test filled and the correction it did not make empty, and the stop and end rows follow.
//  - barnew, the bar of zero.dat lying flat (Z(2) = 0) with node 1 free in z: unstressed and
//    flat, nothing holds node 1 up, so the first correction's tangent is singular. Pass 0 tests
//    DT = 0, where the bar has no force: the out-of-balance force is the whole load of 10, and
//    the reference (the load's norm) is 10 too.
//  - bararc, sign_rule.dat with node 2's z-displacement prescribed (IBC -1): in increment 7
//    the arc-length constraint has no real root at the first correction.
//  - bararc, lsearch.dat without its spring: the load step of 100 passes the limit load and
//    the line search of the first correction finds no acceptable step.
TEST(TraceRuns, PassCutShortByAStopHasItsRow) {
  struct StopCase {
    std::string program, example;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string stop;
    std::string inc;
    std::string test;  // the cut pass's oob_norm and ref_norm, when known by hand
  };
  const StopCase cases[] = {
      {"barnew",
       "barnew/zero.dat",
       {{"0.0  25.0 ", "0.0  0.0  "}, {"1  1  1  0 ", "1  1  0  0 "}},
       "FACTOR 1",
       "1",
       "10 10"},
      {"bararc", "bararc/sign_rule.dat", {{"0  1  1  0  ", "0  1  1  -1 "}}, "ITER 30", "7", ""},
      {"bararc", "bararc/lsearch.dat", {{"\n30.0 ", "\n0.0  "}}, "LSLOOP 1002", "1", ""},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.program + " " + c.example + ", " + c.stop);
    Dir d;
    std::string input = read_file(source_path("examples/" + c.example));
    for (const auto& [from, to] : c.edits) {
      const auto at = input.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      input.replace(at, from.size(), to);
    }
    nlbar::test::write_file(d.path + "/in.dat", input);
    const nlbar::test::RunResult r =
        nlbar::test::run(exe(c.program), {"--trace", "t.csv", "in.dat", "out.txt"}, d.path);
    ASSERT_EQ(r.out, c.stop + "\n");
    ASSERT_EQ(r.code, 1);
    const Trace t = parse_trace(read_file(d.path + "/t.csv"));
    const ReportView v = read_report(d.path + "/out.txt");
    const auto passes = t.of("pass");
    ASSERT_EQ(passes.size(), v.passes.size());
    ASSERT_GE(t.rows.size(), 3u);
    const Row& cut = t.rows[t.rows.size() - 3];
    ASSERT_EQ(&cut, passes.back());
    EXPECT_EQ(cut.at("inc"), c.inc);
    EXPECT_EQ(cut.at("pass"), std::to_string(v.passes.back().first));
    expect_printed(num(cut, "conv_factor"), v.passes.back().second, "conv_factor");
    EXPECT_EQ(num(cut, "conv_factor"), num(cut, "oob_norm") / num(cut, "ref_norm"));
    if (!c.test.empty()) {
      EXPECT_EQ(cut.at("oob_norm") + " " + cut.at("ref_norm"), c.test);
    }
    // kind, inc, pass and the three cells of the test: nothing of a correction.
    EXPECT_EQ(cut.size(), 6u);
    EXPECT_EQ(t.rows[t.rows.size() - 2], (Row{{"kind", "stop"}, {"message", c.stop}}));
    EXPECT_EQ(t.rows.back(), (Row{{"kind", "end"}, {"status", "1"}, {"message", c.stop}}));
  }
}

// barnew far.dat: the vertical equilibrium of node 2 under the load -10 is the cubic
// Q(w) = 0.0016 w (w + 25)(w + 50) + 0.5 w = -10 (the shallow bar's axial force
// 4 w (w + 50) times its slope (25 + w) / 2500, plus the spring of 0.5). The converged w of the
// trace leaves exactly the out-of-balance force the trace gives (to rounding in the terms,
// about 1e-13); the report's five digits leave more than the tolerance BETOK x 10 = 1e-5.
TEST(TraceRuns, FullPrecisionOfTheShallowCubic) {
  Dir d;
  const Outcome o = run("barnew", source_path("examples/barnew/far.dat"),
                        {"IN", "OUT", "--trace", "t.csv"}, d.path);
  ASSERT_EQ(o.run.code, 0);
  const Trace t = parse_trace(read_file(d.path + "/t.csv"));
  const Row& inc = *t.of("increment").at(0);
  auto Q = [](long double w) { return 0.0016L * w * (w + 25) * (w + 50) + 0.5L * w; };
  const long double w = num(inc, "dt4");
  const double oob = num(*t.of("pass").back(), "oob_norm");
  EXPECT_NEAR(static_cast<double>(std::fabs(Q(w) + 10)), oob, 1e-12);
  EXPECT_LE(std::fabs(Q(w) + 10), 1e-5L);
  const long double printed =
      std::strtold(read_report(d.path + "/out.txt").increments.at(0).dt.at(3).c_str(), nullptr);
  EXPECT_GT(std::fabs(Q(printed) + 10), 1e-5L);
  // The axial force 4 w (w + 50), to a few units in the last place.
  EXPECT_NEAR(num(inc, "axial_force"), static_cast<double>(4 * w * (w + 50)), 1e-12 * 1700);
}

// snap_arc.dat: with Green's strain the bar's force at a drop d of node 2 is
// N = EA d (d - 10) / (2 L0^2) and the load P = EA d (d - 10)(d - 5) / (2 L0^3), EA = 2e6,
// L0^2 = 10025; every arc-length increment moves node 2 by exactly DLDES = 0.5. The trace holds
// these to rounding (the report prints 4 or 5 digits).
TEST(TraceRuns, FullPrecisionOfTheSnapThroughPath) {
  Dir d;
  const Outcome o = run("bararc", source_path("examples/bararc/snap_arc.dat"),
                        {"IN", "OUT", "--trace", "t.csv"}, d.path);
  ASSERT_EQ(o.run.code, 0);
  const Trace t = parse_trace(read_file(d.path + "/t.csv"));
  const long double EA = 2e6L, L0sq = 10025.0L, L0 = std::sqrt(L0sq);
  double previous = 0.0;
  const auto incs = t.of("increment");
  ASSERT_EQ(incs.size(), 26u);
  for (const Row* row : incs) {
    SCOPED_TRACE("increment " + row->at("inc"));
    const double d4 = num(*row, "dt4");
    const long double drop = -static_cast<long double>(d4);
    const long double N = EA * drop * (drop - 10) / (2 * L0sq);
    const long double P = N * (drop - 5) / L0;
    // The strain is summed from terms of the size EA (5 d + d^2 / 2) / L0^2.
    const double scale = static_cast<double>(EA * (5 * std::fabs(drop) + drop * drop) / L0sq);
    EXPECT_NEAR(num(*row, "axial_force"), static_cast<double>(N), 8e-16 * scale);
    // Converged: the load differs from P by the last out-of-balance force, ~1e-16 here.
    const double lambda = num(*row, "load_factor");
    EXPECT_NEAR(lambda, static_cast<double>(P), 1e-6 * std::fabs(lambda) + 1e-12 * scale);
    EXPECT_NEAR(std::fabs(d4 - previous), 0.5, 1e-14);
    EXPECT_EQ(row->at("arc_length"), "0.5");
    previous = d4;
  }
}

// Automatic increments under modified Newton-Raphson with acceleration and line searches, a
// pass limit of 4 and a switch to arc-length control at half the initial stiffness. The rows
// show each event where it happens: increment 1 fails (not converged in 4 passes, its step of
// 20 set back), increment 2 converges only in its last pass, increment 19 switches (a load
// step of exactly 1, the switch rule's), every load-controlled pass searches along its
// correction, accelerated passes carry A and B, arc-length passes their root, and past the
// limit point the sign rule turns the load increment negative.
TEST(TraceRuns, PathFollowingEventsAreInTheirColumns) {
  Dir d;
  fs::create_directories(d.path);
  nlbar::test::write_file(d.path + "/all.dat", R"(4  1  2.0E5  10.0  0.0  0.0
0.0  100.0
0.0  5.0
0.0  0.0  0.0  -1.0
1  1  1  0
0
20.0  40  0  1  0  1  0
1.0E-6  2  4  3
0.8  4.0  8.0  0.05
3  40.0  1.0  1
0.5
2.0  2.0
)");
  const Outcome o = run("bararc", d.path + "/all.dat", {"IN", "OUT", "--trace", "t.csv"}, d.path);
  ASSERT_EQ(o.run.code, 0) << o.run.err;
  const Trace t = parse_trace(read_file(d.path + "/t.csv"));
  const auto incs = t.of("increment");
  ASSERT_EQ(incs.size(), 40u);
  EXPECT_EQ(incs[0]->at("status"), "failed");
  EXPECT_EQ(incs[0]->at("load_step"), "20");
  EXPECT_EQ(incs[0]->at("passes"), "4");
  EXPECT_GT(num(*incs[0], "conv_factor"), 1e-6);
  EXPECT_EQ(incs[1]->at("status"), "last_pass");
  EXPECT_EQ(incs[1]->at("passes"), "4");
  // The failed step was set back: the next one starts from zero load again.
  EXPECT_LT(num(*incs[1], "load_factor"), 20.0);
  int switches = 0, negative = 0, accelerated = 0, searched = 0, arc = 0;
  for (const Row* r : incs) {
    if (r->at("switched") == "1") {
      ++switches;
      EXPECT_EQ(r->at("inc"), "19");
      EXPECT_EQ(r->at("load_step"), "1");
      EXPECT_LT(num(*r, "stiff_factor"), 0.5);
    }
    if (r->at("sign") == "-1") {
      ++negative;
      EXPECT_EQ(r->at("neg_pivots"), "1");
      EXPECT_LT(num(*r, "load_step"), 0.0);
    }
  }
  for (const Row* p : t.of("pass")) {
    const int inc = std::stoi(p->at("inc"));
    if (p->count("acc_a")) {
      ++accelerated;
      EXPECT_TRUE(p->count("acc_b"));
      EXPECT_LT(inc, 19);
    }
    if (p->at("ls_trials") != "0") {
      ++searched;
      EXPECT_EQ(split(p->at("ls_ratios"), ';').size(),
                static_cast<std::size_t>(std::stoi(p->at("ls_trials"))));
      EXPECT_TRUE(p->count("ls_step"));
    }
    if (p->count("arc_root")) {
      ++arc;
      EXPECT_GE(inc, 19);
    }
  }
  EXPECT_EQ(switches, 1);
  EXPECT_GT(negative, 0);
  EXPECT_GT(accelerated, 10);
  EXPECT_GT(searched, 10);
  EXPECT_GT(arc, 10);
}

// The line searches of lsearch.dat: in increment 2 the report's "L-S, EXTRA RES. CALCS = 1
// S-L = .2000" and ".2576" are the accepted steps of passes 0 and 1, after two trials each.
TEST(TraceRuns, LineSearchStepsAndRatios) {
  Dir d;
  const Outcome o = run("bararc", source_path("examples/bararc/lsearch.dat"),
                        {"IN", "OUT", "--trace", "t.csv"}, d.path);
  ASSERT_EQ(o.run.code, 0);
  const Trace t = parse_trace(read_file(d.path + "/t.csv"));
  std::vector<const Row*> two;
  for (const Row* p : t.of("pass"))
    if (p->at("inc") == "2") two.push_back(p);
  ASSERT_GE(two.size(), 2u);
  EXPECT_EQ(two[0]->at("ls_trials"), "2");
  expect_printed(num(*two[0], "ls_step"), ".2000", "ls_step");
  expect_printed(num(*two[1], "ls_step"), ".2576", "ls_step");
  // The first trial is the full step, where the ratio has changed sign (overshoot); the
  // accepted one lies within PERMLS = 0.8 of zero.
  const std::vector<std::string> r = split(two[0]->at("ls_ratios"), ';');
  ASSERT_EQ(r.size(), 2u);
  EXPECT_LT(std::strtod(r[0].c_str(), nullptr), 0.0);
  EXPECT_LT(std::fabs(std::strtod(r[1].c_str(), nullptr)), 0.8);
}

}  // namespace
