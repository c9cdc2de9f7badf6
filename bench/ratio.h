// Pairs of benchmarks measured side by side: "<case>/nlbar" times nlbar's code, "<case>/baseline"
// times the nearest thing the machine does without it (the C library's conversions, a plain
// stream write of the same bytes). The summary printed after the runs gives, for each case, the
// ratio of the two wall times per iteration, each the fastest of its repetitions, against the
// case's target, and the largest peak resident size of the child runs that report one.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nlbar::bench {

// Records the largest acceptable nlbar/baseline ratio of a case (no target: ratio shown only).
void set_target(const std::string& case_name, double max_ratio);

// Sets the repetitions of one side of a pair and adds the statistics the summary reads: "min"
// for times (other work on the machine only ever slows a repetition down, so the fastest is
// the best estimate of what the code costs) and "max" for the peak resident size.
inline benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b, int n) {
  return b->Repetitions(n)
      ->DisplayAggregatesOnly(true)
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
      });
}

// Name of the counter that carries a child run's peak resident size in KiB.
inline constexpr const char* kPeakRss = "peak_rss_KiB";

}  // namespace nlbar::bench
