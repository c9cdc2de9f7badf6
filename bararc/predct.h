// The increment predictor of the path-following program: the one-time switch from load
// control to arc-length control, the load-factor increment (given, or from the desired arc
// length with its sign from the negative-pivot count) and the predicted displacements.
#pragma once

#include "common/report.h"
#include "common/types.h"

namespace nlbar::arc {

// DPT holds the tangent displacements for the load factor 1 and DL their norm over the free
// variables. On return DT = DT0 + FACI x DPT, FACTOT is advanced by FACI and DL is the length
// of the increment (left as the norm with fixed increments, IAUTO = 0).
void PREDCT(int IAUTO, int& IARC, int NNEG, double& FACI, double& FACTOT, double& DL, double& DLDES,
            Vec& DT, const Vec& DT0, const Vec& DPT, int& ISWCH, double CSTIF, double CSTIFS,
            int NV, Report& IW, double& DLMX, double& DLMN);

}  // namespace nlbar::arc
