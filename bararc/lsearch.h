// The line search of load-controlled iterations: the iterative correction is scaled by a step
// length at which the out-of-balance forces are nearly orthogonal to it, found by
// interpolation across a sign change of the residual ratio or by extrapolation, within bounds.
#pragma once

#include <array>

#include "bararc/pass.h"
#include "bararc/records.h"
#include "common/bar_model.h"
#include "common/report.h"
#include "common/types.h"

namespace nlbar::arc {

// Trials one search may make: the largest ILSMX the program accepts.
inline constexpr int kMaxLineSearches = 8;

// Trial step lengths and residual ratios of one search: slot 0 the start, then one slot per
// trial and one more for the step chosen after the last trial.
using LsArray = std::array<double, kMaxLineSearches + 2>;

// What a search leaves: Search::accepted (the step length in Pass::ETA; FI, AN, the bar state
// and, under full Newton-Raphson, the unfactorised tangent those of the accepted point),
// Search::uphill (the correction does not point downhill: nothing changed) or Search::failed
// (automatic increments: the increment ends as failed).
enum class Search { accepted, uphill, failed };

// Searches along the correction p.RHS from p.DT - p.RHS (p.DT holds the start plus the whole
// correction on entry). Stops "LSLOOP 1" for ILSMX > 8 and "LSLOOP 1002" on failure under
// fixed increments. The line-search controls come from p.sh.lsdata.
Search LSLOOP(Pass& p);

// The trials of one search so far: 0 to ILS evaluated, ETAS(ILS + 1) to be chosen. LIMHIT
// counts hits of the step-length limits in one search: 2 means the search has failed.
struct SearchTrials {
  int ILS;
  const LsArray& RATIOS;
  LsArray& ETAS;
  int& LIMHIT;
};

// Chooses ETAS(ILS + 1) within the limits AMPMX, ETMXA and ETMNA of ls. Interpolation brackets
// the zero of the ratio between the nearest trial with a negative ratio and the farthest trial
// short of it with a ratio not yet negative, or the start (step 0) when no trial is both.
void SEARCH(const SearchTrials& t, const LSDATA& ls, Writes w);

}  // namespace nlbar::arc
