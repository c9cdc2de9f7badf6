// The large-strain bar: state update (current length, area and axial force from the total
// displacements) and the internal force vector and tangent stiffness for the four strain
// measures.
#include <cmath>

#include "large/large.h"

namespace nlbar::large {

void form_element(BarView bar, ElementArgs args, ElementOut out, Writes w) {
  const BARDAT& d = bar.data;
  const Node2& X = d.X;
  const Node2& Z = d.Z;
  const Vec& DT = args.DT;
  const double AN = args.AN;
  const int ITYPE = bar.state.ITYPE;
  const double ARN = bar.state.ARN;
  Vec& FI = out.FI;
  Mat4& ESTIF = out.ESTIF;
  const double L0 = d.ALEN;
  const double r = L0 / bar.state.ALN;
  // Current projections of the bar; the direction of the force follows the deformed bar.
  const double dx = X[1] + DT[1] - X[0] - DT[0];
  const double dz = Z[1] + DT[3] - DT[2] - Z[0];

  if (args.ICODE != 2) {
    // Green's strain is work-conjugate to the force per initial length, the other measures
    // to the true force N over the current length.
    double f = AN / L0;
    if (ITYPE > 1) f = r * f;
    FI[0] = -(f * dx);
    FI[1] = -FI[0];
    FI[2] = -(f * dz);
    FI[3] = -FI[2];
    if (w.IWRIT != 0)
      w.IW.write(R"(/ 1X "INT. FORCE VECT. FOR TRUSS EL IS " / 1X 4G13.5)"_layout, first(FI, 4));
  }

  if (args.ICODE != 1) {
    const double b[4] = {-dx, dx, -dz, dz};
    const double EA = d.E * ARN;
    const double m0 = 1.0 / ((L0 * L0) * L0);
    // Material coefficient: the derivative of the force per unit length with respect to the
    // length, which for the measures other than Green's strain loses part of the force
    // (N r for the engineering strain, k N for the log strains) and gains powers of L0 / L.
    double m = 0.0;
    if (ITYPE == 1) {
      m = EA * m0;
    } else if (ITYPE == 2) {
      m = (EA - AN * r) * r * r * m0;
    } else {  // ITYPE 3 or 4: the input admits only 1 to 4
      const double c = ITYPE == 3 ? 0.5 : 0.0;
      const double k = 1.0 + 0.5 * c;
      m = (EA - k * AN) * ((r * r) * (r * r)) * m0;
    }
    for (int J = 0; J < 4; ++J)
      for (int I = 0; I <= J; ++I) ESTIF(I, J) = b[I] * b[J] * m;
    // Geometric (initial-stress) part: the force turning with the bar.
    double g = AN / L0;
    if (ITYPE >= 2) g = r * g;
    ESTIF(0, 0) = ESTIF(0, 0) + g;
    ESTIF(1, 1) = ESTIF(1, 1) + g;
    ESTIF(2, 2) = ESTIF(2, 2) + g;
    ESTIF(3, 3) = ESTIF(3, 3) + g;
    ESTIF(0, 1) = ESTIF(0, 1) - g;
    ESTIF(2, 3) = ESTIF(2, 3) - g;
    if (w.IWRIT != 0) {
      w.IW.write(R"(/ 1X "TAN. STIFF. MATRIX FOR TRUSS EL. IS" /)"_layout);
      for (int I = 0; I < 4; ++I)
        w.IW.write(R"(1X 7G13.5)"_layout, ESTIF(I, 0), ESTIF(I, 1), ESTIF(I, 2), ESTIF(I, 3));
    }
  }
}

BarUpdate update(BarView bar, const Vec& DT, Writes w) {
  const BARDAT& d = bar.data;
  const Node2& X = d.X;
  const Node2& Z = d.Z;
  const int ITYPE = bar.state.ITYPE;
  const double ARA = d.ARA;
  const double L0 = d.ALEN;
  const double dx = X[1] + DT[1] - X[0] - DT[0];
  const double dz = Z[1] + DT[3] - DT[2] - Z[0];
  const double ALN = std::sqrt(dx * dx + dz * dz);
  const double L = ALN;

  double e = 0.0;
  if (ITYPE <= 2) {
    // Green's strain straight from the displacements: the linear term b0 . DT plus the
    // quadratic term, so that a small strain is not the difference of two nearly equal lengths.
    const double x0 = X[1] - X[0];
    const double z0 = Z[1] - Z[0];
    const double u = DT[1] - DT[0];
    const double w = DT[3] - DT[2];
    double b0[4];
    b0[0] = -x0 / (L0 * L0);
    b0[1] = -b0[0];
    b0[2] = -z0 / (L0 * L0);
    b0[3] = -b0[2];
    for (int I = 0; I < 4; ++I) e = e + DT[I] * b0[I];
    e = e + (u * u + w * w) * 0.5 / (L0 * L0);
    // (L - L0) / L0 = (L^2 - L0^2) / (L0 (L + L0)) = 2 L0 eG / (L + L0), without cancellation.
    if (ITYPE == 2) e = L0 * e * 2.0 / (L + L0);
  } else {
    e = std::log(L / L0);
  }

  double ARN = ARA;
  // Volume change with Poisson's ratio: each lateral dimension scales by (L / L0)^-POISS.
  if (ITYPE == 4) ARN = ARA * std::pow(L0 / L, 2.0 * bar.state.POISS);

  const double AN = d.E * ARN * e + d.ANIT;
  if (w.IWRIT != 0)
    w.IW.write(
        R"(/ 1X "AXIAL FORCE AN = " G13.5 / 1X "NEW LENGTH, ALN = " G13.4 / 1X "NEW AREA, ARN = " G13.4)"_layout,
        AN, ALN, ARN);
  return {AN, ALN, ARN};
}

}  // namespace nlbar::large
