// The solution controls of the path-following program: the groups of the input file that
// follow the structure section, each echoed as it is read, the optional groups read only when
// their switches ask for them, and the checks on switch combinations and values.
#pragma once

#include "bararc/records.h"
#include "common/reader.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar::arc {

// Reads groups 1 and 2 always, then the line-search group (ILSMX not 0), the automatic-
// increment groups (IAUTO = 1, the switch threshold only with ISWCH = 1), the arc-length
// group (IARC = 1) and the acceleration group (IACC = 1). IAUTO, ITEMX, the line-search
// controls, IACC, R1C and R2C go straight into the shared records. A value whose group is not
// read keeps what it held. Stops "INPUT2 1009" (acceleration with full Newton-Raphson or
// arc-length control) and "INPUT2 1100" (prescribed displacements with arc-length control and
// modified Newton-Raphson); throws InputError on a switch value with no defined meaning.
void INPUT2(double& FACI, int& NINC, int& IARC, double& BETOK, int& ITERTY, int& ITDES,
            double& FACMX, double& FACMN, double& DLDES, double& DLMX, double& DLMN, int& ISWCH,
            double& CSTIFS, const IVec& IBC, int NV, Reader& IR, Report& IW, int& IWRIT, int& IRES,
            Shared& sh);

}  // namespace nlbar::arc
