// Axis quantities (quantity.h).
#include "tools/barpath/quantity.h"

#include <algorithm>
#include <cmath>

#include "common/trace/trace_layout.h"

namespace barpath {

namespace {

// Indexed by variable number less one; quantity_label reads it only for numbers 1 to 5, so the
// list and that range check must change together.
constexpr const char* kVariables[] = {"x-displacement of node 1", "x-displacement of node 2",
                                      "z-displacement of node 1", "z-displacement of node 2",
                                      "extra variable joined to variable 1 by the spring K15"};

// A node number from 1 (no leading zero) in t[from, to): 0 when it is none or too large.
int node_number(const std::string& t, size_t from, size_t to) {
  // The empty range is tested first, so t[from] is read only when it exists. At most ten digits
  // get through, which a long long holds without overflow.
  if (to <= from || to - from > 10 || t[from] < '1' || t[from] > '9') return 0;
  long long n = 0;
  for (size_t k = from; k < to; ++k) {
    if (t[k] < '0' || t[k] > '9') return 0;
    n = n * 10 + (t[k] - '0');
  }
  // The largest int has ten digits as well, so "2147483648" passes the loop and is turned into 0
  // here, the same answer as for text that is no number.
  return n > 2147483647 ? 0 : static_cast<int>(n);
}

// uNd, -uNd and reacNd: the prefix, a node number, a direction x, y or z; forceB: a bar number.
std::optional<Quantity> parse_truss_quantity(const std::string& t) {
  static const std::pair<const char*, Quantity::Kind> kinds[] = {
      {"-u", Quantity::neg_mon}, {"u", Quantity::mon}, {"reac", Quantity::node_reac}};
  // "force" alone leaves no digits and comes back empty, which lets parse_quantity find it later
  // among the fixed names; "force7" is bar 7.
  if (t.rfind("force", 0) == 0) {
    const int bar = node_number(t, 5, t.size());
    if (bar == 0) return {};
    Quantity q{Quantity::bar_force, 0};
    q.bar = bar;
    return q;
  }
  for (const auto& [prefix, kind] : kinds) {
    const size_t p = std::string_view(prefix).size();
    // At least one digit and a direction letter must follow the prefix. "reac4" is too short for
    // that, so it falls through and parse_quantity reads it as the reaction at variable 4.
    if (t.size() < p + 2 || t.rfind(prefix, 0) != 0) continue;
    // In "u13z" the prefix takes one character, the last one gives index 2, stored as direction 3,
    // and the digits between them give node 13.
    const size_t dir = std::string_view("xyz").find(t.back());
    const int node = node_number(t, p, t.size() - 1);
    if (dir == std::string_view::npos || node == 0) return {};
    Quantity q{kind, 0};
    q.node = node, q.dir = static_cast<int>(dir) + 1;
    return q;
  }
  return {};
}

// Empty for reactions and bar forces too. default_monitor dereferences the result untested, so
// each name in the first run's monitors has to parse as a displacement.
std::optional<Quantity> parse_monitor(const std::string& t) {
  std::optional<Quantity> q = parse_truss_quantity(t);
  if (q && !is_monitor(*q)) return {};
  return q;
}

// The monitored displacement's name and what it is ("z-displacement of node 13").
std::string monitor_what(const Quantity& q) {
  return std::string(1, "xyz"[q.dir - 1]) + "-displacement of node " + std::to_string(q.node);
}

// The displacement that moves most over `paths` of the monitor named `name`, sign flipped
// when it moves mostly the negative way.
struct Spread {
  // A width of -1 means that no usable value was found, which keeps such a monitor behind one that
  // has values but never moved (width 0).
  double width = -1.0;
  bool negative = false;
};
Spread spread_of(const Quantity& q, const std::vector<Path>& paths) {
  double lo = INFINITY, hi = -INFINITY;
  for (const Path& p : paths) {
    // The index is looked up anew for each run, as the same displacement may stand at another
    // place in its list.
    const std::optional<size_t> k = monitor_index(q, p);
    if (!k) continue;
    for (const Row& r : p.rows) {
      // A row may hold fewer values than the run has monitors, so the index is checked before the
      // element is read. An infinite value would make the width infinite and beat every real
      // movement.
      if (r.failed || *k >= r.mon.size() || !r.mon[*k] || !std::isfinite(*r.mon[*k])) continue;
      lo = std::min(lo, *r.mon[*k]);
      hi = std::max(hi, *r.mon[*k]);
    }
  }
  // Without a usable value lo is still +infinity and hi -infinity, so the test fails and the width
  // stays -1.
  if (!(lo <= hi)) return {};
  // Values from -5 to 2 give width 7 and a flipped sign, since 5 is more than 2; from -2 to 2 the
  // sign is kept.
  return {hi - lo, -lo > hi};
}

// Reads paths.front(), so `paths` must not be empty; default_x makes sure of that and that the
// first run is a truss's.
Quantity default_monitor(const std::vector<Path>& paths) {
  // A truss that monitors nothing has its path against the increment.
  Quantity best{Quantity::inc, 0};
  // Lies below the -1 of a monitor without values, so the first candidate is taken even then and
  // the increment is left only when there is no candidate.
  double widest = -2.0;
  // Of the first run's monitors those every truss run has, when there are any.
  const auto everywhere = [&](const Quantity& q) {
    // Bar runs do not count against a monitor. It is the optional that is tested, not the index in
    // it, so index 0 counts as found.
    return std::all_of(paths.begin(), paths.end(),
                       [&](const Path& p) { return !is_truss(p) || monitor_index(q, p); });
  };
  // When the truss runs share none of the first run's monitors, this is false and all of the first
  // run's monitors compete.
  const bool common =
      std::any_of(paths.front().monitors.begin(), paths.front().monitors.end(),
                  [&](const std::string& n) { return everywhere(*parse_monitor(n)); });
  for (const std::string& name : paths.front().monitors) {
    Quantity q = *parse_monitor(name);
    if (common && !everywhere(q)) continue;
    const Spread s = spread_of(q, paths);
    if (s.width > widest) {
      widest = s.width;
      // The flip does not disturb later lookups: field_name gives both kinds the same column, and
      // value() changes the sign.
      if (s.negative) q.kind = Quantity::neg_mon;
      best = q;
    }
  }
  return best;
}

}  // namespace

std::string field_name(const Quantity& q) {
  if (is_monitor(q)) return nlbar::monitor_column(q.node, q.dir);
  if (q.kind == Quantity::node_reac)
    return "reac" + std::to_string(q.node) + std::string(1, "xyz"[q.dir - 1]);
  if (q.kind == Quantity::bar_force) return "force" + std::to_string(q.bar);
  return "";
}

std::optional<size_t> monitor_index(const Quantity& q, const Path& p) {
  if (!is_monitor(q)) return std::nullopt;
  const std::string name = field_name(q);
  for (size_t k = 0; k < p.monitors.size(); ++k)
    if (p.monitors[k] == name) return k;
  return std::nullopt;
}

// Takes displacements as well as reactions and bar forces, so that value() can fall back on the
// fields file for a displacement that the trace lacks.
std::optional<size_t> field_index(const Quantity& q, const Path& p) {
  if (!is_truss_quantity(q)) return std::nullopt;
  const std::string name = field_name(q);
  for (size_t k = 0; k < p.fields.size(); ++k)
    if (p.fields[k] == name) return k;
  return std::nullopt;
}

std::optional<Quantity> parse_quantity(const std::string& t) {
  static const std::pair<const char*, Quantity::Kind> fixed[] = {{"lambda", Quantity::lambda},
                                                                 {"force", Quantity::force},
                                                                 {"inc", Quantity::inc},
                                                                 {"pass", Quantity::pass}};
  // A bare digit is short for a displacement: "4" reads as dt4.
  if (t.size() == 1 && t[0] >= '1' && t[0] <= '5') return Quantity{Quantity::dt, t[0] - '0'};
  if (std::optional<Quantity> m = parse_truss_quantity(t)) return m;
  for (const auto& [name, kind] : fixed) {
    if (t == name) return Quantity{kind, 0};
  }
  static const std::pair<const char*, Quantity::Kind> indexed[] = {{"-dt", Quantity::neg_dt},
                                                                   {"dt", Quantity::dt},
                                                                   {"load", Quantity::load},
                                                                   {"reac", Quantity::reac}};
  for (const auto& [prefix, kind] : indexed) {
    std::string p = prefix;
    // Exactly one digit from 1 to 5 may follow the prefix, so "dt6", "dt12" and "load" are
    // refused.
    if (t.size() == p.size() + 1 && t.compare(0, p.size(), p) == 0 && t.back() >= '1' &&
        t.back() <= '5') {
      return Quantity{kind, t.back() - '0'};
    }
  }
  return std::nullopt;
}

std::string quantity_name(const Quantity& q) {
  const std::string n = std::to_string(q.var);
  switch (q.kind) {
    case Quantity::dt:
      return "dt" + n;
    case Quantity::neg_dt:
      return "-dt" + n;
    case Quantity::load:
      return "load" + n;
    case Quantity::reac:
      return "reac" + n;
    case Quantity::lambda:
      return "lambda";
    case Quantity::force:
      return "force";
    case Quantity::inc:
      return "inc";
    case Quantity::pass:
      return "pass";
    case Quantity::mon:
    case Quantity::node_reac:
    case Quantity::bar_force:
      return field_name(q);
    case Quantity::neg_mon:
      return "-" + field_name(q);
  }
  return "";
}

std::string quantity_label(const Quantity& q) {
  const std::string n = std::to_string(q.var);
  // Quantities without a variable have var 0; the range check keeps them from reading before the
  // start of the list.
  const std::string what = q.var >= 1 && q.var <= 5 ? kVariables[q.var - 1] : "";
  switch (q.kind) {
    case Quantity::dt:
      return "DT(" + n + "), " + what;
    case Quantity::neg_dt:
      return "-DT(" + n + "), " + what + ", sign flipped";
    case Quantity::load:
      return "Load at variable " + n + ", load factor times QFI(" + n + ")";
    case Quantity::reac:
      return "Reaction at variable " + n + ", " + what;
    case Quantity::lambda:
      return "Load factor";
    case Quantity::force:
      return "Axial force in the bar";
    case Quantity::inc:
      return "Increment";
    case Quantity::pass:
      return "Passes of the increment, pass 0 included";
    case Quantity::mon:
      return quantity_name(q) + ", " + monitor_what(q);
    case Quantity::neg_mon:
      return quantity_name(q) + ", " + monitor_what(q) + ", sign flipped";
    case Quantity::node_reac:
      return quantity_name(q) + ", " + std::string(1, "xyz"[q.dir - 1]) + "-reaction at node " +
             std::to_string(q.node);
    case Quantity::bar_force:
      return quantity_name(q) + ", axial force of bar " + std::to_string(q.bar);
  }
  return "";
}

std::optional<double> value(const Quantity& q, const Path& p, const Row& r) {
  // Becomes -1 for a quantity without a variable. For dt, neg_dt, load and reac the caller must
  // give 1 to 5, since k indexes the row's arrays unchecked below.
  const int k = q.var - 1;
  if (is_truss_quantity(q)) {
    // The trace's monitored displacement where the run has it, else the fields file's value.
    std::optional<double> v;
    // A monitored column whose cell is empty in this row gives an empty result; the fields file is
    // tried only when the run has no such column or the row is too short for it.
    if (const std::optional<size_t> m = monitor_index(q, p); m && *m < r.mon.size())
      v = r.mon[*m];
    else if (const std::optional<size_t> f = field_index(q, p); f && *f < r.fields.size())
      v = r.fields[*f];
    if (!v) return std::nullopt;
    return q.kind == Quantity::neg_mon ? -*v : *v;
  }
  if (is_truss(p) && k >= 0) return std::nullopt;  // no bar variables
  switch (q.kind) {
    case Quantity::dt:
      return r.dt[k];
    case Quantity::neg_dt:
      if (!r.dt[k]) return std::nullopt;
      return -*r.dt[k];
    case Quantity::load:
      // With a load factor of 0.5 and a QFI of 20 the load is 10; without the QFI there is nothing
      // to scale.
      if (!p.qfi[k]) return std::nullopt;
      return r.load_factor * *p.qfi[k];
    case Quantity::reac:
      return r.reac[k];
    case Quantity::lambda:
      return r.load_factor;
    case Quantity::force:
      return r.axial_force;
    case Quantity::inc:
      return r.inc;
    case Quantity::pass:
      // A row without passes gives no value rather than 0.
      if (r.passes.empty()) return std::nullopt;
      return static_cast<double>(r.passes.size());
    case Quantity::mon:
    case Quantity::neg_mon:
    case Quantity::node_reac:
    case Quantity::bar_force:
      break;
  }
  return std::nullopt;
}

Quantity default_x(const std::vector<Path>& paths) {
  if (!paths.empty() && is_truss(paths.front())) return default_monitor(paths);
  int nv = 5;
  // Only variables that every run has are compared, hence the smallest count.
  for (const Path& p : paths) nv = std::min(nv, p.nv);
  int best = 1;
  double widest = -1.0;
  bool negative = false;
  for (int v = 0; v < nv; ++v) {
    bool restrained = false;
    double lo = INFINITY, hi = -INFINITY;
    for (const Path& p : paths) {
      // Restrained to zero in one run is enough to drop the variable for all of them; a code of
      // -1, restrained to a non-zero value, leaves it in.
      restrained = restrained || p.ibc[v] == 1;
      for (const Row& r : p.rows) {
        if (r.failed || !r.dt[v] || !std::isfinite(*r.dt[v])) continue;
        lo = std::min(lo, *r.dt[v]);
        hi = std::max(hi, *r.dt[v]);
      }
    }
    // The strict comparison keeps the lowest number on a tie. If dt1 covers 0 to 2 and dt4 covers
    // -5 to 1, the widths are 2 and 6, so variable 4 wins, and as 5 is more than 1 the result is
    // -dt4.
    if (!restrained && lo <= hi && hi - lo > widest) {
      widest = hi - lo, best = v + 1, negative = -lo > hi;
    }
  }
  // The axis runs the way the structure moves: a displacement that goes mostly the negative
  // way (a load pressing down) is drawn with its sign flipped.
  return Quantity{negative ? Quantity::neg_dt : Quantity::dt, best};
}

}  // namespace barpath
