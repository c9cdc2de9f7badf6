// The cost of the run trace: a program run with --trace against the same run without it.
//
// Both sides run the program as a child process through the launcher (see launch.cpp) on the
// long inputs below, which are those of run_bench.cpp: baritr, 100000 load increments of a
// shallow bar on a weak spring, nearly all converging in their first pass; bararc, 100000
// arc-length increments through the whole snap of a shallow bar. The "nlbar" side writes the
// trace besides the report, the "baseline" side only the report; the ratio of their wall times
// is the trace's cost. The peak resident size of the traced runs is reported for NINC = 1000
// and 100000: the trace is streamed, so it must not grow with the number of increments.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child.h"
#include "bench/ratio.h"

namespace {

namespace fs = std::filesystem;
using nlbar::bench::ChildRun;
using nlbar::bench::make_scratch_dir;
using nlbar::bench::replaced;
using nlbar::bench::run_launched;

const char* const kBaritr = R"(4  1  5.0E7  1.0  0.3  0.0
0.0  2500.0
0.0  25.0
0.0  0.0  0.0  -1.0
1  1  1  0
1
4
0.5
1.0E-4  @NINC@  @IWRIT@
1.0E-6  1
)";

const char* const kBararc = R"(4  1  2.0E5  10.0  0.0  0.0
0.0  100.0
0.0  5.0
0.0  0.0  0.0  -1.0
1  1  1  0
0
1.0  @NINC@  @IWRIT@  1  1  0  0
1.0E-6  1  10  0
4  50.0  0.01  0
1.0E-4  1.0E-4  1.0E-5
)";

// A directory of this benchmark's own, removed at exit; each case runs in a subdirectory, so
// bararc's restart files of one case never meet another's.
const fs::path& trace_dir() {
  static const fs::path dir = make_scratch_dir("nlbar-trace");
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                fs::remove_all(trace_dir(), ec);
                              }) == 0;
  static_cast<void>(cleanup);
  return dir;
}

void BM_trace(benchmark::State& state, const std::string& exe, const std::string& name,
              const std::string& text, bool traced) {
  const fs::path dir = trace_dir() / (name + (traced ? ".traced" : ".plain"));
  fs::create_directories(dir);
  if (!fs::exists(dir / "in.dat")) std::ofstream(dir / "in.dat", std::ios::binary) << text;
  std::vector<std::string> args{exe, "in.dat", "out.txt"};
  if (traced) args.insert(args.end(), {"--trace", "trace.csv"});
  long peak = 0;
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(dir / "out.txt", ec);
    fs::remove(dir / "trace.csv", ec);
    const ChildRun r = run_launched(dir, (dir / "launch.txt").string(), args);
    if (!r.ok) {
      state.SkipWithError(("the run of " + exe + " on " + name + " failed").c_str());
      break;
    }
    state.SetIterationTime(r.seconds);
    if (r.peak_rss_kib > peak) peak = r.peak_rss_kib;
  }
  std::error_code ec;
  if (traced)
    state.counters["trace_MB"] = static_cast<double>(fs::file_size(dir / "trace.csv", ec)) / 1e6;
  state.counters[nlbar::bench::kPeakRss] = static_cast<double>(peak);
  fs::remove_all(dir, ec);
}

void add(const std::string& prog, const std::string& exe, const char* input) {
  for (const int iwrit : {1, 0}) {
    for (const int ninc : {100000, 1000}) {
      const std::string name =
          "trace_" + prog + "_iwrit" + std::to_string(iwrit) + "_ninc" + std::to_string(ninc);
      const std::string text = replaced(replaced(input, "@NINC@", std::to_string(ninc)), "@IWRIT@",
                                        std::to_string(iwrit));
      const int iterations = ninc >= 100000 ? 1 : 20;
      const int reps = ninc >= 100000 ? 9 : 3;
      for (const bool traced : {true, false}) {
        nlbar::bench::repeated(
            benchmark::RegisterBenchmark(
                (name + (traced ? "/nlbar" : "/baseline")).c_str(),
                [=](benchmark::State& s) { BM_trace(s, exe, name, text, traced); }),
            reps)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
      }
      if (ninc == 100000) nlbar::bench::set_target(name, 1.25);
    }
  }
}

const bool kRegistered = [] {
#ifdef NLBAR_BARITR_EXE
  add("baritr", NLBAR_BARITR_EXE, kBaritr);
#endif
#ifdef NLBAR_BARARC_EXE
  add("bararc", NLBAR_BARARC_EXE, kBararc);
#endif
  return true;
}();

}  // namespace
