// Automatic increment sizing of the path-following program: the next load-factor increment
// (load control) or desired arc length (arc-length control) from the work the last increment
// took, and the set-back of an increment that failed to converge.
#pragma once

#include "common/types.h"

namespace nlbar::arc {

// ITE >= ITEMX is a failed increment: DT, AN and FACTOT go back to DT0, AN0 and FACTOT0 and
// the step is cut by 0.5 to 0.1 after how far BETA stayed above BETOK. Otherwise the step is
// scaled by sqrt(ITDES / (ITE - 1)), or by 1000 when the predictor needed no correction.
// The result is held within the maximum, then the minimum (the minimum wins when larger).
void AUTINC(int IARC, int ITE, int ITEMX, double& FACI, double FACMX, double FACMN, double DL,
            double& DLDES, double DLMX, double DLMN, double BETOK, double BETA, Vec& DT,
            const Vec& DT0, double& AN, double AN0, int NV, int ITDES, double& FACTOT,
            double FACTOT0);

}  // namespace nlbar::arc
