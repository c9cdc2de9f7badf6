// The large-strain bar: reading and echo of the structure and bar data that open the input of
// the large-strain programs, and the initial bar length from the node co-ordinates.
#include <cmath>
#include <string>

#include "common/stop.h"
#include "common/structure_input.h"
#include "large/large.h"

namespace nlbar::large {

void INPUT(double& E, double& ARA, double& ALEN, Vec& QFI, Node2& X, Node2& Z, double& ANIT,
           IVec& IBC, Reader& IR, Report& IW, std::array<double, 4>& SPRK,
           std::array<int, 4>& IVSPR, int& NSPR, int& NV, double& K15, double& POISS, int& ITYPE) {
  // The element type is checked only after its echo, so its place in the file is kept here.
  int itype_line = 0;
  std::string itype_text;
  {
    auto r = IR.read();
    r(NV, "NV");
    r(ITYPE, "ITYPE");
    itype_line = IR.last_line();
    itype_text = IR.last_text();
    r(E, "E");
    r(ARA, "ARA");
    r(POISS, "POISS");
    r(ANIT, "ANIT");
  }
  IW.write(
      R"(/ 1X "NV = NO. OF VARBLS. = " I5 / 1X "E = " G13.5 / 1X "ARA = EL. INIT. AREA = " G13.5 / 1X "POISS = " G13.5 / 1X "ANIT = INIT. FORCE = " G13.5)",
      {NV, E, ARA, POISS, ANIT});
  IW.write(
      R"(/ 1X "ELEMENT TYPE = " I5 / 3X "= 1, GREENS STRAIN" / 3X "= 2, ENGNG. STRAIN" / 3X "= 3, LOG STRAIN" / 3X "= 4 LOG STRAIN WITH VOLUME CHANGES")",
      {ITYPE});
  if (NV != 4 && NV != 5) throw Stop{"INPUT 1000", kExitInput};
  // Any other type would silently fall into one of the strain branches of the bar routines
  // (Green's strain below 1, a log strain above 4) or into the unit tangent of type 0.
  if (ITYPE < 1 || ITYPE > 4)
    throw InputError(IR.file(), itype_line, "ITYPE", itype_text, "outside 1 to 4");

  {
    auto r = IR.read();
    r(X[0], "X", 1);
    r(X[1], "X", 2);
  }
  {
    auto r = IR.read();
    r(Z[0], "Z", 1);
    r(Z[1], "Z", 2);
  }
  IW.write(R"(/ 1X "X CO-ORD OF NODE 1 = " G13.5 1X "X CO-ORD OF NODE 2 = " G13.5)", {X[0], X[1]});
  IW.write(R"(/ 1X "Z CO-ORD OF NODE 1 = " G13.5 1X "Z CO-ORD OF NODE 2 = " G13.5)", {Z[0], Z[1]});

  const double x0 = X[1] - X[0];
  const double z0 = Z[1] - Z[0];
  ALEN = std::sqrt(x0 * x0 + z0 * z0);
  // Strains, forces and tangents all divide by the initial length.
  if (ALEN == 0.0)
    throw InputError(IR.file(), IR.last_line(), "ALEN", "0", "nodes 1 and 2 coincide");

  read_loads_supports_springs(IR, IW, NV, QFI, IBC, NSPR, IVSPR, SPRK, K15);
}

}  // namespace nlbar::large
