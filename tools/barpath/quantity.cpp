// Axis quantities (quantity.h).
#include "tools/barpath/quantity.h"

#include <algorithm>
#include <cmath>

namespace barpath {

namespace {

constexpr const char* kVariables[] = {"x-displacement of node 1", "x-displacement of node 2",
                                      "z-displacement of node 1", "z-displacement of node 2",
                                      "extra variable joined to variable 1 by the spring K15"};

}  // namespace

std::optional<Quantity> parse_quantity(const std::string& t) {
  static const std::pair<const char*, Quantity::Kind> fixed[] = {{"lambda", Quantity::lambda},
                                                                 {"force", Quantity::force},
                                                                 {"inc", Quantity::inc},
                                                                 {"pass", Quantity::pass}};
  if (t.size() == 1 && t[0] >= '1' && t[0] <= '5') return Quantity{Quantity::dt, t[0] - '0'};
  for (const auto& [name, kind] : fixed) {
    if (t == name) return Quantity{kind, 0};
  }
  static const std::pair<const char*, Quantity::Kind> indexed[] = {{"-dt", Quantity::neg_dt},
                                                                   {"dt", Quantity::dt},
                                                                   {"load", Quantity::load},
                                                                   {"reac", Quantity::reac}};
  for (const auto& [prefix, kind] : indexed) {
    std::string p = prefix;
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
  }
  return "";
}

std::string quantity_label(const Quantity& q) {
  const std::string n = std::to_string(q.var);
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
  }
  return "";
}

std::optional<double> value(const Quantity& q, const Path& p, const Row& r) {
  const int k = q.var - 1;
  switch (q.kind) {
    case Quantity::dt:
      return r.dt[k];
    case Quantity::neg_dt:
      if (!r.dt[k]) return std::nullopt;
      return -*r.dt[k];
    case Quantity::load:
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
      if (r.passes.empty()) return std::nullopt;
      return static_cast<double>(r.passes.size());
  }
  return std::nullopt;
}

Quantity default_x(const std::vector<Path>& paths) {
  int nv = 5;
  for (const Path& p : paths) nv = std::min(nv, p.nv);
  int best = 1;
  double widest = -1.0;
  bool negative = false;
  for (int v = 0; v < nv; ++v) {
    bool restrained = false;
    double lo = INFINITY, hi = -INFINITY;
    for (const Path& p : paths) {
      restrained = restrained || p.ibc[v] == 1;
      for (const Row& r : p.rows) {
        if (r.failed || !r.dt[v] || !std::isfinite(*r.dt[v])) continue;
        lo = std::min(lo, *r.dt[v]);
        hi = std::max(hi, *r.dt[v]);
      }
    }
    if (!restrained && lo <= hi && hi - lo > widest) {
      widest = hi - lo, best = v + 1, negative = -lo > hi;
    }
  }
  // The axis runs the way the structure moves: a displacement that goes mostly the negative
  // way (a load pressing down) is drawn with its sign flipped.
  return Quantity{negative ? Quantity::neg_dt : Quantity::dt, best};
}

}  // namespace barpath
