// The large-strain bar between two nodes in the plane or in space: its state update (axial
// force, current length and area from the displacements of its ends) and its internal force
// vector and tangent stiffness, for the four strain measures of the one bar (ITYPE 1 Green's
// strain, 2 engineering strain, 3 logarithmic strain, 4 logarithmic strain with volume change).
// The element's local vector is ordered (x_i, x_j, [y_i, y_j,] z_i, z_j): in the plane it is
// the one bar's (u1, u2, w1, w2), and the arithmetic is the one bar's, operation for operation.
#pragma once

#include <array>

#include "common/structure/bar_model.h"
#include "common/types/types.h"
#include "truss/model.h"

namespace nlbar::truss {

// A local vector (2 * NDIM entries used) and the upper triangle of a local matrix.
using Local = std::array<double, 6>;
using LocalMatrix = ColMatrix<6>;

// What the element reads of one bar: the directions (2 or 3), the strain measure, the bar's
// data and the initial co-ordinates of its ends by direction slot (x, [y,] z).
struct SpaceBar {
  int NDIM;
  int ITYPE;
  const TrussBar& bar;
  std::array<double, 3> from;  // node I
  std::array<double, 3> to;    // node J
};

// The bar's state that the update leaves and the element reads: current length and area.
struct BarGeometry {
  double ALN;
  double ARN;
};

// The bar `b` of the truss as the element reads it.
SpaceBar space_bar(const TrussData& d, int b);

// The local displacements of `bar` gathered from the structure's total displacements.
Local gather(const TrussData& d, const TrussBar& bar, const double* DT);

// The local entry `k` (0 to 2 NDIM - 1) of a bar's structure dof.
int local_dof(const TrussData& d, const TrussBar& bar, int k);

// The current length of `sb` at the local displacements u.
double current_length(const SpaceBar& sb, const Local& u);
// The bar's strain in its measure ITYPE at the local displacements u and the current length L
// (Green's and the engineering strain from the displacements, the log strains from L).
double strain(const SpaceBar& sb, const Local& u, double L);

// ELUPDT in space: axial force, current length and area from the local displacements u.
BarUpdate update(const SpaceBar& sb, const Local& u);

// The local internal force vector at the state's length and the axial force AN.
void form_forces(const SpaceBar& sb, const BarGeometry& g, double AN, const Local& u, Local& FI);

// The upper triangle of the local tangent at the state's length and area and the force AN.
void form_tangent(const SpaceBar& sb, const BarGeometry& g, double AN, const Local& u,
                  LocalMatrix& K);

}  // namespace nlbar::truss
