// The SVG pieces the plots are drawn from: numbers in pixels, markers and crosses as path data,
// an axis mapped to pixels with its ticks, and the colour bar.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/barpath/plot.h"

namespace barpath {

// A pixel coordinate as SVG text, one decimal, held to +-1e5 so that no value overflows a
// viewer.
std::string num(double v);

// A marker of shape `m` centred at (x, y), as path data.
std::string marker(int m, double x, double y);

// The cross of a failed increment centred at (x, y), as path data.
std::string cross(double x, double y);

// One axis mapped to pixels: transformed range and ticks.
struct Scale {
  bool log = false;
  double lo = 0, hi = 1, p0 = 0, p1 = 1;              // transformed range onto pixels p0..p1
  std::vector<std::pair<double, std::string>> ticks;  // transformed position, label

  std::optional<double> t(double v) const {
    if (!std::isfinite(v) || (log && v <= 0)) return std::nullopt;
    return log ? std::log10(v) : v;
  }
  double px(double tv) const { return p0 + (tv - lo) / (hi - lo) * (p1 - p0); }
};

// The scale of axis `a` over `data` (padded to it where no range was asked for) onto the
// pixels p0..p1.
Scale make_scale(const Axis& a, const std::vector<double>& data, double p0, double p1);

// The colour bar at (x, y) downwards: its title, a vertical gradient from the darkest colour
// (the greatest value) at the top to the lightest at the bottom, and round ticks.
std::string colour_bar(const ColourBar& b, double x, double y);

}  // namespace barpath
