// The plot kinds (plots.h): the chart of each kind built from the runs, the legend names and
// the reference curve. What the runs and the axes allow a chart to show is checked in
// plots_check.cpp.
#include "tools/barpath/plots.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "tools/barpath/looks.h"
#include "tools/barpath/plots_check.h"

namespace barpath {

namespace {

// Builds the data of a chart, without drawing it, from the runs. make_chart picks one of four
// builders, then lays the command-line ranges, log switches and title over the builder's choices.
// A builder walks the runs by index, and that index also selects the legend name and the style, so
// names must hold an entry for each run. Requests the runs cannot meet end in UsageError, an
// unreadable reference curve in ReportError.
constexpr size_t kMaxName = 24;
// Increments drawn at most per run in a convergence plot; beyond it every k-th is drawn.
constexpr size_t kMaxConvIncrements = 200;

// Only the ends that were given are overwritten, so the zero floor of the passes chart survives
// unless a lower bound is asked for. The log flags are or-ed: an option can turn a log axis on but
// not off.
void axis_options(Chart& c, const Options& o) {
  if (o.xrange.lo) c.x.lo = o.xrange.lo;
  if (o.xrange.hi) c.x.hi = o.xrange.hi;
  if (o.yrange.lo) c.y.lo = o.yrange.lo;
  if (o.yrange.hi) c.y.hi = o.yrange.hi;
  c.x.log = c.x.log || o.logx, c.y.log = c.y.log || o.logy;
}

Chart path_chart(const PlotInput& in) {
  const Quantity x = in.opt.x ? *in.opt.x : default_x(in.runs);
  const Quantity y = in.opt.y ? *in.opt.y : Quantity{Quantity::lambda, 0};
  check_quantity(x, in, "--x");
  check_quantity(y, in, "--y");
  Chart c;
  c.x.label = quantity_label(x), c.y.label = quantity_label(y);
  c.x.integer = x.kind == Quantity::inc || x.kind == Quantity::pass;
  c.y.integer = y.kind == Quantity::inc || y.kind == Quantity::pass;
  c.title = quantity_label(y).substr(0, quantity_label(y).find(',')) + " against " +
            quantity_name(x) + (in.runs.size() == 1 ? ": " + in.names[0] : "");
  const RunLook look = look_of(in.names);
  for (size_t s = 0; s < in.runs.size(); ++s) {
    const Path& p = in.runs[s];
    Series se;
    se.name = in.names[s];
    look.dress(se, s);
    se.lines.emplace_back();
    bool in_span = false;
    for (const Row& r : p.rows) {
      std::optional<double> vx = value(x, p, r), vy = value(y, p, r);
      if (!vx || !vy) continue;
      Point pt{*vx, *vy};
      if (r.failed) {
        se.failed.push_back(pt);
        continue;
      }
      se.lines.back().push_back(pt);
      if (r.switched) se.switches.push_back(pt);
      if (r.bifurcation) se.bifurcations.push_back(pt);
      bool neg = r.neg_pivots && *r.neg_pivots > 0;
      if (neg && !in_span) se.spans.emplace_back();
      if (neg) se.spans.back().push_back(pt);
      in_span = neg;
    }
    c.series.push_back(std::move(se));
  }
  if (in.ref) {
    Series r;
    r.name = "reference: " + short_name(*in.opt.ref);
    r.reference = true;
    r.lines.push_back(*in.ref);
    c.series.push_back(std::move(r));
  }
  look.finish(c);
  return c;
}

// A factor of exactly zero has no place on a log axis: it is drawn a decade below the least
// positive factor or tolerance of all runs.
double zero_level(const std::vector<Path>& runs) {
  double least = INFINITY;
  for (const Path& p : runs) {
    for (const Row& r : p.rows) {
      for (const Pass& q : r.passes) {
        if (q.conv_factor > 0) least = std::min(least, q.conv_factor);
      }
    }
    if (p.betok && *p.betok > 0) least = std::min(least, *p.betok);
  }
  return std::isfinite(least) ? std::pow(10.0, std::floor(std::log10(least)) - 1) : 1e-6;
}

// Per run the increments drawn, the numbers of all of them, and the note when some are left
// out.
struct DrawnIncrements {
  std::vector<std::vector<const Row*>> rows;
  std::set<int> incs;
  std::string note;
};

// Per run the increments with passes that --inc asks for (the one a run stopped in too), every
// k-th of many; a run left with none is refused.
DrawnIncrements drawn_increments(const PlotInput& in) {
  DrawnIncrements d;
  d.rows.resize(in.runs.size());
  for (size_t s = 0; s < in.runs.size(); ++s) {
    const Path& p = in.runs[s];
    std::vector<const Row*> rows;
    for (const Row& r : p.rows) {
      if (!r.passes.empty() && (in.opt.incs.empty() || in.opt.incs.count(r.inc)))
        rows.push_back(&r);
    }
    if (p.stopped && (in.opt.incs.empty() || in.opt.incs.count(p.stopped->inc))) {
      rows.push_back(&*p.stopped);
    }
    if (rows.empty()) {
      throw UsageError{"--plot convergence: " + p.name +
                       (p.program == Program::barinc
                            ? " is of barinc, which does not iterate"
                            : " has no passes of the increments asked for")};
    }
    size_t every = (rows.size() + kMaxConvIncrements - 1) / kMaxConvIncrements;
    if (every > 1) {
      d.note = "runs of many increments: every " + std::to_string(every) + "-th increment drawn";
    }
    for (size_t k = 0; k < rows.size(); k += every) {
      d.rows[s].push_back(rows[k]);
      d.incs.insert(rows[k]->inc);
    }
  }
  return d;
}

// How the drawn increments are told apart: one run's by sequential colours over the increment
// numbers first to last (no legend entry each); several runs' by shades of each run's colour,
// lighter the earlier, the run's legend entry on its last increment.
struct Shading {
  bool by_increment;
  double first, last;
};

void shade(Series& se, const Shading& sh, const Row& row, size_t k, size_t m) {
  if (sh.by_increment) {
    se.colour =
        sequential_colour(sh.last > sh.first ? (row.inc - sh.first) / (sh.last - sh.first) : 1.0);
    se.legend = false;
  } else if (m > 1) {
    se.colour = lighter(se.colour, 0.6 * (1.0 - double(k) / double(m - 1)));
    se.legend = se.legend && k + 1 == m;
  }
}

// An increment's passes as one line of factors against pass numbers, a failed increment's
// last point marked.
void add_passes(Series& se, const Row& row, double zero) {
  std::vector<Point> l;
  for (const Pass& q : row.passes)
    l.push_back({double(q.pass), q.conv_factor > 0 ? q.conv_factor : zero});
  se.lines.push_back(std::move(l));
  if (row.failed) se.failed.push_back(se.lines.back().back());
}

// Each distinct tolerance once, as a labelled horizontal line.
void add_tolerance(Chart& c, std::vector<double>& seen, double betok) {
  if (std::find(seen.begin(), seen.end(), betok) != seen.end()) return;
  seen.push_back(betok);
  char buf[40];
  std::snprintf(buf, sizeof buf, "BETOK = %g", betok);
  c.hlines.push_back({betok, buf});
}

Chart convergence_chart(const PlotInput& in) {
  Chart c;
  c.x.label = "Pass (0: the test after the predictor)", c.y.label = "Convergence factor";
  c.x.integer = true, c.y.log = true;
  const double zero = zero_level(in.runs);
  const DrawnIncrements d = drawn_increments(in);
  if (!d.note.empty()) c.note = d.note;
  const RunLook look = look_of(in.names);
  const Shading sh{in.runs.size() == 1 && d.incs.size() > 1, double(*d.incs.begin()),
                   double(*d.incs.rbegin())};
  std::vector<double> tolerances;
  for (size_t s = 0; s < in.runs.size(); ++s) {
    const std::vector<const Row*>& rows = d.rows[s];
    for (size_t k = 0; k < rows.size(); ++k) {
      Series se;
      se.name = in.names[s];
      look.dress(se, s);
      shade(se, sh, *rows[k], k, rows.size());
      add_passes(se, *rows[k], zero);
      c.series.push_back(std::move(se));
    }
    if (const Path& p = in.runs[s]; p.betok) add_tolerance(c, tolerances, *p.betok);
  }
  if (sh.by_increment) {
    c.colour_bar = ColourBar{"Increment", sh.first, sh.last, true};
  } else {
    look.finish(c);
    if (d.incs.size() > 1) c.legend_text.push_back("shade: lighter, the earlier increment");
  }
  c.title = std::string("Convergence, increment") + (d.incs.size() > 1 ? "s " : " ") +
            inc_text(d.incs) + (in.runs.size() == 1 ? ": " + in.names[0] : std::string());
  return c;
}

Chart passes_chart(const PlotInput& in) {
  const bool by_lambda = in.opt.x && in.opt.x->kind == Quantity::lambda;
  Chart c;
  c.x.label = by_lambda ? "Load factor" : "Increment";
  c.x.integer = !by_lambda;
  c.y.label = "Passes of the increment, pass 0 included", c.y.integer = true, c.y.lo = 0;
  c.title = "Passes per increment" + (in.runs.size() == 1 ? ": " + in.names[0] : std::string());
  const RunLook look = look_of(in.names);
  for (size_t s = 0; s < in.runs.size(); ++s) {
    const Path& p = in.runs[s];
    if (p.program == Program::barinc) {
      throw UsageError{"--plot passes: " + p.name + " is of barinc, which does not iterate"};
    }
    Series se;
    se.name = in.names[s];
    look.dress(se, s);
    se.lines.emplace_back();
    for (const Row& r : p.rows) {
      if (r.passes.empty()) continue;
      Point pt{by_lambda ? r.load_factor : double(r.inc), double(r.passes.size())};
      (r.failed ? se.failed : se.lines.back()).push_back(pt);
    }
    c.series.push_back(std::move(se));
  }
  look.finish(c);
  return c;
}

Chart steps_chart(const PlotInput& in) {
  const RunLook look = look_of(in.names);
  Chart c;
  c.x.label = "Increment", c.x.integer = true;
  c.y.label = "Load-factor step (solid), arc length (dashed)";
  c.title = "Steps of the increments" + (in.runs.size() == 1 ? ": " + in.names[0] : std::string());
  bool any_arc = false;
  for (size_t s = 0; s < in.runs.size(); ++s) {
    const Path& p = in.runs[s];
    if (p.program != Program::bararc && !is_truss(p)) {
      throw UsageError{"--plot steps: " + p.name + " is of " + program_name(p.program) +
                       "; only bararc and bartruss size their steps"};
    }
    Series step, arc;
    look.dress(step, s);
    look.dress(arc, s);
    step.name = in.names[s] + ": load step", arc.name = in.names[s] + ": arc length";
    arc.dashed = true;
    step.lines.emplace_back(), arc.lines.emplace_back();
    // The report's INC LENGTH is an arc length only under arc-length control, from the start or
    // from the switch on; under load control it is the increment's length or the tangent's norm.
    bool arc_control = p.arc_control;
    for (const Row& r : p.rows) {
      arc_control = arc_control || r.switched;
      if (r.load_step) {
        Point pt{double(r.inc), *r.load_step};
        (r.failed ? step.failed : step.lines.back()).push_back(pt);
        if (r.switched) step.switches.push_back(pt);
        if (r.sign_reversed && !r.failed) step.reversals.push_back(pt);
      }
      if (r.arc_length && !r.failed && arc_control)
        arc.lines.back().push_back({double(r.inc), *r.arc_length});
    }
    // A run under load control has no arc length: no series, no legend entry for it.
    if (!step.lines.back().empty() || !step.failed.empty()) c.series.push_back(std::move(step));
    if (!arc.lines.back().empty()) c.series.push_back(std::move(arc)), any_arc = true;
  }
  if (!any_arc) c.y.label = "Load-factor step";
  look.finish(c);
  return c;
}

}  // namespace

std::string short_name(const std::string& file) {
  std::string base =
      file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
  size_t dot = base.find_last_of('.');
  // A dot in first place is part of the name, so ".run" stays whole; "a.b.out" loses only ".out".
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  if (base.size() <= kMaxName) return base;
  // Whole words from the front while they fit; the first word always, however long.
  std::string out;
  size_t i = 0;
  while (i < base.size()) {
    // Searching from i + 1 steps over the separator found last time, so each turn advances.
    size_t end = base.find_first_of("_-. ", i + 1);
    if (end == std::string::npos) end = base.size();
    // The 3 reserves room for the dots. In "truss_snap_through_load_control_fine" the words end at
    // 5, 10, 18 and 23; 23 + 3 exceeds 24, so the result is "truss_snap_through...".
    if (!out.empty() && end + 3 > kMaxName) break;
    out = base.substr(0, end);
    i = end;
  }
  return out.size() < base.size() ? out + "..." : out;
}

std::vector<Point> read_reference(const std::string& file) {
  LineReader in(file);
  std::vector<Point> out;
  std::string l;
  auto num = [](std::string_view t, double& v) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // The number must fill the whole trimmed field, so "1.5x" is refused although its start would
    // parse.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
  };
  while (in.next(l)) {
    if (l.empty()) continue;
    // Splits at the first comma only; a third column stays in the y field and makes the line fail.
    size_t comma = l.find(',');
    Point p;
    bool ok = comma != std::string::npos && num(std::string_view(l).substr(0, comma), p.x) &&
              num(std::string_view(l).substr(comma + 1), p.y);
    if (!ok && out.empty() && in.number() == 1) continue;  // a heading
    if (!ok) {
      throw ReportError(file + ", line " + std::to_string(in.number()) +
                        ": not two numbers x,y of a reference curve");
    }
    out.push_back(p);
  }
  if (out.empty()) throw ReportError(file + ": no point x,y in the reference curve");
  return out;
}

Chart make_chart(PlotKind kind, const PlotInput& in) {
  Chart c = kind == PlotKind::path          ? path_chart(in)
            : kind == PlotKind::convergence ? convergence_chart(in)
            : kind == PlotKind::passes      ? passes_chart(in)
                                            : steps_chart(in);
  // Must follow the builder, whose defaults it overrides.
  axis_options(c, in.opt);
  if (in.opt.title) c.title = *in.opt.title;
  return c;
}

}  // namespace barpath
