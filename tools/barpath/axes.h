// Axis arithmetic of the plots: round tick values on linear and logarithmic axes, their labels,
// and the thinning of drawn points that keeps a plot small however long the run.
#pragma once

#include <string>
#include <vector>

namespace barpath {

struct Point {
  double x = 0.0, y = 0.0;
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
// The round ticks that lie within [lo, hi] (at least the two ends when none does).
std::vector<double> inner_ticks(double lo, double hi, double& step);
// A tick value as its label: fixed decimals as the step needs, exponent form for very large
// or very small steps.
std::string tick_label(double v, double step);
// The label of the power of ten 10^e on a logarithmic axis ("1e-6", "1", "1000").
std::string decade_label(int e);

// A polyline in pixels thinned so that points closer than `radius` to the first point of
// their run are merged; of every merged run the points with the least and the greatest x and
// y are kept (in their order), so limit points and extremes stay where they are. The first
// and the last point are always kept.
std::vector<Point> thin(const std::vector<Point>& px, double radius);
// Separate marks (crosses, markers) in pixels with at most one kept per square of `radius`.
std::vector<Point> spread(const std::vector<Point>& px, double radius);

}  // namespace barpath
