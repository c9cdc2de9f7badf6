// The shallow bar: input and echo, internal force and tangent stiffness, axial-force update.
#include "shallow/shallow.h"

#include <cmath>

#include "common/stop/stop.h"
#include "common/structure/structure_input.h"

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
      R"(/ 1X "NV = NO. OF VARBLS. = " I5 / 1X "EA = " G13.5 / 1X "AL = EL. LENGTH = " G13.5 1X "ANIT = INIT. FORCE = " G13.5)"_layout,
      NV, EA, AL, ANIT);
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
  IW.write(R"(/ 1X "Z CO-ORD OF NODE 1 = " G13.5 1X "Z CO-ORD OF NODE 2 = " G13.5)"_layout, Z[0],
           Z[1]);

  read_loads_supports_springs(IR, IW, NV, QFI, IBC, NSPR, IVSPR, SPRK, K15);
}

}  // namespace nlbar::shallow
