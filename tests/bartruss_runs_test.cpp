// bartruss runs as a user makes them, end to end: a restart chain against the run it
// interrupts, the refusals of bad input, foreign restart files and a fields file that would
// overwrite the input or the report, and a star dome through a bifurcation point (its pivot
// counts checked against the eigenvalues of a tangent from the bar formulas).
#include <gtest/gtest.h>
#include <unistd.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"
#include "tests/support/truss_check.h"
#include "tests/support/truss_closed_forms.h"
#include "tests/support/truss_runs.h"

namespace nlbar::test {
namespace {

// The rows of each state of a fields file without their increment number, by increment.
std::map<int, std::string> fields_states(const std::string& text) {
  std::map<int, std::string> states;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("inc,", 0) == 0) continue;
    const auto comma = line.find(',');
    states[std::stoi(line.substr(0, comma))] += line.substr(comma) + "\n";
  }
  return states;
}

// A state's rows with the cells of its reaction rows emptied: a state whose reactions are not
// known.
std::string reactions_unknown(const std::string& rows) {
  std::istringstream in(rows);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(",reac,", 0) == 0) line = line.substr(0, line.find(',', 6)) + ",,,,";
    out += line + "\n";
  }
  return out;
}

// The report from increment `from` on, each increment's number moved by `shift` (the
// increment line's I5 field written again).
std::string increments_from(const std::string& report, int from, int shift) {
  const std::string head = " INCREMENT NO. = ";
  char field[16];
  std::snprintf(field, sizeof field, "%5d", from);
  std::string out = report.substr(report.find(head + field));
  for (auto at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
    std::snprintf(field, sizeof field, "%5d", std::stoi(out.substr(at + head.size(), 5)) + shift);
    out.replace(at + head.size(), 5, field);
  }
  return out;
}

// 1. A run of N automatic arc-length increments, and the same analysis as a run of k increments
// followed by a continuation from its RESOUT (IRES = 1) of N - k increments with the controls
// the first run's report printed at its end. The restart record holds the whole state (the
// displacements, the bar forces, current lengths and areas, the load factor and the reference
// stiffness), and under arc-length control the predictor takes its load step afresh from the
// tangent, the arc length and the parity of the pivots: of what one increment leaves the next,
// only DLDES and its bounds are not in the record. These examples hold DLDES at DLMX, which the
// report's four digits give exactly, so the continuation does the uninterrupted run's
// arithmetic: the same states bit for bit, the same report lines and the same RESOUT. (A DLDES
// below DLMX would come back rounded to four significant digits: the continuation would then
// follow the same path with arc lengths that differ in the fifth digit, at other points of it,
// and agree with the uninterrupted run only to about 1e-4.) Each chain breaks off
// where the next increment's tangent has a negative pivot, so that the continuation's first
// predictor takes the sign of its load step from the restored state.
TEST(BartrussRestart, ChainEqualsTheUninterruptedRun) {
  struct Case {
    const char* example;
    const char* controls;  // record 10 as the example has it
    const char* arc;       // record 15 as the example has it
    int N, k;
  };
  const Case cases[] = {
      {"star_dome.dat", "1.0  16  0  1  1  0  0", "0.5  0.5  0.02", 16, 5},
      // Broken off just before the increment whose tangent has two negative pivots where the
      // last had none: the continuation notes the probable bifurcation point as the whole run.
      {"star_dome.dat", "1.0  16  0  1  1  0  0", "0.5  0.5  0.02", 26, 22},
      {"two_bar.dat", "1.0  24  0  1  1  0  0", "1.0  1.0  0.05", 24, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const TempDir dir("bartruss_chain");
    auto input = [&](const std::string& FACI, int NINC, int IRES, const std::string& arc) {
      const std::string ten =
          FACI + " " + std::to_string(NINC) + " 0 1 1 0 " + std::to_string(IRES);
      return example_with(c.example, {{c.controls, ten}, {c.arc, arc}});
    };
    auto files = [](const std::string& name, const std::string& resin) {
      return RunFiles{name + ".dat",
                      name + ".txt",
                      "",
                      name + ".csv",
                      {"--resin", resin, "--resout", name + ".res"}};
    };
    const Outcome whole =
        run_in(dir.path(), "bartruss", input("1.0", c.N, 0, c.arc), files("whole", "none.res"));
    const Outcome first =
        run_in(dir.path(), "bartruss", input("1.0", c.k, 0, c.arc), files("first", "none.res"));
    ASSERT_EQ(whole.result.code, 0) << whole.result.err;
    ASSERT_EQ(first.result.code, 0) << first.result.err;

    // The controls the next increment would have used, as the first run's report prints them.
    const std::string end = first.report.substr(first.report.find(" AT END OF RUN "));
    const std::string arc = value_after(end, "DLDES") + " " + value_after(end, "DLDMX") + " " +
                            value_after(end, "DLDMN");
    ASSERT_EQ(value_after(end, "DLDES"), value_after(end, "DLDMX")) << end;
    const Outcome next =
        run_in(dir.path(), "bartruss", input(value_after(end, "FACI"), c.N - c.k, 1, arc),
               files("next", "first.res"));
    ASSERT_EQ(next.result.code, 0) << next.result.err;
    EXPECT_EQ(next.result.out, "BARTRUSS\n");

    const auto w = fields_states(whole.fields), f = fields_states(first.fields),
               n = fields_states(next.fields);
    ASSERT_EQ(w.size(), static_cast<std::size_t>(c.N + 1));
    ASSERT_EQ(f.size(), static_cast<std::size_t>(c.k + 1));
    ASSERT_EQ(n.size(), static_cast<std::size_t>(c.N - c.k + 1));
    for (const auto& [inc, rows] : f) EXPECT_EQ(rows, w.at(inc)) << "first run, increment " << inc;
    // State 0 of the continuation is the state RESIN gave it, whose reactions the record does
    // not hold (the first run's file has them at that increment).
    for (const auto& [inc, rows] : n)
      EXPECT_EQ(rows, inc == 0 ? reactions_unknown(w.at(c.k)) : w.at(c.k + inc))
          << "continuation, increment " << inc;
    EXPECT_EQ(increments_from(next.report, 1, c.k), increments_from(whole.report, c.k + 1, 0));
    EXPECT_EQ(read_file(dir.path() + "/next.res"), read_file(dir.path() + "/whole.res"));
  }
}

// Replaces line `n` (from 1) of `text` by `by` (which may hold several lines).
std::string with_line(const std::string& text, int n, const std::string& by) {
  std::size_t from = 0;
  for (int k = 1; k < n; ++k) from = text.find('\n', from) + 1;
  return text.substr(0, from) + by + text.substr(text.find('\n', from));
}

// 2. Refusals through the executable: exit code 2, nothing on standard output, one line on
// standard error naming the file, the line, the quantity and its value, no increment in the
// report, and an earlier fields file and RESOUT as they were. The reader's refusals first (its
// message texts), then restart files that are not this structure's state: a one-bar RESOUT given to
// bartruss, a truss's given to bararc, and a two-bar truss's given to the pyramid.
TEST(BartrussRefusals, EndToEnd) {
  const TempDir dir("bartruss_refusals");
  const std::string two_bar = read_file(source_path("examples/bartruss/two_bar.dat"));
  const std::string bar_restart = read_file(source_path("examples/bararc/restart_2.dat"));
  // The restart files the refused runs are given, written by runs of the two programs.
  const RunFiles bar_files{
      "bar.dat", "bar.txt", "", "", {"--resin", "none", "--resout", "bar.res"}};
  ASSERT_EQ(run_in(dir.path(), "bararc", read_file(source_path("examples/bararc/restart_1.dat")),
                   bar_files)
                .result.code,
            0);
  const RunFiles truss_files{
      "truss.dat", "truss.txt", "", "", {"--resin", "none", "--resout", "truss.res"}};
  ASSERT_EQ(run_in(dir.path(), "bartruss",
                   example_with("two_bar.dat", {{"1.0  24  0", "1.0  2  0"}}), truss_files)
                .result.code,
            0);
  const std::string restart = "1.0  2  0  1  1  0  1";
  struct Case {
    const char* what;
    const char* program;
    std::string input;
    std::string resin;
    std::string err;
  };
  const Case cases[] = {
      {"node out of range", "bartruss", with_line(two_bar, 6, "2  4  2.0E5  1.0  0.0  0.0"), "",
       "bartruss: in.dat, line 6: J = 4: outside 1 to NN = 3"},
      {"duplicate bar", "bartruss", with_line(two_bar, 6, "2  1  2.0E5  1.0  0.0  0.0"), "",
       "bartruss: in.dat, line 6: J = 1: nodes 2 and 1 are joined by bar 1 already"},
      {"zero-length bar", "bartruss", with_line(two_bar, 4, "0.0  10.0"), "",
       "bartruss: in.dat, line 6: ALEN = 0: nodes 2 and 3 coincide"},
      {"node joined by no bar", "bartruss",
       with_line(with_line(two_bar, 1, "4  2  2  1"), 4, "50.0  0.0\n20.0  20.0"), "",
       "bartruss: in.dat, line 5: node 4 is joined by no bar and is free in x: it has no "
       "stiffness there"},
      {"NDIM 4", "bartruss", with_line(two_bar, 1, "3  2  4  1"), "",
       "bartruss: in.dat, line 1: NDIM = 4: not 2 or 3"},
      {"one-bar RESIN to bartruss", "bartruss",
       example_with("two_bar.dat", {{"1.0  24  0  1  1  0  0", restart}}), "bar.res",
       "bartruss: bar.res: the file is a one-bar (bararc) restart file, not a truss's "
       "(bartruss) one"},
      {"truss RESIN to bararc", "bararc", bar_restart, "truss.res",
       "bararc: truss.res: the file is a truss's (bartruss) restart file, not a one-bar "
       "(bararc) one"},
      {"another structure's RESIN", "bartruss",
       example_with("pyramid.dat", {{"1.0  24  0  1  1  0  0", restart}}), "truss.res",
       "bartruss: truss.res: the restart file is of a structure with NN = 3, NB = 2, NDIM = 2, "
       "not of this input's with NN = 7, NB = 6, NDIM = 3"},
  };
  const std::string earlier = "an earlier RESOUT", fields = "an earlier fields file\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir.path() + "/out.res", earlier);
    write_file(dir.path() + "/f.csv", fields);
    RunFiles files;
    files.fields = "";  // named below, so that the earlier file is not removed first
    files.extra = {"--resout", "out.res"};
    if (std::string(c.program) == "bartruss")
      files.extra.insert(files.extra.end(), {"--fields", "f.csv"});
    if (!c.resin.empty()) files.extra.insert(files.extra.end(), {"--resin", c.resin});
    const Outcome r = run_in(dir.path(), c.program, c.input, files);
    EXPECT_EQ(r.result.code, 2);
    EXPECT_EQ(r.result.out, "");
    EXPECT_EQ(r.result.err, c.err + "\n");
    EXPECT_EQ(r.report.find("INCREMENT NO."), std::string::npos);
    EXPECT_EQ(read_file(dir.path() + "/f.csv"), fields);
    EXPECT_EQ(read_file(dir.path() + "/out.res"), earlier);
  }
}

// --fields naming the input or the report, by its name, by another path or through a link,
// is refused before anything is written: both files keep their bytes.
TEST(BartrussRefusals, FieldsFileThatIsTheInputOrTheReport) {
  const TempDir dir("bartruss_fields_refusal");
  const std::string input = read_file(source_path("examples/bartruss/two_bar.dat"));
  const std::string report = "an earlier report\r\n";
  ASSERT_EQ(::symlink("r.txt", (dir.path() + "/soft").c_str()), 0);
  const struct {
    const char* fields;
    const char* err;
  } cases[] = {
      {"in.dat",
       "bartruss: in.dat: the input file is in.dat, the file given by --fields; refusing to use "
       "it as the input"},
      {"r.txt",
       "bartruss: r.txt: the report file is r.txt, the file given by --fields; refusing to "
       "overwrite it"},
      {"./r.txt",
       "bartruss: r.txt: the report file is ./r.txt, the file given by --fields; refusing to "
       "overwrite it"},
      {"soft",
       "bartruss: r.txt: the report file is soft, the file given by --fields; refusing to "
       "overwrite it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    write_file(dir.path() + "/in.dat", input);
    write_file(dir.path() + "/r.txt", report);
    const RunResult r = run(exe("bartruss"), {"--fields", c.fields, "in.dat", "r.txt"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.err) + "\n");
    EXPECT_EQ(read_file(dir.path() + "/in.dat"), input);
    EXPECT_EQ(read_file(dir.path() + "/r.txt"), report);
  }
}

// The inertia of the tangent at displacements u over the free directions: the central
// differences of the internal forces from the bar formulas, symmetrised, and their eigenvalues.
// By Sylvester's law of inertia a factorisation of the same matrix has as many negative pivots
// as it has negative eigenvalues.
struct Inertia {
  int negative = 0;
  double smallest = 0.0;  // the eigenvalues' smallest and largest magnitude
  double largest = 0.0;
};

Inertia inertia(const truss::TrussData& t, const NodeVectors& u) {
  std::vector<std::pair<int, int>> free;  // node (from 0), axis
  for (int n = 1; n <= t.NN; ++n)
    for (int slot = 0; slot < t.NDIM; ++slot)
      if (t.IBC[t.dof(n, slot)] == 0) free.push_back({n - 1, axis_of(t, slot)});
  const auto nf = static_cast<Eigen::Index>(free.size());
  Eigen::MatrixXd K(nf, nf);
  const double h = 1e-6;  // displacements of order 1 to 10, bars of length 25 to 30
  for (Eigen::Index J = 0; J < nf; ++J) {
    NodeVectors up = u, um = u;
    up[free[J].first][free[J].second] += h;
    um[free[J].first][free[J].second] -= h;
    const NodeVectors Fp = internal_forces(t, up), Fm = internal_forces(t, um);
    for (Eigen::Index I = 0; I < nf; ++I)
      K(I, J) = (Fp[free[I].first][free[I].second] - Fm[free[I].first][free[I].second]) / (2 * h);
  }
  const Eigen::VectorXd eig =
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(0.5 * (K + K.transpose())).eigenvalues();
  return {static_cast<int>((eig.array() < 0.0).count()), eig.cwiseAbs().minCoeff(),
          eig.cwiseAbs().maxCoeff()};
}

// 3. The star dome's symmetric path beyond the snap of its crown: past a crown drop of about 9
// the tangent has two negative eigenvalues at once (a pair of unsymmetric modes of the
// six-fold symmetric dome), and a little further on a third. The counts come from the
// eigenvalues of the tangent at each converged state (the state the next increment's tangent
// is formed at); the program's pivots must match them, the report must note the jump of two
// as a probable bifurcation point (and the trace set its flag) on that increment only, the run
// must go on, and the load increment must change its sign exactly when the count is odd. (The
// third negative eigenvalue comes while the load still rises: the sign rule takes it for a limit
// point, and increment 27 steps back over increment 26, whose start has two again.)
TEST(BartrussBifurcation, StarDomeNotesTwoNegativePivotsAtOnce) {
  const int NINC = 28;
  const std::string input =
      example_with("star_dome.dat", {{"1.0  16  0  1  1  0  0", "1.0  28  0  1  1  0  0"}});
  const Outcome r = run_alone("bartruss", input);
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  EXPECT_EQ(r.result.out, "BARTRUSS\n");
  EXPECT_EQ(r.report.find("STOP BECAUSE"), std::string::npos);
  const FieldsRun f = fields_of(input, r);
  ASSERT_EQ(f.states.size(), static_cast<std::size_t>(NINC + 1)) << "an increment failed";

  std::vector<int> expected;  // the count at the start of each increment, from the eigenvalues
  for (int inc = 1; inc <= NINC; ++inc) {
    const Inertia in = inertia(f.t, f.states[inc - 1].u);
    // No eigenvalue so near zero that the differences could give it the wrong sign.
    ASSERT_GT(in.smallest, 1e-6 * in.largest) << "increment " << inc;
    expected.push_back(in.negative);
  }
  std::vector<int> jumps;
  std::vector<std::size_t> rows;
  for (std::size_t k = 0; k < r.trace.rows.size(); ++k)
    if (r.trace.at(k, "kind") == "increment") rows.push_back(k);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(NINC));
  for (int inc = 1; inc <= NINC; ++inc) {
    SCOPED_TRACE("increment " + std::to_string(inc));
    const int nneg = expected[inc - 1];
    const bool jump = inc > 1 && std::abs(nneg - expected[inc - 2]) > 1;
    if (jump) jumps.push_back(inc);
    const bool odd = nneg % 2 != 0;
    const std::size_t row = rows[inc - 1];
    EXPECT_EQ(r.trace.at(row, "inc"), std::to_string(inc));
    EXPECT_EQ(r.trace.at(row, "neg_pivots"), std::to_string(nneg));
    EXPECT_EQ(r.trace.at(row, "bifurcation"), jump ? "1" : "0");
    EXPECT_EQ(r.trace.at(row, "sign"), odd ? "-1" : "1");
    EXPECT_EQ(r.trace.at(row, "status"), "converged");
    const std::string block = increment_block(r.report, inc);
    char pivots[40], note[100];
    std::snprintf(pivots, sizeof pivots, "NO. OF NEG. PIVS. = %5d\r\n", nneg);
    EXPECT_NE(block.find(pivots), std::string::npos) << block;
    EXPECT_EQ(block.find("SWITCHING SIGN OF LOAD INCREMENT") != std::string::npos, odd) << block;
    if (inc > 1) {
      std::snprintf(note, sizeof note,
                    "\r\n\r\n PROBABLE BIFURCATION POINT PASSED: NO. OF NEG. PIVS. FROM %5d TO "
                    "%5d\r\n",
                    expected[inc - 2], nneg);
      EXPECT_EQ(block.find(note) != std::string::npos, jump) << block;
    }
  }
  // The fixture shows what it is for: one jump, from none to two, at a crown drop near 9, and
  // an odd count (three) beyond it.
  std::size_t notes = 0;
  for (auto at = r.report.find("PROBABLE"); at != std::string::npos;
       at = r.report.find("PROBABLE", at + 1))
    ++notes;
  EXPECT_EQ(notes, jumps.size());
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(expected[jumps[0] - 2], 0);
  EXPECT_EQ(expected[jumps[0] - 1], 2);
  EXPECT_NEAR(-f.states[jumps[0] - 1].u[0][2], 9.0, 0.5);
  EXPECT_NE(std::find(expected.begin(), expected.end(), 3), expected.end());
}

}  // namespace
}  // namespace nlbar::test
