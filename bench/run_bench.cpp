// Whole program runs against writing the same report bytes through the same file API.
//
// Each case runs a program as a user does, as a child process with an input and a report file
// name, and times the wall time from the start of the process to its end. The baseline writes
// the lines of the report that run produced, one stream write per line, to a new file through
// an std::ofstream opened in binary mode, which is what the report writer writes through; its
// time includes opening and closing the file. Both write to a directory of fresh files under
// $NLBAR_BENCH_DIR (default $TMPDIR, else /tmp), each output file removed before it is written
// again, so neither side pays for truncating the other's file.
//
// baritr: a shallow inclined bar on a weak spring, whose path has a limit point near load
// factor 15.9; 100000 increments of 1e-4 end at load factor 10, well before it. The tangent
// predictor is so close that nearly every increment converges in the first full Newton-Raphson
// pass (15 of them need a second).
// bararc: a shallow bar without springs under arc-length control with automatic increments of
// length 1e-4: 100000 increments carry node 2 through the snap from 5 above node 1 to 5 below
// it, over both limit points (load factors near 47.9 and -47.9); between them the tangent has
// one negative pivot and the sign rule turns the load increments round.
//
// The child's peak resident size (its ru_maxrss, read by a small launcher) is reported for
// NINC = 1000 and 100000, to show that a run's memory does not grow with its number of
// increments.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/ratio.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kBaritrInput =
    R"(4  1  5.0E7  1.0  0.3  0.0   NV ITYPE E ARA POISS ANIT - shallow inclined bar, Green's strain
0.0  2500.0                  X(1) X(2)
0.0  25.0                    Z(1) Z(2) - slope 1/100
0.0  0.0  0.0  -1.0          QFI - unit downward load at node 2
1  1  1  0                   IBC - node 1 pinned, node 2 held in x
1                            NSPR
4                            IVSPR
0.5                          SPRK - weak spring: limit point near load factor 15.9
1.0E-4  @NINC@  @IWRIT@      DLAM NINC IWRIT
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
1.0E-4  1.0E-4  1.0E-5        DLDES DLMX DLMN
)";

std::string replaced(std::string s, const std::string& key, const std::string& value) {
  for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at))
    s.replace(at, key.size(), value);
  return s;
}

// The directory the cases run in; the benchmark process works in it, so the children (and
// bararc's restart files) find their files by plain names. Removed at exit.
const fs::path& work_dir() {
  static const fs::path dir = [] {
    const char* base = std::getenv("NLBAR_BENCH_DIR");
    if (base == nullptr) base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr ? base : "/tmp") + "/nlbar-bench-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("nlbar-bench: mkdtemp");
      std::exit(2);
    }
    fs::current_path(templ);
    return fs::path(templ);
  }();
  // Registered once `dir` is complete, so this runs before `dir` is destroyed.
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                fs::current_path("/", ec);
                                fs::remove_all(work_dir(), ec);
                              }) == 0;
  static_cast<void>(cleanup);
  return dir;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0.0;
  long peak_rss_kib = 0;
};

// Runs `exe input report` through the launcher, which times it and reads its peak resident
// size (see launch.cpp).
ChildRun run_child(const std::string& exe, const std::string& input, const std::string& report) {
  ChildRun r;
  const std::string result = report + ".launch";
  std::string a0 = NLBAR_BENCH_LAUNCH_EXE, a1 = result, a2 = exe, a3 = input, a4 = report;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, a0.c_str(), nullptr, nullptr, argv, environ) != 0) return r;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(result);
  int code = -1;
  in >> code >> r.seconds >> r.peak_rss_kib;
  r.ok = in && code == 0;
  return r;
}

struct Case {
  std::string exe, input, report;
};

// The report of the last case whose baseline ran: its bytes and the length of each line.
struct Lines {
  std::string report;
  std::string bytes;
  std::vector<std::uint32_t> lengths;
};

bool load_lines(const Case& c, Lines& l) {
  if (l.report == c.report) return true;
  l = Lines{};
  std::error_code ec;
  fs::remove(c.report, ec);
  if (!run_child(c.exe, c.input, c.report).ok) return false;
  std::ifstream in(c.report, std::ios::binary);
  l.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  for (std::size_t i = 0; i < l.bytes.size(); ++i) {
    if (l.bytes[i] == '\n') {
      l.lengths.push_back(static_cast<std::uint32_t>(i + 1 - start));
      start = i + 1;
    }
  }
  if (start < l.bytes.size())
    l.lengths.push_back(static_cast<std::uint32_t>(l.bytes.size() - start));
  l.report = c.report;
  fs::remove(c.report, ec);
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
  static Lines lines;
  if (!load_lines(c, lines)) {
    state.SkipWithError(("the run of " + c.exe + " on " + c.input + " failed").c_str());
    return;
  }
  const std::string out_name = c.report + ".baseline";
  for (auto _ : state) {
    std::error_code ec;
    fs::remove(out_name, ec);
    const auto t0 = std::chrono::steady_clock::now();
    {
      std::ofstream out(out_name, std::ios::binary | std::ios::trunc);
      const char* p = lines.bytes.data();
      for (const std::uint32_t n : lines.lengths) {
        out.write(p, n);
        p += n;
      }
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  std::error_code ec;
  fs::remove(out_name, ec);
  state.counters["report_MB"] = static_cast<double>(lines.bytes.size()) / 1e6;
}

void add_program(const std::string& prog, const std::string& exe, const char* input_template) {
  for (const int iwrit : {1, 0}) {
    for (const int ninc : {100000, 1000}) {
      const std::string name =
          "run_" + prog + "_iwrit" + std::to_string(iwrit) + "_ninc" + std::to_string(ninc);
      Case c{exe, name + ".dat", name + ".txt"};
      const std::string text = replaced(replaced(input_template, "@NINC@", std::to_string(ninc)),
                                        "@IWRIT@", std::to_string(iwrit));
      // Inputs are written when the case first runs, in the work directory.
      const auto write_input = [c, text] {
        work_dir();
        if (!fs::exists(c.input)) std::ofstream(c.input, std::ios::binary) << text;
      };
      const int iterations = ninc >= 100000 ? 1 : 20;
      const int reps = ninc >= 100000 ? 5 : 3;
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
      if (iwrit == 1 && ninc == 100000) nlbar::bench::set_target(name, 3.0);
    }
  }
}

const bool kRegistered = [] {
#ifdef NLBAR_BARITR_EXE
  add_program("baritr", NLBAR_BARITR_EXE, kBaritrInput);
#endif
#ifdef NLBAR_BARARC_EXE
  add_program("bararc", NLBAR_BARARC_EXE, kBararcInput);
#endif
  return true;
}();

}  // namespace
