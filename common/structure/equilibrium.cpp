// Residual, reactions and the convergence factor of one equilibrium pass.
#include "common/structure/equilibrium.h"

#include <cmath>

namespace nlbar {

// Measures how far a state is from equilibrium and moves the displacements on. The residual and
// reactions formed first feed the convergence factor, and a correction is then added to the
// totals. Results go into the caller's arrays, and nothing is kept between calls.
void out_of_balance(const Balance& in, const Springs& sp, Values RHS, Values REAC) {
  const CValues Q = in.Q, FI = in.FI, DT = in.DT;
  const Codes IBC = in.IBC;
  const int NV = in.NV;
  const std::array<int, 4>& IVSPR = sp.IVSPR;
  const std::array<double, 4>& SPRK = sp.SPRK;
  const int NSPR = sp.NSPR;
  for (int i = 0; i < NV; ++i) {
    RHS[i] = 0.0;
    REAC[i] = FI[i];
    if (IBC[i] == 0) RHS[i] = Q[i] - FI[i];
  }
  for (int k = 0; k < NSPR; ++k) {
    // IVSPR counts variables from 1. The spring force replaces the FI copied above, so this loop
    // must run second.
    const int j = IVSPR[k] - 1;
    REAC[j] = -(DT[j] * SPRK[k]);
  }
}

double free_norm(CValues V, Codes IBC, int NV) {
  double sq = 0.0;
  for (int i = 0; i < NV; ++i)
    if (IBC[i] == 0) sq = sq + V[i] * V[i];
  return std::sqrt(sq);
}

double convergence_factor(CValues RHS, CValues REAC, Codes IBC, int NV, double load_norm) {
  return convergence_parts(RHS, REAC, IBC, NV, load_norm).BETA;
}

ConvergenceParts convergence_parts(CValues RHS, CValues REAC, Codes IBC, int NV, double load_norm) {
  double rsq = 0.0, osq = 0.0;
  bool prescribed = false;
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] == -1) prescribed = true;
    rsq = rsq + REAC[i] * REAC[i];
    osq = osq + RHS[i] * RHS[i];
  }
  const double reac_norm = std::sqrt(rsq);
  const double oob_norm = std::sqrt(osq);
  double denom = load_norm > kFactorFloor ? load_norm : kFactorFloor;
  // With oob_norm 0.02, a load norm of 10 gives 0.002; a prescribed variable and reaction norm 4
  // give 0.005.
  if (prescribed) denom = reac_norm > kFactorFloor ? reac_norm : kFactorFloor;
  return {oob_norm / denom, oob_norm, denom};
}

void advance(Values DT, CValues D, CValues Q, Codes IBC, int NV) {
  for (int i = 0; i < NV; ++i) {
    // Restrained entries are assigned, not incremented, so repeated passes cannot drift.
    if (IBC[i] == 0)
      DT[i] = DT[i] + D[i];
    else
      DT[i] = Q[i];
  }
}

}  // namespace nlbar
