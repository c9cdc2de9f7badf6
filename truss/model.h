// The truss as read: nodes, bars, boundary codes, loads, springs and monitored directions, and
// the numbering of its degrees of freedom (direction-major: every node's x, then y, then z).
#pragma once

#include <vector>

namespace nlbar::truss {

struct TrussBar {
  int I;
  int J;
  double E;
  double ARA;
  double POISS;
  double ANIT;
  double ALEN;
};
struct TrussSpring {
  int NODE;
  int DIR;
  double K;
  int dof;
};
struct TrussMonitor {
  int NODE;
  int DIR;
  int dof;
};
struct TrussData {
  int NN = 0, NB = 0, NDIM = 0, ITYPE = 0;
  std::vector<double> X, Y, Z;  // per node (Y all 0 in the plane)
  std::vector<TrussBar> bars;   // ALEN: initial length from the co-ordinates
  std::vector<int> IBC;         // per dof (size NV): 0 free, 1 restrained, -1 prescribed
  std::vector<double> QFI;      // per dof: load, or prescribed displacement, at factor 1
  std::vector<TrussSpring> springs;
  std::vector<TrussMonitor> monitors;
  int NV() const { return NN * NDIM; }
  int slot(int DIR) const;  // DIR 1/2/3 -> direction slot
  int dof(int node, int slot) const { return slot * NN + (node - 1); }
};

}  // namespace nlbar::truss
