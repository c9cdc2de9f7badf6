// The plot: load factor against one displacement variable, one series per report, as a
// self-contained SVG 1.1 file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace barpath {

using Point = std::pair<double, double>;  // (displacement, load factor)

struct Series {
  std::string name;           // legend text
  std::vector<Point> path;    // converged increments in order, joined by a line
  std::vector<Point> failed;  // failed increments, drawn apart
};

// Tick positions at round numbers: first + k * step for k = 0 .. count - 1, step 1, 2 or 5
// times a power of ten, the first tick at or below `lo` and the last at or above `hi`.
struct Ticks {
  double step = 1.0;
  long long kfirst = 0;  // the first tick is kfirst * step, so no error builds up
  int count = 2;
  double value(int k) const { return static_cast<double>(kfirst + k) * step; }
};
Ticks round_ticks(double lo, double hi);
// A tick value as its label: fixed decimals as the step needs, exponent form for very large
// or very small steps.
std::string tick_label(double v, double step);

// The whole SVG file.
std::string svg_plot(const std::vector<Series>& series, const std::string& x_label,
                     const std::string& title);

}  // namespace barpath
