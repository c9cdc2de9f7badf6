// bartruss's costs against their floors, in one run (see bench/README.md, "bartruss").
//
// pass_dofs<N>: one full Newton-Raphson pass of the truss's linear system on a lattice dome of
// N free dofs (bench/dome.h): every bar brought to the state and its forces and tangent
// assembled, the out-of-balance forces, the constraints, the factorisation and the solution,
// against the floor of the same library's numeric factorisation and solve of the same free
// block alone (its ordering and symbolic analysis made once, as the truss makes them).
// dome_R<R>: a bartruss run as a child process on the dome generator's input of R rings,
// a few arc-length increments of full Newton-Raphson: the time per increment and per pass, the
// peak resident size against the memory of the factor L and of the assembled matrix.
// onebar_iwrit<I>_ninc<N>: the one-bar truss (the snap-through bar of examples/bararc written
// as a truss input) against bararc on the same bar, both as child processes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/child.h"
#include "bench/dome.h"
#include "bench/free_block.h"
#include "bench/ratio.h"
#include "common/report/report.h"
#include "common/structure/structure.h"
#include "tests/support/bar_to_truss.h"
#include "truss/input.h"
#include "truss/system.h"

namespace nlbar::bench {
namespace {

namespace fs = std::filesystem;
using truss::TrussData;
using truss::TrussSystem;

// Free dofs of a dome of R rings: 3 (3 R (R - 1) + 1).
int free_dofs(int R) {
  return 3 * (3 * R * (R - 1) + 1);
}

// A dome's system after one evaluation at the unloaded state, with the free block of its
// constrained tangent (the matrix both sides factorise).
struct Dome {
  explicit Dome(TrussData data)
      : d(std::move(data)), IW(out), sys(d, {0, IW}, truss::Solver::sparse) {
    DT.assign(static_cast<std::size_t>(d.NV()), 0.0);
    sys.evaluate(AN, DT, kForcesAndStiffness, FI);
    std::vector<double> R0 = d.QFI;
    sys.constrain(R0);
    block = free_block(d, sys);
  }
  TrussData d;
  std::ostringstream out;
  Report IW;
  TrussSystem sys;
  std::vector<double> AN, FI, DT;
  FreeBlock block;
};

void pass_nlbar(benchmark::State& st, int R) {
  Dome m(lattice_dome(R));
  std::vector<double> RHS, REAC, R0;
  for (auto _ : st) {
    m.sys.evaluate(m.AN, m.DT, kForcesAndStiffness, m.FI);
    m.sys.out_of_balance(m.d.QFI, m.FI, m.DT, RHS, REAC);
    R0 = m.d.QFI;
    m.sys.constrain(R0);
    benchmark::DoNotOptimize(m.sys.factor());
    m.sys.solve(R0);
    benchmark::DoNotOptimize(R0.data());
  }
  st.counters["free_dofs"] = free_dofs(R);
}

void pass_baseline(benchmark::State& st, int R) {
  const Dome m(lattice_dome(R));
  truss::SparseLdlt ldlt(m.block.pattern);
  std::vector<double> rhs(static_cast<std::size_t>(free_dofs(R)), 1.0), x;
  for (auto _ : st) {
    benchmark::DoNotOptimize(ldlt.factor(m.block.values).variable);
    x = rhs;
    ldlt.solve(x.data());
    benchmark::DoNotOptimize(x.data());
  }
  st.counters["free_dofs"] = free_dofs(R);
}

// The memory of the factor and of the assembled matrix in MiB: values (8 bytes) and row
// numbers (4) of each entry, the columns' starts, and D.
struct Sizes {
  double factor_MiB, matrix_MiB;
};
Sizes sizes_of(const std::string& input) {
  std::ifstream in(input);
  Reader IR(in, input);
  std::ostringstream echo;
  Report IW(echo);
  const Dome m(truss::read_truss(IR, IW));
  truss::SparseLdlt ldlt(m.block.pattern);
  ldlt.factor(m.block.values);
  const auto n = static_cast<double>(m.block.pattern.n);
  const auto nnz = static_cast<double>(ldlt.factor_entries());
  const truss::SparsePattern all = truss::tangent_pattern(m.d).all;
  const double a = 12.0 * static_cast<double>(all.row.size()) + 4.0 * all.start.size();
  return {(12.0 * nnz + 12.0 * n + 4.0) / 1048576.0, a / 1048576.0};
}

int count_lines(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) ++n;
  return n;
}

constexpr int kDomeIncrements = 4;

// The dome generator's input of R rings: span 2 R, rise 0.4 R (the bench dome's shape), a
// crown load and small arc lengths, so that every increment converges in a few passes.
std::string dome_input(int R) {
  const std::string name = "dome_R" + std::to_string(R) + ".dat";
  if (fs::exists(name)) return name;
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 " << NLBAR_DOME_PY << " --rings " << R << " --span " << 2 * R
      << " --rise " << 0.4 * R << " --NINC " << kDomeIncrements << " --DLDES 0.01 > " << name;
  return std::system(cmd.str().c_str()) == 0 ? name : std::string();
}

void dome_run(benchmark::State& st, int R) {
  work_dir();
  const std::string in = dome_input(R), report = "dome_R" + std::to_string(R) + ".txt";
  if (in.empty()) {
    st.SkipWithError("the dome generator failed (python3 examples/bartruss/dome.py)");
    return;
  }
  long peak = 0;
  for (auto _ : st) {
    std::error_code ec;
    fs::remove(report, ec);
    const ChildRun r = run_launched(".", report + ".launch", {NLBAR_BARTRUSS_EXE, in, report});
    if (!r.ok) {
      st.SkipWithError("the bartruss run on the dome failed");
      return;
    }
    st.SetIterationTime(r.seconds);
    st.counters["per_inc_ms"] = 1e3 * r.seconds / kDomeIncrements;
    const int passes = count_lines(report, "ITERN. NO.");
    st.counters["passes"] = passes;
    st.counters["per_pass_ms"] = 1e3 * r.seconds / passes;
    if (r.peak_rss_kib > peak) peak = r.peak_rss_kib;
  }
  const Sizes s = sizes_of(in);
  st.counters[kPeakRss] = static_cast<double>(peak);
  st.counters["free_dofs"] = free_dofs(R);
  st.counters["L_MiB"] = s.factor_MiB;
  st.counters["A_MiB"] = s.matrix_MiB;
  st.counters["rss_over_LA"] = static_cast<double>(peak) / 1024.0 / (s.factor_MiB + s.matrix_MiB);
}

// The snap-through bar of examples/bararc with NINC automatic arc-length increments of length
// 10/NINC (exact decimal texts) and the given IWRIT: the bar program's input, or the truss's.
std::string snap_input(int ninc, int iwrit, bool as_truss) {
  std::ifstream in(NLBAR_SNAP_ARC);
  std::stringstream text;
  text << in.rdbuf();
  const std::string step = ninc == 100000 ? "1.0E-4" : "1.0E-2";
  const std::string min = ninc == 100000 ? "1.0E-5" : "1.0E-3";
  std::string s = replaced(text.str(), "1.0  26  0  1",
                           "1.0  " + std::to_string(ninc) + "  " + std::to_string(iwrit) + "  1");
  s = replaced(s, "0.5  0.5  0.05 ", step + "  " + step + "  " + min + " ");
  return as_truss ? test::bar_to_truss(s, "snap_arc.dat") : s;
}

void onebar(benchmark::State& st, int ninc, int iwrit, bool truss) {
  work_dir();
  const std::string tag = std::to_string(iwrit) + "_" + std::to_string(ninc);
  const std::string in = (truss ? "truss_" : "bar_") + tag + ".dat";
  const std::string report = (truss ? "truss_" : "bar_") + tag + ".txt";
  if (!fs::exists(in)) std::ofstream(in, std::ios::binary) << snap_input(ninc, iwrit, truss);
  long peak = 0;
  for (auto _ : st) {
    std::error_code ec;
    fs::remove(report, ec);
    fs::remove("RESOUT", ec);
    const ChildRun r = run_launched(".", report + ".launch",
                                    {truss ? NLBAR_BARTRUSS_EXE : NLBAR_BARARC_EXE, in, report});
    if (!r.ok) {
      st.SkipWithError("the run of the snap-through bar failed");
      return;
    }
    st.SetIterationTime(r.seconds);
    if (r.peak_rss_kib > peak) peak = r.peak_rss_kib;
  }
  std::error_code ec;
  st.counters["report_MB"] = static_cast<double>(fs::file_size(report, ec)) / 1e6;
  st.counters[kPeakRss] = static_cast<double>(peak);
}

void add(const std::string& name, int reps, std::function<void(benchmark::State&)> f, bool manual) {
  auto* b = repeated(benchmark::RegisterBenchmark(name.c_str(), std::move(f)), reps);
  b->Unit(benchmark::kMillisecond);
  if (manual)
    b->UseManualTime()->Iterations(1);
  else
    b->UseRealTime();
}

const bool kRegistered = [] {
  for (int R : {4, 8, 12, 25, 35, 50, 110}) {
    const std::string name = "pass_dofs" + std::to_string(free_dofs(R));
    const int reps = R >= 50 ? 3 : 5;
    add(
        name + "/nlbar", reps, [R](benchmark::State& s) { pass_nlbar(s, R); }, false);
    add(
        name + "/baseline", reps, [R](benchmark::State& s) { pass_baseline(s, R); }, false);
    if (free_dofs(R) >= 10000) set_target(name, 1.3);
  }
  for (int R : {4, 8, 12, 25, 35, 50, 110})
    add(
        "dome_R" + std::to_string(R) + "/nlbar", R >= 50 ? 1 : 3,
        [R](benchmark::State& s) { dome_run(s, R); }, true);
  for (int iwrit : {0, 1})
    for (int ninc : {1000, 100000}) {
      const std::string name =
          "onebar_iwrit" + std::to_string(iwrit) + "_ninc" + std::to_string(ninc);
      const int reps = ninc >= 100000 ? 7 : 5;
      add(
          name + "/nlbar", reps, [=](benchmark::State& s) { onebar(s, ninc, iwrit, true); }, true);
      add(
          name + "/baseline", reps, [=](benchmark::State& s) { onebar(s, ninc, iwrit, false); },
          true);
      if (ninc >= 100000) set_target(name, 1.5);
    }
  return true;
}();

}  // namespace
}  // namespace nlbar::bench
