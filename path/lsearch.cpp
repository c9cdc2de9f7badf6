// The line search: the trial loop and the choice of the next step length.
#include "path/lsearch.h"

#include <cmath>
#include <cstddef>
#include <span>

namespace nlbar::arc {

namespace {

// A trial beyond this step length has been thrown absurdly far and is not trusted as a
// bracket end.
constexpr double kMaxBracketStep = 100000.0;

std::span<const double> upto(const LsArray& v, int last) {
  return {v.data(), static_cast<std::size_t>(last + 1)};
}

}  // namespace

void next_step_length(const SearchTrials& t, const LSDATA& ls, Writes w) {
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
        IW.write(R"(/ 1X "MIN STEP-LENGTH REACHED TWICE")"_layout);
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
        IW.write(R"(/ 1X " MAX STEP-LENGTH AGAIN")"_layout);
        LIMHIT = 2;
        return;
      }
      LIMHIT = 1;
    }
  }

  if (w.IWRIT == 1) {
    IW.write(R"(/ 1X "L-S PARAMETERS" / 1X "ETAS  " (6G11.3))"_layout, upto(ETAS, ILS + 1));
    IW.write(R"(/ 1X "RATIOS" (6G11.3))"_layout, upto(RATIOS, ILS));
  }
}

}  // namespace nlbar::arc
