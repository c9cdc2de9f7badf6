// Ticks and thinning (axes.h).
#include "tools/barpath/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace barpath {

Ticks round_ticks(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0.0, hi = 1.0;
  if (hi < lo) std::swap(lo, hi);
  // A range too narrow for its size (one point, or one value repeated) is widened so that
  // the ticks stay distinct numbers.
  double size = std::max(std::fabs(lo), std::fabs(hi));
  double least = size == 0.0 ? 1.0 : size * 1e-9;
  if (hi - lo < least) {
    // Halving before adding keeps the midpoint finite when both ends are near the largest double.
    // For lo = hi = 5 the range becomes 4.5 to 5.5.
    double mid = lo / 2 + hi / 2;
    double half = size == 0.0 ? 1.0 : std::max(size * 0.1, least);
    lo = mid - half;
    hi = mid + half;
  }
  // The smallest step of 1, 2 or 5 times a power of ten that spans the range in at most
  // eight intervals.
  double power = std::pow(10.0, std::floor(std::log10((hi - lo) / 8.0)));
  Ticks t;
  long long kfirst = 0, klast = 0;
  // For 0 to 100 the power is 10: step 10 needs ten intervals, so step 20 is taken, with six
  // ticks. The 20 is reached when rounding outward adds an interval: 5 to 84.9 needs nine of step
  // 10, but five of step 20.
  for (double m : {1.0, 2.0, 5.0, 10.0, 20.0}) {
    t.step = m * power;
    kfirst = static_cast<long long>(std::floor(lo / t.step));
    klast = static_cast<long long>(std::ceil(hi / t.step));
    while (static_cast<double>(kfirst) * t.step > lo) --kfirst;
    while (static_cast<double>(klast) * t.step < hi) ++klast;
    if (klast - kfirst <= 8) break;
  }
  t.kfirst = kfirst;
  t.count = static_cast<int>(klast - kfirst + 1);
  return t;
}

std::vector<double> inner_ticks(double lo, double hi, double& step) {
  Ticks t = round_ticks(lo, hi);
  step = t.step;
  std::vector<double> out;
  for (int k = 0; k < t.count; ++k) {
    double v = t.value(k);
    // The slack of a billionth of a step keeps an end tick whose product rounds just past the
    // range.
    if (v >= lo - t.step * 1e-9 && v <= hi + t.step * 1e-9) out.push_back(v);
  }
  // With one tick inside, that tick is also replaced by the outer two, which may lie beyond the
  // range.
  if (out.size() < 2) out = {t.value(0), t.value(t.count - 1)};
  return out;
}

std::string tick_label(double v, double step) {
  if (std::fabs(v) < step / 2) v = 0.0;  // no "-0" from a product that missed zero
  int e = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  char buf[48];
  if (step >= 1e-5 && std::fabs(v) < 1e7) {
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, -e), v);
  } else {
    // Significant digits reach down to the step's leading digit: v = 2.5e7 with step 5e6 gives
    // lead 7, e 6, so two digits and "2.5e+07".
    int lead = v == 0.0 ? e : static_cast<int>(std::floor(std::log10(std::fabs(v)) + 1e-9));
    std::snprintf(buf, sizeof buf, "%.*g", std::clamp(lead - e + 1, 1, 17), v);
  }
  return buf;
}

std::string decade_label(int e) {
  if (e >= 0 && e <= 4) return std::to_string(static_cast<long long>(std::pow(10.0, e)));
  return "1e" + std::to_string(e);
}

std::vector<Point> thin(const std::vector<Point>& px, double radius) {
  if (px.size() <= 2) return px;
  std::vector<Point> out;
  size_t i = 0;
  while (i < px.size()) {
    // The run of points within `radius` of px[i].
    size_t j = i + 1;
    while (j < px.size() && std::hypot(px[j].x - px[i].x, px[j].y - px[i].y) < radius) ++j;
    size_t lox = i, hix = i, loy = i, hiy = i;
    for (size_t k = i; k < j; ++k) {
      if (px[k].x < px[lox].x) lox = k;
      if (px[k].x > px[hix].x) hix = k;
      if (px[k].y < px[loy].y) loy = k;
      if (px[k].y > px[hiy].y) hiy = k;
    }
    // The set drops indexes that serve twice and sorts the rest, so at most five points per run
    // leave in polyline order.
    std::set<size_t> keep = {i, lox, hix, loy, hiy};
    for (size_t k : keep) out.push_back(px[k]);
    i = j;
  }
  if (out.back().x != px.back().x || out.back().y != px.back().y) out.push_back(px.back());
  return out;
}

std::vector<Point> spread(const std::vector<Point>& px, double radius) {
  std::set<std::pair<long long, long long>> cells;
  std::vector<Point> out;
  for (const Point& p : px) {
    // Rounding down, not toward zero, keeps the squares beside zero apart: with radius 1, -0.5
    // falls in -1 and 0.5 in 0. The radius must be above zero.
    auto cell = std::make_pair(static_cast<long long>(std::floor(p.x / radius)),
                               static_cast<long long>(std::floor(p.y / radius)));
    // The first point in a square wins, so input order decides which mark stays.
    if (cells.insert(cell).second) out.push_back(p);
  }
  return out;
}

}  // namespace barpath
