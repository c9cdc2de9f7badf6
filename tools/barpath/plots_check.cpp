// What the runs and the axes allow a chart to show (plots.h, plots_check.h): the refusal of a
// quantity that a run does not have, with what the run has instead, and a chart whose ranges
// or logarithmic axes leave nothing to draw. Kept apart from the chart builders, which only
// call these checks, so that every refusal's wording sits in one place.
#include "tools/barpath/plots_check.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/plots.h"

namespace barpath {

namespace {

// The monitored displacements of a truss run, for messages: "u1z, u2z and u2x".
std::string monitor_list(const Path& p) {
  std::string out;
  for (size_t k = 0; k < p.monitors.size(); ++k)
    out += (k == 0 ? "" : k + 1 == p.monitors.size() ? " and " : ", ") + p.monitors[k];
  return out;
}

// The refusal of a quantity that a truss run or a bar run does not have: a truss has its
// monitored displacements, and what the fields file given beside it holds; a bar has none of
// them.
std::optional<std::string> truss_refusal(const Quantity& q, const Path& p) {
  const std::string what = quantity_name(q) + ": ";
  if (is_truss(p)) {
    const std::string there = p.monitors.empty()
                                  ? "it monitors no displacement"
                                  : "its monitored displacements are " + monitor_list(p);
    if (is_truss_quantity(q) && !monitor_index(q, p) && !field_index(q, p)) {
      const std::string from =
          "the run's fields file (bartruss --fields FILE) given beside " + p.name;
      if (!is_monitor(q))
        return what + p.name + " gives no reactions or bar forces: they come from " + from;
      return what + "no such monitored displacement in " + p.name + " (" + there +
             "); every node's displacements come from " + from;
    }
    if (q.var > 0)
      return what + p.name + " is a truss run of bartruss, which has no bar variable (" + there +
             ")";
    if (q.kind == Quantity::force)
      return what + p.name + " is a truss run of bartruss, whose bars' forces are force1, " +
             "force2, ... (from its fields file)";
  } else if (is_truss_quantity(q)) {
    return what + p.name + " is a run of " + program_name(p.program) +
           ", which has no truss nodes or bars (its variables are dt1 to dt" +
           std::to_string(p.nv) + ", its bar's force is force)";
  }
  return std::nullopt;
}

// What the axes leave out of the chart's data: values at or below zero that a logarithmic
// axis cannot show, counted per axis, and the points that remain to draw within the ranges.
struct Shown {
  size_t below_x = 0, below_y = 0;
  size_t drawable = 0;
};

Shown shown(const Chart& c) {
  Shown out;
  auto within = [](const Axis& a, double v) {
    return std::isfinite(v) && (!a.log || v > 0) && (!a.lo || v >= *a.lo) && (!a.hi || v <= *a.hi);
  };
  auto count = [&](const Point& p) {
    out.below_x += c.x.log && p.x <= 0;
    out.below_y += c.y.log && p.y <= 0;
    out.drawable += within(c.x, p.x) && within(c.y, p.y);
  };
  for (const Series& s : c.series) {
    for (const auto& l : s.lines)
      for (const Point& p : l) count(p);
    for (const Point& p : s.failed) count(p);
  }
  return out;
}

}  // namespace

void check_quantity(const Quantity& q, const PlotInput& in, const char* option) {
  for (const Path& p : in.runs) {
    if (const std::optional<std::string> no = truss_refusal(q, p))
      throw UsageError{std::string(option) + " " + *no};
    if (q.var > p.nv) {
      throw UsageError{std::string(option) + " " + quantity_name(q) + ": variable " +
                       std::to_string(q.var) + " is beyond NV = " + std::to_string(p.nv) + " of " +
                       p.name};
    }
    if (q.kind == Quantity::load && !p.qfi[q.var - 1]) {
      throw UsageError{std::string(option) + " " + quantity_name(q) + ": " + p.name +
                       " does not give QFI"};
    }
  }
}

ChartCheck check_chart(const Chart& c, const Options& o) {
  ChartCheck out;
  const Shown sh = shown(c);
  if (sh.drawable == 0) {
    std::vector<std::string> need;
    auto range = [](const Range& r) {
      auto g = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
      };
      return (r.lo ? g(*r.lo) : "") + ":" + (r.hi ? g(*r.hi) : "");
    };
    if (c.x.log) need.push_back("x above 0 (logarithmic axis)");
    if (o.xrange.lo || o.xrange.hi) need.push_back("x within --xrange " + range(o.xrange));
    if (c.y.log) need.push_back("y above 0 (logarithmic axis)");
    if (o.yrange.lo || o.yrange.hi) need.push_back("y within --yrange " + range(o.yrange));
    std::string why;
    for (size_t k = 0; k < need.size(); ++k) why += (k ? " and " : "") + need[k];
    out.refusal = "nothing to draw: " +
                  (why.empty() ? std::string("the runs give no point") : "no point has " + why);
  }
  auto warn = [&](size_t n, const char* axis, const std::string& what) {
    if (n == 0) return;
    out.warnings.push_back(std::to_string(n) + (n == 1 ? " value" : " values") + " of " + what +
                           " at or below 0 left out: the " + axis + " axis is logarithmic");
  };
  warn(sh.below_x, "x", c.x.label);
  warn(sh.below_y, "y", c.y.label);
  return out;
}

void check_axes(const PlotInput& in) {
  if (in.opt.x) check_quantity(*in.opt.x, in, "--x");
  if (in.opt.y) check_quantity(*in.opt.y, in, "--y");
}

}  // namespace barpath
