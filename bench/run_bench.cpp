// Whole program runs against the floor of putting the same report bytes on the disk.
//
// Each case runs a program as a user does, as a child process with an input and a report file
// name, and times the wall time from the start of the process to its end. The floor is a child
// process too (nlbar_bench_copy, see copy.cpp) that copies the report that run produced to a
// new file in blocks of 1 MiB: it pays for the process, the page cache and the file system
// exactly as the program does, and for nothing else. Both are started by the same small
// launcher and timed the same way, in the same benchmark run. They write to a directory of
// fresh files under $NLBAR_BENCH_DIR (default $TMPDIR, else /tmp), each output file removed
// before it is written again, so neither side pays for truncating the other's file.
//
// barinc and baritr: a shallow inclined bar on a weak spring, whose path has a limit point
// near load factor 15.9; NINC increments of 10/NINC end at load factor 10, well before it. The
// tangent predictor is so close that nearly every increment of baritr converges in the first
// full Newton-Raphson pass.
// bararc: a shallow bar without springs under arc-length control with automatic increments of
// length 10/NINC: NINC increments carry node 2 through the snap from 5 above node 1 towards 5
// below it, over the first limit point (load factor near 47.9); beyond it the tangent has one
// negative pivot and the sign rule turns the load increments round.
// barnew solves one load level: it has no increments and only its tiny run is measured
// (start.cpp).
//
// The child's peak resident size (its ru_maxrss, read by the launcher) is reported for every
// NINC, to show that a run's memory does not grow with its number of increments.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child.h"
#include "bench/ratio.h"

namespace {

namespace fs = std::filesystem;
using nlbar::bench::ChildRun;
using nlbar::bench::make_scratch_dir;
using nlbar::bench::replaced;
using nlbar::bench::run_launched;
using nlbar::bench::work_dir;

const char* const kBarincInput =
    R"(4  5.0E7  2500.0  0.0       NV EA AL ANIT - shallow inclined bar, axial rigidity 5.0E7
0.0  25.0                   Z(1) Z(2) - slope 1/100
0.0  0.0  0.0  -1.0         QFI - unit downward load at node 2
1  1  1  0                  IBC - node 1 pinned, node 2 held in x
1                           NSPR
4                           IVSPR
0.5                         SPRK - weak spring: limit point near load factor 15.9
@STEP@  @NINC@  @IWRIT@       DLAM NINC IWRIT
)";

const char* const kBaritrInput =
    R"(4  1  5.0E7  1.0  0.3  0.0   NV ITYPE E ARA POISS ANIT - shallow inclined bar, Green's strain
0.0  2500.0                  X(1) X(2)
0.0  25.0                    Z(1) Z(2) - slope 1/100
0.0  0.0  0.0  -1.0          QFI - unit downward load at node 2
1  1  1  0                   IBC - node 1 pinned, node 2 held in x
1                            NSPR
4                            IVSPR
0.5                          SPRK - weak spring: limit point near load factor 15.9
@STEP@  @NINC@  @IWRIT@      DLAM NINC IWRIT
1.0E-6  1                    BETOK ITERTY - full Newton-Raphson
)";

const char* const kBararcInput =
    R"(4  1  2.0E5  10.0  0.0  0.0   NV ITYPE E ARA POISS ANIT - shallow inclined bar, Green's strain
0.0  100.0                    X(1) X(2)
0.0  5.0                      Z(1) Z(2) - node 2 sits 5 above node 1
0.0  0.0  0.0  -1.0           QFI - unit downward load at node 2
1  1  1  0                    IBC - node 1 pinned, node 2 held in x
0                             NSPR
1.0  @NINC@  @IWRIT@  1  1  0  0   FACI NINC IWRIT IAUTO IARC IACC IRES
1.0E-6  1  10  0              BETOK ITERTY ITEMX ILSMX - full Newton-Raphson
4  50.0  0.01  0              ITDES FACMX FACMN ISWCH - arc-length from the start
@STEP@  @STEP@  @MIN@        DLDES DLMX DLMN
)";

// Runs `exe input report` through the launcher, which times it and reads its peak resident
// size (see launch.cpp).
ChildRun run_child(const std::string& exe, const std::string& input, const std::string& report) {
  return run_launched(".", report + ".launch", {exe, input, report});
}

struct Case {
  std::string exe, input, report;
};

// Makes the report the floor copies: one run of the program, kept as `<report>.source` while
// the case's floor runs (the last case's source is removed when the next case needs its own).
bool make_source(const Case& c, std::string& current) {
  const std::string source = c.report + ".source";
  if (current == source) return true;
  std::error_code ec;
  if (!current.empty()) fs::remove(current, ec);
  current.clear();
  fs::remove(c.report, ec);
  if (!run_child(c.exe, c.input, c.report).ok) return false;
  fs::rename(c.report, source, ec);
  if (ec) return false;
  current = source;
  return true;
}

void BM_run_nlbar(benchmark::State& state, const Case& c) {
  work_dir();
  long peak = 0;
  double bytes = 0.0;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(c.report, ec);
    const ChildRun r = run_child(c.exe, c.input, c.report);
    if (!r.ok) {
      state.SkipWithError(("the run of " + c.exe + " on " + c.input + " failed").c_str());
      break;
    }
    state.SetIterationTime(r.seconds);
    if (r.peak_rss_kib > peak) peak = r.peak_rss_kib;
    bytes = static_cast<double>(fs::file_size(c.report, ec));
  }
  std::error_code ec;
  fs::remove(c.report, ec);
  fs::remove(c.report + ".launch", ec);
  state.counters[nlbar::bench::kPeakRss] = static_cast<double>(peak);
  state.counters["report_MB"] = bytes / 1e6;
}

void BM_run_baseline(benchmark::State& state, const Case& c) {
  work_dir();
  static std::string source;
  if (!make_source(c, source)) {
    state.SkipWithError(("the run of " + c.exe + " on " + c.input + " failed").c_str());
    return;
  }
  const std::string out_name = c.report + ".copy";
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(out_name, ec);
    const ChildRun r = run_child(NLBAR_BENCH_COPY_EXE, source, out_name);
    if (!r.ok) {
      state.SkipWithError("the copy of the report failed");
      break;
    }
    state.SetIterationTime(r.seconds);
  }
  std::error_code ec;
  state.counters["report_MB"] = static_cast<double>(fs::file_size(source, ec)) / 1e6;
  fs::remove(out_name, ec);
  fs::remove(out_name + ".launch", ec);
}

void add_program(const std::string& prog, const std::string& exe, const char* input_template) {
  for (const int iwrit : {1, 0}) {
    for (const int ninc : {1000000, 100000, 1000}) {
      const std::string name =
          "run_" + prog + "_iwrit" + std::to_string(iwrit) + "_ninc" + std::to_string(ninc);
      Case c{exe, name + ".dat", name + ".txt"};
      // The same path for every NINC: steps of 10/NINC (exact decimal texts).
      const std::string step = ninc == 1000000 ? "1.0E-5" : ninc == 100000 ? "1.0E-4" : "1.0E-2";
      const std::string min = ninc == 1000000 ? "1.0E-6" : ninc == 100000 ? "1.0E-5" : "1.0E-3";
      std::string text = replaced(input_template, "@NINC@", std::to_string(ninc));
      text = replaced(replaced(text, "@IWRIT@", std::to_string(iwrit)), "@STEP@", step);
      text = replaced(text, "@MIN@", min);
      // Inputs are written when the case first runs, in the work directory.
      const auto write_input = [c, text] {
        work_dir();
        if (!fs::exists(c.input)) std::ofstream(c.input, std::ios::binary) << text;
      };
      const int iterations = ninc >= 100000 ? 1 : 20;
      const int reps = ninc >= 1000000 ? 3 : ninc >= 100000 ? 5 : 3;
      nlbar::bench::repeated(benchmark::RegisterBenchmark((name + "/nlbar").c_str(),
                                                          [c, write_input](benchmark::State& s) {
                                                            write_input();
                                                            BM_run_nlbar(s, c);
                                                          }),
                             reps)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations);
      nlbar::bench::repeated(benchmark::RegisterBenchmark((name + "/baseline").c_str(),
                                                          [c, write_input](benchmark::State& s) {
                                                            write_input();
                                                            BM_run_baseline(s, c);
                                                          }),
                             reps)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations);
      if (ninc == 1000000 && iwrit == 1) nlbar::bench::set_target(name, 2.0);
    }
  }
}

const bool kRegistered = [] {
#ifdef NLBAR_BARINC_EXE
  add_program("barinc", NLBAR_BARINC_EXE, kBarincInput);
#endif
#ifdef NLBAR_BARITR_EXE
  add_program("baritr", NLBAR_BARITR_EXE, kBaritrInput);
#endif
#ifdef NLBAR_BARARC_EXE
  add_program("bararc", NLBAR_BARARC_EXE, kBararcInput);
#endif
  return true;
}();

}  // namespace
