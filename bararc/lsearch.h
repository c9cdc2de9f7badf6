// The line search of load-controlled iterations: the iterative correction is scaled by a step
// length at which the out-of-balance forces are nearly orthogonal to it, found by
// interpolation across a sign change of the residual ratio or by extrapolation, within bounds.
#pragma once

#include <array>

#include "bararc/records.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar::arc {

// Trials one search may make: the largest ILSMX the program accepts.
inline constexpr int kMaxLineSearches = 8;

// Trial step lengths and residual ratios of one search: slot 0 the start, then one slot per
// trial and one more for the step chosen after the last trial.
using LsArray = std::array<double, kMaxLineSearches + 2>;

// Searches along RHS from DT - RHS (DT holds the start plus the whole correction on entry).
// LSCODE = 0: accepted step length in ETA, FI, AN, the bar state (and, with ITERTY = 1, the
// unfactorised tangent K) those of the accepted point; 1: uphill start, nothing changed;
// 2: failure under automatic increments. Stops "LSLOOP 1" for ILSMX > 8 and "LSLOOP 1002" on
// failure under fixed increments. Bar data and line-search controls come from sh.
void LSLOOP(Vec& DT, const Vec& RHS, const IVec& IBC, int IWRIT, Report& IW, int ITERTY, int NV,
            Vec& FI, const Vec& QFI, Mat5& K, Mat4& ESTIF, double FACTOT, double& AN, double& ETA,
            int& LSCODE, Shared& sh);

// Chooses ETAS(ILS + 1) from the trials 0 to ILS. LIMHIT counts hits of the step-length
// limits in one search: 2 means the search has failed. Interpolation brackets the zero of the
// ratio between the nearest trial with a negative ratio and the farthest trial short of it
// with a ratio not yet negative, or the start (step 0) when no trial is both.
void SEARCH(int ILS, const LsArray& RATIOS, LsArray& ETAS, double AMPMX, double ETMXA, double ETMNA,
            int IWRIT, Report& IW, int& LIMHIT);

}  // namespace nlbar::arc
