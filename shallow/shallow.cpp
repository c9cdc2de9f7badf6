// The shallow bar: input and echo, internal force and tangent stiffness, axial-force update.
#include "shallow/shallow.h"

#include <cmath>

#include "common/stop.h"
#include "common/structure_input.h"

namespace nlbar::shallow {

void INPUT(double& E, double& ARA, double& ALEN, Vec& QFI, Node2& /*X*/, Node2& Z, double& ANIT,
           IVec& IBC, Reader& IR, Report& IW, std::array<double, 4>& SPRK,
           std::array<int, 4>& IVSPR, int& NSPR, int& NV, double& K15, double& /*POISS*/,
           int& /*ITYPE*/) {
  double EA = 0.0, AL = 0.0;
  const RecordRead bar(IR, kRecords[0], {NV, EA, AL, ANIT}, {});
  // The shallow bar has no separate modulus and area: E carries EA and ARA is 1.
  E = EA;
  ARA = 1.0;
  ALEN = AL;
  IW.write(
      R"(/ 1X "NV = NO. OF VARBLS. = " I5 / 1X "EA = " G13.5 / 1X "AL = EL. LENGTH = " G13.5 1X "ANIT = INIT. FORCE = " G13.5)",
      {NV, EA, AL, ANIT});
  bar.check("NV", NV);
  // A bar without axial rigidity leaves the free variables of an unsprung structure without
  // stiffness.
  bar.check("EA", EA);
  // Every bar routine divides by the length.
  bar.check("AL", AL);
  // The bar's stiffness is EA / AL.
  if (!std::isfinite(EA / AL))
    bar.refuse("AL", "EA / AL, the axial stiffness of the bar, overflows");

  RecordRead(IR, kRecords[1], {Z}, {});
  IW.write(R"(/ 1X "Z CO-ORD OF NODE 1 = " G13.5 1X "Z CO-ORD OF NODE 2 = " G13.5)", {Z[0], Z[1]});

  read_loads_supports_springs(IR, IW, NV, QFI, IBC, NSPR, IVSPR, SPRK, K15);
}

void ELEMNT(Vec& FI, Mat4& ESTIF, double AN, const Node2& /*X*/, const Node2& Z, const Vec& DT,
            double E, double ARA, double ALEN, int IWRIT, Report& IW, int ICODE, int /*ITYPE*/,
            double /*ALN*/, double /*ARN*/) {
  // Current slope of the bar: initial slope plus the rotation from the transverse displacements.
  const double beta = ((Z[1] - Z[0]) + (DT[3] - DT[2])) / ALEN;
  const double S = (E * ARA) / ALEN;
  if (ICODE != 2) {
    FI[0] = -1.0 * AN;
    FI[1] = 1.0 * AN;
    FI[2] = -beta * AN;
    FI[3] = beta * AN;
    if (IWRIT != 0)
      IW.write(R"(/ 1X "INT. FORCE VECT. FOR TRUSS EL IS " / 1X 4G13.5)", {first(FI, 4)});
  }
  if (ICODE != 1) {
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
    const double G = AN / ALEN;
    ESTIF(2, 2) = ESTIF(2, 2) + G;
    ESTIF(2, 3) = ESTIF(2, 3) - G;
    ESTIF(3, 3) = ESTIF(3, 3) + G;
    if (IWRIT != 0) {
      IW.write(R"(/ 1X "TAN. STIFF. MATRIX FOR TRUSS EL. IS" /)");
      for (int i = 0; i < 4; ++i)
        IW.write(R"(1X 4G13.5)", {ESTIF(i, 0), ESTIF(i, 1), ESTIF(i, 2), ESTIF(i, 3)});
    }
  }
}

void ELUPDT(double& AN, double ANIT, double E, double ARA, double ALEN, const Node2& /*X*/,
            const Node2& Z, const Vec& DT, int IWRIT, Report& IW, int /*ITYPE*/, double& /*ARN*/,
            double& /*ALN*/, double /*POISS*/) {
  const double S = (E * ARA) / ALEN;
  const double U = DT[1] - DT[0];
  const double W = DT[3] - DT[2];
  const double Z0 = Z[1] - Z[0];
  // Shallow-bar strain times the length: U + Z0 W / AL + W^2 / (2 AL), always from the totals.
  AN = ((W * W) / ALEN * 0.5 + (Z0 * W) / ALEN) + U;
  AN = AN * S + ANIT;
  if (IWRIT != 0) IW.write(R"(/ 1X "AXIAL FORCE AN = " G13.5)", {AN});
}

}  // namespace nlbar::shallow
