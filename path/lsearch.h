// The line search of load-controlled iterations: the iterative correction is scaled by a step
// length at which the out-of-balance forces are nearly orthogonal to it, found by
// interpolation across a sign change of the residual ratio or by extrapolation, within bounds.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "common/report/report.h"
#include "common/stop/stop.h"
#include "common/structure/bar_model.h"
#include "common/structure/structure.h"
#include "common/types/types.h"
#include "path/pass.h"
#include "path/records.h"

namespace nlbar::arc {

// Trial step lengths and residual ratios of one search: slot 0 the start, then one slot per
// trial and one more for the step chosen after the last trial.
using LsArray = std::array<double, kMaxLineSearches + 2>;

// What a search leaves: Search::accepted (the step length in Pass::ETA; FI, AN, the bar state
// and, under full Newton-Raphson, the unfactorised tangent those of the accepted point),
// Search::uphill (the correction does not point downhill: nothing changed) or Search::failed
// (automatic increments: the increment ends as failed).
enum class Search { accepted, uphill, failed };

// A failed search ends the run under fixed increments; automatic increments undo the
// increment and retry it smaller.
inline Search line_search_failed(const IterationRecords& sh) {
  if (sh.itctl.IAUTO == 0) throw Stop{"LSLOOP 1002", kExitAnalysis};
  return Search::failed;
}

// LSLOOP. Searches along the correction p.RHS from p.DT - p.RHS (p.DT holds the start plus the
// whole correction on entry). Stops "LSLOOP 1" for ILSMX above kMaxLineSearches (with the
// input's ILSMX_refusal as its explanation) and "LSLOOP 1002" on failure under
// fixed increments. The line-search controls come from p.sh.lsdata.
template <LinearSystem S>
Search line_search(Pass<S>& p);

// The trials of one search so far: 0 to ILS evaluated, ETAS(ILS + 1) to be chosen. LIMHIT
// counts hits of the step-length limits in one search: 2 means the search has failed.
struct SearchTrials {
  int ILS;
  const LsArray& RATIOS;
  LsArray& ETAS;
  int& LIMHIT;
};

// SEARCH. Chooses ETAS(ILS + 1) within the limits AMPMX, ETMXA and ETMNA of ls. Interpolation
// brackets the zero of the ratio between the nearest trial with a negative ratio and the farthest
// trial short of it with a ratio not yet negative, or the start (step 0) when no trial is both.
void next_step_length(const SearchTrials& t, const LSDATA& ls, Writes w);

template <LinearSystem S>
Search line_search(Pass<S>& p) {
  const LSDATA& ls = p.sh.lsdata;
  LineSearchTrials& trials = p.sh.lstrials;
  const Writes w = p.sys.writes();
  Report& IW = w.IW;
  const Codes IBC = p.sys.IBC();
  const int NV = p.sys.size();
  const auto& RHS = p.RHS;
  auto& DT = p.DT;
  if (ls.ILSMX > kMaxLineSearches) throw Stop{"LSLOOP 1", kExitInput, ls.ILSMX_refusal};

  // RSTART is minus the residual at the start, so s0 < 0 when the correction points downhill
  // on the energy along the line; the ratios below are measured against it.
  double s0 = 0.0;
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] == 0) s0 = s0 + RHS[i] * p.RSTART[i];
  }
  if (s0 >= 0.0) {
    IW.write(R"(/ 1X "RETURNS BECAUSE START INNER-PRODUCT UPHILL = " G13.5)"_layout, s0);
    return Search::uphill;
  }

  LsArray ETAS{};
  LsArray RATIOS{};
  RATIOS[0] = 1.0;
  ETAS[0] = 0.0;
  ETAS[1] = 1.0;
  int LIMHIT = 0;
  auto& W = p.W;
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] == 0) W[i] = DT[i] - RHS[i];
  }

  for (int ILS = 1; ILS <= ls.ILSMX; ++ILS) {
    if (w.IWRIT == 1) IW.write(R"(/ 1X "LINE-SEARCH LOOP WITH ILS = " I5)"_layout, ILS);
    p.sys.evaluate(p.AN, DT, kForcesOnly, p.FI);
    double s = 0.0;
    for (int i = 0; i < NV; ++i) {
      if (IBC[i] == 0) s = s + (p.FI[i] - p.QFI[i] * p.FACTOT) * RHS[i];
    }
    RATIOS[ILS] = s / s0;
    trials.count = ILS;
    trials.ratios[static_cast<std::size_t>(ILS - 1)] = RATIOS[ILS];

    if (std::fabs(RATIOS[ILS]) < ls.PERMLS) {
      if (ILS > 1) {
        IW.write(R"(/ 1X "L-S, EXTRA RES. CALCS = " I5 " S-L = " G13.4)"_layout, ILS - 1,
                 ETAS[ILS]);
      }
      p.ETA = ETAS[ILS];
      trials.accepted = p.ETA;
      // Full Newton-Raphson goes on from the accepted point: its next pass needs the tangent
      // there, and the internal forces of this trial already stand.
      if (p.ctl.newton == Newton::full) p.sys.assemble_tangent(p.AN, DT);
      return Search::accepted;
    }

    next_step_length({ILS, RATIOS, ETAS, LIMHIT}, ls, w);
    if (LIMHIT == 2) return line_search_failed(p.sh);
    for (int i = 0; i < NV; ++i) {
      if (IBC[i] == 0) DT[i] = W[i] + ETAS[ILS + 1] * RHS[i];
    }
  }

  // DT now holds the last step length chosen, never evaluated.
  IW.write(R"(/ 1X "MAX NO OF L-SEARCHES EXCEEDED")"_layout);
  return line_search_failed(p.sh);
}

}  // namespace nlbar::arc
