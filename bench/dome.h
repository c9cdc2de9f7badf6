// Structures for the solver benchmarks. A single-layer triangulated lattice dome of R rings:
// the nodes of a hexagonal lattice (unit spacing) within R steps of the crown, lifted onto a
// spherical cap of rise a fifth of its radius, every lattice neighbour joined by a bar, the
// outer ring pinned, the crown loaded downwards; 3 R (R + 1) + 1 nodes, three dofs each. And a
// plane girder of n square panels (chords, posts and one diagonal a panel) on a pin and a
// roller, for structures of a few dofs, nearly all free (n = 0: one post on a spring).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "truss/model.h"

namespace nlbar::bench {

inline truss::TrussData lattice_dome(int R) {
  truss::TrussData d;
  d.NDIM = 3;
  d.ITYPE = 1;
  const double rho = R, f = 0.2 * R, S = (rho * rho + f * f) / (2.0 * f);
  std::map<std::pair<int, int>, int> number;  // axial lattice co-ordinates -> node
  std::vector<bool> edge;
  for (int q = -R; q <= R; ++q)
    for (int r = std::max(-R, -q - R); r <= std::min(R, -q + R); ++r) {
      const double x = q + 0.5 * r, y = 0.8660254037844386 * r;
      number[{q, r}] = static_cast<int>(d.X.size()) + 1;
      d.X.push_back(x);
      d.Y.push_back(y);
      d.Z.push_back(std::sqrt(std::max(0.0, S * S - x * x - y * y)) - (S - f));
      edge.push_back(std::max({std::abs(q), std::abs(r), std::abs(q + r)}) == R);
    }
  d.NN = static_cast<int>(d.X.size());
  for (const auto& [qr, a] : number)
    for (const auto& step : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 1}}) {
      const auto it = number.find({qr.first + step.first, qr.second + step.second});
      if (it == number.end()) continue;
      const int b = it->second;
      const auto p = static_cast<std::size_t>(a - 1), s = static_cast<std::size_t>(b - 1);
      const double dx = d.X[s] - d.X[p], dy = d.Y[s] - d.Y[p], dz = d.Z[s] - d.Z[p];
      d.bars.push_back({a, b, 2.0e5, 1.0e-3, 0.3, 0.0, std::sqrt(dx * dx + dy * dy + dz * dz)});
    }
  d.NB = static_cast<int>(d.bars.size());
  d.IBC.assign(static_cast<std::size_t>(d.NV()), 0);
  d.QFI.assign(static_cast<std::size_t>(d.NV()), 0.0);
  for (int n = 1; n <= d.NN; ++n)
    if (edge[static_cast<std::size_t>(n - 1)])
      for (int k = 0; k < 3; ++k) d.IBC[static_cast<std::size_t>(d.dof(n, k))] = 1;
  const int crown = number[{0, 0}];
  d.QFI[static_cast<std::size_t>(d.dof(crown, 2))] = -1.0;
  d.monitors.push_back({crown, 3, d.dof(crown, 2)});
  return d;
}

inline truss::TrussData girder(int n) {
  truss::TrussData d;
  d.NDIM = 2;
  d.ITYPE = 1;
  d.NN = 2 * (n + 1);
  for (int i = 0; i <= n; ++i)
    for (int level = 0; level < 2; ++level) {
      d.X.push_back(i);
      d.Y.push_back(0.0);
      d.Z.push_back(level);
    }
  const auto node = [](int i, int level) { return 2 * i + level + 1; };
  const auto bar = [&](int a, int b) {
    const auto p = static_cast<std::size_t>(a - 1), s = static_cast<std::size_t>(b - 1);
    const double dx = d.X[s] - d.X[p], dz = d.Z[s] - d.Z[p];
    d.bars.push_back({a, b, 2.0e5, 1.0e-3, 0.3, 0.0, std::sqrt(dx * dx + dz * dz)});
  };
  for (int i = 0; i <= n; ++i) {
    bar(node(i, 0), node(i, 1));
    if (i == n) break;
    bar(node(i, 0), node(i + 1, 0));
    bar(node(i, 1), node(i + 1, 1));
    bar(node(i, 0), node(i + 1, 1));
  }
  d.NB = static_cast<int>(d.bars.size());
  d.IBC.assign(static_cast<std::size_t>(d.NV()), 0);
  d.QFI.assign(static_cast<std::size_t>(d.NV()), 0.0);
  d.IBC[static_cast<std::size_t>(d.dof(node(0, 0), 0))] = 1;
  d.IBC[static_cast<std::size_t>(d.dof(node(0, 0), 1))] = 1;
  d.IBC[static_cast<std::size_t>(d.dof(node(n, 0), 1))] = 1;
  d.QFI[static_cast<std::size_t>(d.dof(node(n / 2, 1), 1))] = -1.0;
  // A lateral spring at the top of the last post: with no panel (n = 0) the post is a bar on a
  // pin held sideways by it, the one bar's kind of structure.
  d.springs.push_back({node(n, 1), 1, 10.0, d.dof(node(n, 1), 0)});
  return d;
}

}  // namespace nlbar::bench
