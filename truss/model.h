// The truss as read: nodes, bars with their initial lengths, the codes and values of every
// degree of freedom, the springs to ground and the monitored displacements, and the numbering
// of the degrees of freedom that every part of the truss program shares.
//
// Numbering: NV = NN * NDIM; direction slot 0 is x, 1 is y (NDIM 3 only), NDIM - 1 is z, and
// dof(node, slot) = slot * NN + (node - 1). Direction-major, so that one bar in the plane has
// the variable order (u1, u2, w1, w2) of the two-node bar programs.
#pragma once

#include <span>
#include <vector>

namespace nlbar::truss {

struct TrussBar {
  int I;
  int J;
  double E;
  double ARA;
  double POISS;
  double ANIT;
  double ALEN;  // from the node co-ordinates
};

struct TrussSpring {
  int NODE;
  int DIR;  // 1 x, 2 y, 3 z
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
  std::vector<TrussBar> bars;
  std::vector<int> IBC;     // per dof: 0 free, 1 restrained, -1 prescribed
  std::vector<double> QFI;  // per dof: load, or prescribed displacement, at factor 1
  std::vector<TrussSpring> springs;
  std::vector<TrussMonitor> monitors;
  int NV() const { return NN * NDIM; }
  // DIR 1/2/3 -> direction slot: x 0, y 1, z NDIM - 1.
  int slot(int DIR) const { return DIR == 1 ? 0 : DIR == 2 ? 1 : NDIM - 1; }
  int dof(int node, int slot) const { return slot * NN + (node - 1); }
};

// One state of a run as its outputs take it (the fields file, the VTK files, a host's memory):
// its increment (0 the start), load factor, displacements and reactions per dof, and bar
// forces. REAC is empty where the state's reactions are not known: at the start of a restart
// run or of a structure prestressed by ANIT, where no out-of-balance has been evaluated.
struct TrussStateAt {
  int inc;
  double FACTOT;
  std::span<const double> DT;
  std::span<const double> AN;
  std::span<const double> REAC;
};

}  // namespace nlbar::truss
