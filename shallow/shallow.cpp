// The shallow bar: input and echo, internal force and tangent stiffness, axial-force update.
#include "shallow/shallow.h"

#include <cmath>

#include "common/stop/stop.h"
#include "common/structure/structure_input.h"

namespace nlbar::shallow {

void INPUT(Reader& IR, Report& IW, StructureData& d) {
  BARDAT& b = d.b;
  double EA = 0.0, AL = 0.0;
  const RecordRead bar(IR, kRecords[0], {d.NV, EA, AL, b.ANIT}, {});
  // The shallow bar has no separate modulus and area: E carries EA and ARA is 1.
  b.E = EA;
  b.ARA = 1.0;
  b.ALEN = AL;
  IW.write(
      R"(/ 1X "NV = NO. OF VARBLS. = " I5 / 1X "EA = " G13.5 / 1X "AL = EL. LENGTH = " G13.5 1X "ANIT = INIT. FORCE = " G13.5)"_layout,
      d.NV, EA, AL, b.ANIT);
  bar.check("NV", d.NV);
  // A bar without axial rigidity leaves the free variables of an unsprung structure without
  // stiffness.
  bar.check("EA", EA);
  // Every bar routine divides by the length.
  bar.check("AL", AL);
  // The bar's stiffness is EA / AL.
  if (!std::isfinite(EA / AL))
    bar.refuse("AL", "EA / AL, the axial stiffness of the bar, overflows");

  RecordRead(IR, kRecords[1], {b.Z}, {});
  IW.write(R"(/ 1X "Z CO-ORD OF NODE 1 = " G13.5 1X "Z CO-ORD OF NODE 2 = " G13.5)"_layout, b.Z[0],
           b.Z[1]);

  read_loads_supports_springs(IR, IW, d);
}

}  // namespace nlbar::shallow
