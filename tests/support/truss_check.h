// Test support for trusses: the fields file read back into states, and the equilibrium of a
// state computed from the bar formulas written out here, apart from the program's assembly:
// the strain of every bar from the node positions, its force, the nodal forces, the springs,
// and the out-of-balance forces at the free directions against the loads of the load factor.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "truss/model.h"

namespace nlbar::test {

// One state of a fields file: the load factor, every node's displacements (x, y, z; y 0 in
// the plane) and every bar's force.
struct FieldsState {
  int inc = 0;
  double load = 0.0;
  std::vector<std::array<double, 3>> u;
  std::vector<double> force;
};

inline double cell(const std::string& s) {
  return s.empty() ? 0.0 : std::stod(s);
}

// The states of the fields text, in the order of the file.
inline std::vector<FieldsState> read_fields(const std::string& text) {
  std::vector<FieldsState> states;
  std::istringstream in(text);
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (!header) {
      header = true;  // inc,kind,id,ux,uy,uz,force
      continue;
    }
    std::vector<std::string> c;
    std::stringstream ls(line);
    for (std::string part; std::getline(ls, part, ',');) c.push_back(part);
    while (c.size() < 7) c.emplace_back();
    const int inc = std::stoi(c[0]);
    if (c[1] == "load") {
      states.push_back({inc, cell(c[6]), {}, {}});
    } else if (c[1] == "node") {
      states.back().u.push_back({cell(c[3]), cell(c[4]), cell(c[5])});
    } else if (c[1] == "bar") {
      states.back().force.push_back(cell(c[6]));
    }
  }
  return states;
}

// What the independent check finds at a state: the largest difference between a bar's force in
// the file and its force from the node positions (relative to E ARA), and the out-of-balance
// norm at the free directions over the norm of the loads there (the convergence factor's
// measure).
struct Balance {
  double force_error = 0.0;
  double ratio = 0.0;
};

// Every node's displacements (x, y, z; y 0 in the plane).
using NodeVectors = std::vector<std::array<double, 3>>;

// A bar at displacements u: its axial force N, and N over the reference length (Green's strain's
// force is per initial length, the others' per current length) that times the bar vector v
// (from node I to node J, deformed) is the force the bar pulls node I with.
struct BarPull {
  double N = 0.0;
  double f = 0.0;
  std::array<double, 3> v{};
};

inline BarPull bar_pull(const truss::TrussData& t, int k, const NodeVectors& u) {
  const truss::TrussBar& bar = t.bars[k];
  auto x0 = [&](int n, int d) { return (d == 0 ? t.X : d == 1 ? t.Y : t.Z)[n - 1]; };
  BarPull p;
  double L2 = 0.0, L02 = 0.0;
  for (int d = 0; d < 3; ++d) {
    const double v0 = x0(bar.J, d) - x0(bar.I, d);
    p.v[d] = v0 + u[bar.J - 1][d] - u[bar.I - 1][d];
    L2 += p.v[d] * p.v[d];
    L02 += v0 * v0;
  }
  const double L = std::sqrt(L2), L0 = std::sqrt(L02);
  double e = 0.0, A = bar.ARA;
  if (t.ITYPE == 1) e = (L2 - L02) / (2.0 * L02);
  if (t.ITYPE == 2) e = (L - L0) / L0;
  if (t.ITYPE >= 3) e = std::log(L / L0);
  if (t.ITYPE == 4) A = bar.ARA * std::pow(L0 / L, 2.0 * bar.POISS);
  p.N = bar.E * A * e + bar.ANIT;
  p.f = t.ITYPE == 1 ? p.N / L0 : p.N / L;
  return p;
}

// The axis (0 x, 1 y, 2 z) of a node's degree of freedom in slot `slot`.
inline int axis_of(const truss::TrussData& t, int slot) {
  return t.NDIM == 3 ? slot : (slot == 0 ? 0 : 2);
}

// The internal forces at displacements u, by node and axis: what the bars and the springs take
// from the nodes (in equilibrium, the loads).
inline NodeVectors internal_forces(const truss::TrussData& t, const NodeVectors& u) {
  NodeVectors F(t.NN, {0.0, 0.0, 0.0});
  for (int k = 0; k < t.NB; ++k) {
    const BarPull p = bar_pull(t, k, u);
    for (int d = 0; d < 3; ++d) {
      F[t.bars[k].I - 1][d] -= p.f * p.v[d];
      F[t.bars[k].J - 1][d] += p.f * p.v[d];
    }
  }
  for (const truss::TrussSpring& sp : t.springs) {
    const int a = axis_of(t, t.slot(sp.DIR));
    F[sp.NODE - 1][a] += sp.K * u[sp.NODE - 1][a];
  }
  return F;
}

inline Balance check_equilibrium(const truss::TrussData& t, const FieldsState& s) {
  Balance b;
  for (int k = 0; k < t.NB; ++k) {
    const truss::TrussBar& bar = t.bars[k];
    b.force_error =
        std::max(b.force_error, std::fabs(bar_pull(t, k, s.u).N - s.force[k]) / (bar.E * bar.ARA));
  }
  const NodeVectors F = internal_forces(t, s.u);
  double rr = 0.0, qq = 0.0;
  for (int n = 1; n <= t.NN; ++n)
    for (int slot = 0; slot < t.NDIM; ++slot) {
      const int i = t.dof(n, slot);
      if (t.IBC[i] != 0) continue;
      const double q = s.load * t.QFI[i];
      const double res = q - F[n - 1][axis_of(t, slot)];
      rr += res * res;
      qq += q * q;
    }
  b.ratio = std::sqrt(rr) / std::sqrt(qq);
  return b;
}

}  // namespace nlbar::test
