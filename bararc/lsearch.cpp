// The line search: the trial loop and the choice of the next step length.
#include "bararc/lsearch.h"

#include <cmath>
#include <cstddef>
#include <span>

#include "common/stop.h"
#include "common/structure.h"

namespace nlbar::arc {

namespace {

// A trial beyond this step length has been thrown absurdly far and is not trusted as a
// bracket end.
constexpr double kMaxBracketStep = 100000.0;

std::span<const double> upto(const LsArray& v, int last) {
  return {v.data(), static_cast<std::size_t>(last + 1)};
}

// A failed search ends the run under fixed increments; automatic increments undo the
// increment and retry it smaller.
Search fail(const Shared& sh) {
  if (sh.itctl.IAUTO == 0) throw Stop{"LSLOOP 1002", kExitAnalysis};
  return Search::failed;
}

}  // namespace

void SEARCH(const SearchTrials& t, const LSDATA& ls, Writes w) {
  const int ILS = t.ILS;
  const LsArray& RATIOS = t.RATIOS;
  LsArray& ETAS = t.ETAS;
  int& LIMHIT = t.LIMHIT;
  const double AMPMX = ls.AMPMX;
  const double ETMXA = ls.ETMXA;
  const double ETMNA = ls.ETMNA;
  Report& IW = w.IW;
  double reach = 0.0;
  for (int k = 0; k <= ILS; ++k) {
    if (ETAS[k] > reach) reach = ETAS[k];
  }

  // The nearest trial past the minimum of the energy along the line (negative ratio). The
  // start has ratio 1, so a trial found here is one of 1 to ILS.
  int kneg = -1;
  for (int k = 0; k <= ILS; ++k) {
    if (RATIOS[k] < 0.0 && ETAS[k] <= kMaxBracketStep && (kneg < 0 || ETAS[k] <= ETAS[kneg])) {
      kneg = k;
    }
  }

  if (kneg >= 0) {
    // The farthest trial short of it with a ratio that has not yet changed sign, starting from
    // the start itself (step 0, ratio 1). A negative step limit ETMXA can put kneg behind the
    // start; the start then stays the other end, the interpolated step lies behind the start
    // too, and a minimum step limit ETMNA above it takes over.
    int kpos = 0;
    for (int k = 1; k <= ILS; ++k) {
      if (RATIOS[k] >= 0.0 && ETAS[k] <= ETAS[kneg] && ETAS[k] >= ETAS[kpos]) kpos = k;
    }
    double eta =
        (RATIOS[kneg] * ETAS[kpos] - RATIOS[kpos] * ETAS[kneg]) / (RATIOS[kneg] - RATIOS[kpos]);
    // A strongly curved ratio puts the linear zero close to the positive end, where the next
    // trial would learn little: keep at least a fifth of the bracket. The factor is the 4-byte
    // 0.2 (slightly above 0.2), widened: the accepted step lengths, and with them every later
    // pass, depend on it, so it stays the constant the line search has always used.
    const double fifth = static_cast<double>(0.2f);
    const double bound = ETAS[kpos] + fifth * (ETAS[kneg] - ETAS[kpos]);
    if (eta < bound) eta = bound;
    if (ETMNA > eta) {
      eta = ETMNA;
      if (LIMHIT == 1) {
        LIMHIT = 2;
        IW.write(R"(/ 1X "MIN STEP-LENGTH REACHED TWICE")");
      } else if (LIMHIT == 0) {
        LIMHIT = 1;
      }
    }
    ETAS[ILS + 1] = eta;
  } else {
    double cap = AMPMX * reach;
    if (ETMXA < cap) cap = ETMXA;
    // Secant zero through the last two trials. A step that goes backwards, overshoots the
    // cap, or is undefined (two equal last ratios give no secant zero) is replaced by the cap:
    // the ratio is still positive there, so the search goes as far out as it is allowed.
    const double denom = RATIOS[ILS] - RATIOS[ILS - 1];
    const double eta = (ETAS[ILS - 1] * RATIOS[ILS] - RATIOS[ILS - 1] * ETAS[ILS]) / denom;
    ETAS[ILS + 1] = eta;
    if (denom == 0.0 || !std::isfinite(eta) || eta <= 0.0 || eta > cap) ETAS[ILS + 1] = cap;
    if (ETAS[ILS + 1] == ETMXA) {
      if (LIMHIT == 1) {
        IW.write(R"(/ 1X " MAX STEP-LENGTH AGAIN")");
        LIMHIT = 2;
        return;
      }
      LIMHIT = 1;
    }
  }

  if (w.IWRIT == 1) {
    IW.write(R"(/ 1X "L-S PARAMETERS" / 1X "ETAS  " (6G11.3))", {upto(ETAS, ILS + 1)});
    IW.write(R"(/ 1X "RATIOS" (6G11.3))", {upto(RATIOS, ILS)});
  }
}

Search LSLOOP(Pass& p) {
  const LSDATA& ls = p.sh.lsdata;
  LineSearchTrials& trials = p.sh.lstrials;
  const Writes w = p.sys.writes();
  Report& IW = w.IW;
  const IVec& IBC = p.sys.IBC();
  const int NV = p.sys.size();
  const Vec& RHS = p.RHS;
  Vec& DT = p.DT;
  if (ls.ILSMX > kMaxLineSearches) throw Stop{"LSLOOP 1", kExitInput};

  // RSTART is minus the residual at the start, so s0 < 0 when the correction points downhill
  // on the energy along the line; the ratios below are measured against it.
  double s0 = 0.0;
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] == 0) s0 = s0 + RHS[i] * ls.RSTART[i];
  }
  if (s0 >= 0.0) {
    IW.write(R"(/ 1X "RETURNS BECAUSE START INNER-PRODUCT UPHILL = " G13.5)", {s0});
    return Search::uphill;
  }

  LsArray ETAS{};
  LsArray RATIOS{};
  RATIOS[0] = 1.0;
  ETAS[0] = 0.0;
  ETAS[1] = 1.0;
  int LIMHIT = 0;
  Vec W{};
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] == 0) W[i] = DT[i] - RHS[i];
  }

  for (int ILS = 1; ILS <= ls.ILSMX; ++ILS) {
    if (w.IWRIT == 1) IW.write(R"(/ 1X "LINE-SEARCH LOOP WITH ILS = " I5)", {ILS});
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
        IW.write(R"(/ 1X "L-S, EXTRA RES. CALCS = " I5 " S-L = " G13.4)", {ILS - 1, ETAS[ILS]});
      }
      p.ETA = ETAS[ILS];
      trials.accepted = p.ETA;
      // Full Newton-Raphson goes on from the accepted point: its next pass needs the tangent
      // there, and the internal forces of this trial already stand.
      if (p.ctl.newton == Newton::full) p.sys.assemble_tangent(p.AN, DT);
      return Search::accepted;
    }

    SEARCH({ILS, RATIOS, ETAS, LIMHIT}, ls, w);
    if (LIMHIT == 2) return fail(p.sh);
    for (int i = 0; i < NV; ++i) {
      if (IBC[i] == 0) DT[i] = W[i] + ETAS[ILS + 1] * RHS[i];
    }
  }

  // DT now holds the last step length chosen, never evaluated.
  IW.write(R"(/ 1X "MAX NO OF L-SEARCHES EXCEEDED")");
  return fail(p.sh);
}

}  // namespace nlbar::arc
