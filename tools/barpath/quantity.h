// The quantities an axis can show, named as on the command line: dtN, -dtN, lambda, loadN,
// reacN, force, inc, pass, and a truss's displacements uNd and -uNd (node N, direction d: x, y
// or z), reactions reacNd and bar forces forceB (bar B). A truss's trace holds its monitored
// displacements; every other truss quantity comes from its fields file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/extract.h"

namespace barpath {

struct Quantity {
  enum Kind {
    dt,
    neg_dt,
    lambda,
    load,
    reac,
    force,
    inc,
    pass,
    mon,        // a truss's displacement
    neg_mon,    // the same, sign flipped
    node_reac,  // a truss's reaction
    bar_force   // a truss's bar force
  } kind = lambda;
  int var = 0;            // 1..5 for dt, neg_dt, load and reac
  int node = 0, dir = 0;  // mon, neg_mon and node_reac: the node, the direction 1 x, 2 y, 3 z
  int bar = 0;            // bar_force
};

// Whether `q` is a truss's displacement (mon, neg_mon).
inline bool is_monitor(const Quantity& q) {
  return q.kind == Quantity::mon || q.kind == Quantity::neg_mon;
}
// Whether `q` is a quantity of a truss's nodes or bars (which its fields file holds).
inline bool is_truss_quantity(const Quantity& q) {
  return is_monitor(q) || q.kind == Quantity::node_reac || q.kind == Quantity::bar_force;
}
// The name of truss quantity `q` as a column: u13z for -u13z too, reac1x, force7.
std::string field_name(const Quantity& q);
// The index of displacement `q` among the run's monitors; empty when it monitors no such one.
std::optional<size_t> monitor_index(const Quantity& q, const Path& p);
// The index of truss quantity `q` among those read from the run's fields file (Path::fields).
std::optional<size_t> field_index(const Quantity& q, const Path& p);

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
