// The shallow bar's element and state update: internal force vector, tangent stiffness and
// axial force from the total displacements.
#include "shallow/shallow.h"

namespace nlbar::shallow {

void form_element(BarView bar, ElementArgs args, ElementOut out, Writes w) {
  const BARDAT& d = bar.data;
  const Vec& DT = args.DT;
  const double AN = args.AN;
  Vec& FI = out.FI;
  Mat4& ESTIF = out.ESTIF;
  // Current slope of the bar: initial slope plus the rotation from the transverse displacements.
  const double beta = ((d.Z[1] - d.Z[0]) + (DT[3] - DT[2])) / d.ALEN;
  const double S = (d.E * d.ARA) / d.ALEN;
  if (args.ICODE != 2) {
    FI[0] = -1.0 * AN;
    FI[1] = 1.0 * AN;
    FI[2] = -beta * AN;
    FI[3] = beta * AN;
    if (w.IWRIT != 0)
      w.IW.write(R"(/ 1X "INT. FORCE VECT. FOR TRUSS EL IS " / 1X 4G13.5)"_layout, first(FI, 4));
  }
  if (args.ICODE != 1) {
    ESTIF(0, 0) = 1.0;
    ESTIF(0, 1) = -1.0;
    ESTIF(0, 2) = beta;
    ESTIF(0, 3) = -beta;
    ESTIF(1, 1) = 1.0;
    ESTIF(1, 2) = -beta;
    ESTIF(1, 3) = beta;
    ESTIF(2, 2) = beta * beta;
    ESTIF(2, 3) = -ESTIF(2, 2);
    ESTIF(3, 3) = beta * beta;
    for (int i = 0; i < 4; ++i)
      for (int j = i; j < 4; ++j) ESTIF(i, j) = ESTIF(i, j) * S;
    // Geometric stiffness of the axial force on the transverse pair.
    const double G = AN / d.ALEN;
    ESTIF(2, 2) = ESTIF(2, 2) + G;
    ESTIF(2, 3) = ESTIF(2, 3) - G;
    ESTIF(3, 3) = ESTIF(3, 3) + G;
    if (w.IWRIT != 0) {
      w.IW.write(R"(/ 1X "TAN. STIFF. MATRIX FOR TRUSS EL. IS" /)"_layout);
      for (int i = 0; i < 4; ++i)
        w.IW.write(R"(1X 4G13.5)"_layout, ESTIF(i, 0), ESTIF(i, 1), ESTIF(i, 2), ESTIF(i, 3));
    }
  }
}

BarUpdate update(BarView bar, const Vec& DT, Writes w) {
  const BARDAT& d = bar.data;
  const double S = (d.E * d.ARA) / d.ALEN;
  const double U = DT[1] - DT[0];
  const double W = DT[3] - DT[2];
  const double Z0 = d.Z[1] - d.Z[0];
  // Shallow-bar strain times the length: U + Z0 W / AL + W^2 / (2 AL), always from the totals.
  double AN = ((W * W) / d.ALEN * 0.5 + (Z0 * W) / d.ALEN) + U;
  AN = AN * S + d.ANIT;
  if (w.IWRIT != 0) w.IW.write(R"(/ 1X "AXIAL FORCE AN = " G13.5)"_layout, AN);
  return {AN, d.ALEN, d.ARA};
}

}  // namespace nlbar::shallow
