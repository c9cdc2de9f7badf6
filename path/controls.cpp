// The solution controls of the path-following program as one value.
#include "path/controls.h"

namespace nlbar::arc {

// Reading goes through INPUT2, which splits the input between the returned value and the shared
// records in sh. The trace therefore needs both, and the sh passed to it must be the one the
// controls were read into.
SolutionControls read_solution_controls(Reader& IR, Report& IW, Codes IBC, Shared& sh) {
  SolutionControls c;
  INPUT2(IR, IW, IBC, c, sh);
  return c;
}

SolutionControls read_solution_controls(Reader& IR, Report& IW, const StructureData& d,
                                        Shared& sh) {
  // INPUT2 scans every code it is given for a negative one, so slots past NV must be cut off or
  // they could count as prescribed displacements.
  return read_solution_controls(IR, IW, first(d.IBC, d.NV), sh);
}

void trace_solution_controls(Trace& TR, const SolutionControls& c, const Shared& sh) {
  const ITCTL& it = sh.itctl;
  TR.constant("FACI", c.FACI);
  TR.constant("NINC", c.NINC);
  TR.constant("IWRIT", c.IWRIT);
  TR.constant("IAUTO", it.IAUTO);
  TR.constant("IARC", c.IARC);
  TR.constant("IACC", sh.accdat.IACC);
  TR.constant("IRES", c.IRES);
  TR.constant("BETOK", c.BETOK);
  TR.constant("ITERTY", c.ITERTY);
  TR.constant("ITEMX", it.ITEMX);
  TR.constant("ILSMX", sh.lsdata.ILSMX);
  // The conditions from here on mirror those under which INPUT2 reads each group, so a change to
  // one needs the same change in the other.
  if (sh.lsdata.ILSMX != 0) {
    TR.constant("PERMLS", sh.lsdata.PERMLS);
    TR.constant("AMPMX", sh.lsdata.AMPMX);
    TR.constant("ETMXA", sh.lsdata.ETMXA);
    TR.constant("ETMNA", sh.lsdata.ETMNA);
  }
  if (it.IAUTO == 1) {
    TR.constant("ITDES", c.ITDES);
    TR.constant("FACMX", c.FACMX);
    TR.constant("FACMN", c.FACMN);
    TR.constant("ISWCH", c.ISWCH);
    // With IAUTO = 1 and ISWCH = 0, for example, ISWCH is recorded but CSTIFS, which was not read,
    // is left out.
    if (c.ISWCH == 1) TR.constant("CSTIFS", c.CSTIFS);
  }
  if (c.IARC == 1) {
    TR.constant("DLDES", c.DLDES);
    TR.constant("DLMX", c.DLMX);
    TR.constant("DLMN", c.DLMN);
  }
  if (sh.accdat.IACC == 1) {
    TR.constant("R1C", sh.accdat.R1C);
    TR.constant("R2C", sh.accdat.R2C);
  }
}

}  // namespace nlbar::arc
