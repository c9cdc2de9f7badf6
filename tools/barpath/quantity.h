// The quantities an axis can show, named as on the command line: dtN, -dtN, lambda, loadN,
// reacN, force, inc, pass, and a truss's monitored displacements uNd and -uNd (node N,
// direction d: x, y or z).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/extract.h"

namespace barpath {

struct Quantity {
  enum Kind { dt, neg_dt, lambda, load, reac, force, inc, pass, mon, neg_mon } kind = lambda;
  int var = 0;            // 1..5 for dt, neg_dt, load and reac
  int node = 0, dir = 0;  // mon and neg_mon: the node, and the direction 1 x, 2 y, 3 z
};

// Whether `q` is a truss's monitored displacement (mon, neg_mon).
inline bool is_monitor(const Quantity& q) {
  return q.kind == Quantity::mon || q.kind == Quantity::neg_mon;
}
// The index of monitored displacement `q` among the run's monitors; empty when it has none.
std::optional<size_t> monitor_index(const Quantity& q, const Path& p);

// Reads a quantity name; empty when it is none.
std::optional<Quantity> parse_quantity(const std::string& text);
std::string quantity_name(const Quantity& q);
// The axis label: the name and what it is ("DT(4), z-displacement of node 2").
std::string quantity_label(const Quantity& q);

// The value of `q` at an increment of `p`; empty when the run does not give it.
std::optional<double> value(const Quantity& q, const Path& p, const Row& r);

// The horizontal quantity when none is given: the displacement that moves most over all
// runs, never a restrained one (the lowest number on a tie; DT(1) when nothing moves), sign
// flipped (-dtN) when it moves more the negative way than the positive one. When the first
// run is a truss's: of its monitored displacements the one that moves most over the runs
// that have it (the first on a tie), as -uNd when it moves mostly the negative way.
Quantity default_x(const std::vector<Path>& paths);

}  // namespace barpath
