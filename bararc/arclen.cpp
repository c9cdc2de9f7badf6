// The arc-length constraint and its quadratic solver.
#include "bararc/arclen.h"

#include <cmath>

#include "common/stop.h"

namespace nlbar::arc {

void QSOLV(double a1, double a2, double a3, double& ROOT1, double& ROOT2, double& XLIN,
           int& IQUAD) {
  IQUAD = 0;
  if (a2 != 0.0) XLIN = -a3 / a2;
  const double disc = a2 * a2 - a1 * a3 * 4.0;
  // Written so that a discriminant that is not a number also means "no real root".
  if (!(disc >= 0.0)) {
    IQUAD = 2;
    return;
  }
  const double w = std::sqrt(disc);
  if (a1 == 0.0) {
    if (a2 != 0.0) {
      ROOT1 = XLIN;
      IQUAD = 1;
      return;
    }
    throw Stop{"QSOLV 1", kExitAnalysis};
  }
  ROOT1 = -(a2 + w) * 0.5 / a1;
  ROOT2 = (w - a2) * 0.5 / a1;
}

void ARCLEN(const Vec& DPT, const Vec& RHS, Vec& DT, const Vec& DT0, const IVec& IBC, int NV,
            double DLSQ, double& FACTOT, int& IQUAD) {
  // Variables held at zero cannot move, so they take no part in the length; prescribed
  // variables move with the load factor and count like free ones.
  double a1 = 0.0;
  double a2 = 0.0;
  double a3 = -DLSQ;
  double c0 = 0.0;
  double c1 = 0.0;
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] == 1) continue;
    const double D = DT[i] - DT0[i];
    const double V = D + RHS[i];
    a1 = a1 + DPT[i] * DPT[i];
    a2 = a2 + DPT[i] * V * 2.0;
    a3 = a3 + V * V;
    c0 = c0 + D * V;
    c1 = c1 + D * DPT[i];
  }

  double ROOT1 = 0.0;
  double ROOT2 = 0.0;
  double XLIN = 0.0;
  QSOLV(a1, a2, a3, ROOT1, ROOT2, XLIN, IQUAD);
  if (IQUAD == 2) return;

  double DFAC = ROOT1;
  if (IQUAD == 0) {
    // Both roots give an increment of length DL; keep the one that goes on in the direction
    // of the increment so far, so the path is not traced backwards.
    const double C1 = c1 * ROOT1 + c0;
    const double C2 = c1 * ROOT2 + c0;
    if (C2 > C1) DFAC = ROOT2;
  }
  FACTOT = FACTOT + DFAC;
  for (int i = 0; i < NV; ++i) DT[i] = DPT[i] * DFAC + DT[i] + RHS[i];
}

}  // namespace nlbar::arc
