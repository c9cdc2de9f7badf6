// Pairs of benchmarks measured side by side: "<case>/nlbar" times nlbar's code, "<case>/baseline"
// times the nearest thing the machine does without it (the C library's conversions, a plain
// stream write of the same bytes). The summary printed after the runs gives, for each case, the
// ratio of the two wall times per iteration (the median of the repetitions when there are any),
// against the case's target, and the peak resident size of the child runs that report one.
#pragma once

#include <string>

namespace nlbar::bench {

// Records the largest acceptable nlbar/baseline ratio of a case (no target: ratio shown only).
void set_target(const std::string& case_name, double max_ratio);

// Name of the counter that carries a child run's peak resident size in KiB.
inline constexpr const char* kPeakRss = "peak_rss_KiB";

}  // namespace nlbar::bench
