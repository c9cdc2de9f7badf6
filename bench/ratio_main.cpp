// main() of the benchmarks: the usual console output, then a summary of each nlbar/baseline pair
// as a ratio against its target, and of the peak resident sizes of the child runs.
//
// A ratio is taken from wall times: the end-to-end cases time child processes, and for the
// in-process cases wall and CPU time agree on an idle machine. Of repeated runs the fastest
// repetition is used (see repeated() in ratio.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"

namespace nlbar::bench {
namespace {

std::map<std::string, double>& targets() {
  static std::map<std::string, double> t;
  return t;
}

struct Sample {
  double seconds = -1.0;  // per iteration
  bool from_min = false;
  double peak_rss = -1.0;
};

struct Pair {
  Sample nlbar, baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions o) : ConsoleReporter(o) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      const bool is_min = aggregate && r.aggregate_name == "min";
      const bool is_max = aggregate && r.aggregate_name == "max";
      if (aggregate && !is_min && !is_max) continue;
      const std::string& name = r.run_name.function_name;
      const std::size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string side = name.substr(slash + 1);
      if (side != "nlbar" && side != "baseline") continue;
      Pair& p = pairs_[name.substr(0, slash)];
      Sample& s = side == "nlbar" ? p.nlbar : p.baseline;
      const auto rss = r.counters.find(kPeakRss);
      if (rss != r.counters.end() && (is_max || !aggregate)) s.peak_rss = rss->second.value;
      if (is_max || (s.from_min && !aggregate)) continue;
      // The fastest repetition replaces the single repetitions seen before it.
      s.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      s.from_min = is_min;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %12s %12s %8s %8s  %s\n", "case", "nlbar", "baseline", "ratio", "target",
                "");
    int missed = 0;
    for (const auto& [name, p] : pairs_) {
      if (p.nlbar.seconds <= 0.0 || p.baseline.seconds <= 0.0) continue;
      const double ratio = p.nlbar.seconds / p.baseline.seconds;
      const auto t = targets().find(name);
      if (t == targets().end()) {
        std::printf("%-36s %12s %12s %8.2f %8s\n", name.c_str(), seconds(p.nlbar.seconds).c_str(),
                    seconds(p.baseline.seconds).c_str(), ratio, "-");
        continue;
      }
      const bool ok = ratio <= t->second;
      if (!ok) ++missed;
      std::printf("%-36s %12s %12s %8.2f %8.2f  %s\n", name.c_str(),
                  seconds(p.nlbar.seconds).c_str(), seconds(p.baseline.seconds).c_str(), ratio,
                  t->second, ok ? "met" : "MISSED");
    }
    bool header = false;
    for (const auto& [name, p] : pairs_) {
      if (p.nlbar.peak_rss < 0.0) continue;
      if (!header) std::printf("\n%-36s %16s\n", "child run", "peak RSS (KiB)");
      header = true;
      std::printf("%-36s %16.0f\n", name.c_str(), p.nlbar.peak_rss);
    }
    std::printf("\n%d target(s) missed\n", missed);
  }

 private:
  static std::string seconds(double s) {
    char buf[32];
    if (s >= 1e-1)
      std::snprintf(buf, sizeof buf, "%.3f s", s);
    else if (s >= 1e-4)
      std::snprintf(buf, sizeof buf, "%.3f ms", s * 1e3);
    else
      std::snprintf(buf, sizeof buf, "%.1f ns", s * 1e9);
    return buf;
  }

  std::map<std::string, Pair> pairs_;
};

}  // namespace

void set_target(const std::string& case_name, double max_ratio) {
  targets()[case_name] = max_ratio;
}

}  // namespace nlbar::bench

int main(int argc, char** argv) {
  // The repetitions of all cases run in a random order, so that both sides of a pair meet the
  // same changes in the machine's load (a side's repetitions run one after another would meet
  // a burst of other work together). A command line that sets the flag itself wins.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  argc = n;
  argv = args.data();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  nlbar::bench::RatioReporter reporter(isatty(STDOUT_FILENO)
                                           ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
