// The large-strain bar: reading and echo of the structure and bar data that open the input of
// the large-strain programs, and the initial bar length from the node co-ordinates.
#include <charconv>
#include <cmath>
#include <string>

#include "common/stop/stop.h"
#include "common/structure/structure_input.h"
#include "large/large.h"

namespace nlbar::large {

namespace {

// The shortest text that reads back to `v` ("inf" for an infinity).
std::string shortest(double v) {
  char s[32];
  const auto [p, ec] = std::to_chars(s, s + sizeof s, v);
  static_cast<void>(ec);
  return std::string(s, p);
}

}  // namespace

void INPUT(Reader& IR, Report& IW, StructureData& d) {
  BARDAT& b = d.b;
  BARSTA& s = d.s;
  // NV and the element type are checked only after their echo.
  const RecordRead bar(IR, kRecords[0], {d.NV, s.ITYPE, b.E, b.ARA, s.POISS, b.ANIT}, {});
  IW.write(
      R"(/ 1X "NV = NO. OF VARBLS. = " I5 / 1X "E = " G13.5 / 1X "ARA = EL. INIT. AREA = " G13.5 / 1X "POISS = " G13.5 / 1X "ANIT = INIT. FORCE = " G13.5)"_layout,
      d.NV, b.E, b.ARA, s.POISS, b.ANIT);
  IW.write(
      R"(/ 1X "ELEMENT TYPE = " I5 / 3X "= 1, GREENS STRAIN" / 3X "= 2, ENGNG. STRAIN" / 3X "= 3, LOG STRAIN" / 3X "= 4 LOG STRAIN WITH VOLUME CHANGES")"_layout,
      s.ITYPE);
  bar.check("NV", d.NV);
  // Any other type would silently fall into one of the strain branches of the bar routines
  // (Green's strain below 1, a log strain above 4) or into the unit tangent of type 0.
  bar.check("ITYPE", s.ITYPE);
  // Every stiffness of the bar is a multiple of its axial stiffness E ARA; the area is also a
  // divisor of the stress and a base of the area update of type 4.
  bar.check("E", b.E);
  bar.check("ARA", b.ARA);
  if (!std::isfinite(b.E * b.ARA)) bar.refuse("ARA", "E * ARA, the axial stiffness EA, overflows");
  // Type 4 scales the area by (ALEN / ALN)^(2 POISS); a ratio outside the range of an
  // isotropic material is most likely a slip, but it is computed with all the same.
  if (s.ITYPE == 4 && !(s.POISS >= -1.0 && s.POISS <= 0.5))
    bar.warn("POISS",
             "is outside -1 to 0.5 (no isotropic material has it); element type 4 uses "
             "it as it stands");

  const RecordRead x(IR, kRecords[1], {b.X}, {});
  const RecordRead z(IR, kRecords[2], {b.Z}, {});
  IW.write(R"(/ 1X "X CO-ORD OF NODE 1 = " G13.5 1X "X CO-ORD OF NODE 2 = " G13.5)"_layout, b.X[0],
           b.X[1]);
  IW.write(R"(/ 1X "Z CO-ORD OF NODE 1 = " G13.5 1X "Z CO-ORD OF NODE 2 = " G13.5)"_layout, b.Z[0],
           b.Z[1]);

  const double x0 = b.X[1] - b.X[0];
  const double z0 = b.Z[1] - b.Z[0];
  b.ALEN = std::sqrt(x0 * x0 + z0 * z0);
  // Strains, forces and tangents all divide by the initial length. The refusal is made on the
  // line of the last co-ordinate, or on the co-ordinates written with a decimal comma.
  const RecordRead& nodes = x.joined() ? x : z;
  if (b.ALEN == 0.0) nodes.refuse_derived("ALEN", "0", "nodes 1 and 2 coincide");
  // The tangent divides by the cube of the length: a length whose cube overflows would leave a
  // bar without stiffness.
  if (!std::isfinite((b.ALEN * b.ALEN) * b.ALEN))
    nodes.refuse_derived("ALEN", shortest(b.ALEN),
                         "the length from the node co-ordinates overflows (or its cube does)");

  read_loads_supports_springs(IR, IW, d);
}

}  // namespace nlbar::large
