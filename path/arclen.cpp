// The arc-length constraint and its quadratic solver.
#include "path/arclen.h"

#include <cmath>

#include "common/stop/stop.h"

namespace nlbar::arc {

Roots quadratic_roots(const Quadratic& q) {
  const double a1 = q.a1, a2 = q.a2, a3 = q.a3;
  Roots r;
  if (a2 != 0.0) r.XLIN = -a3 / a2;
  const double disc = a2 * a2 - a1 * a3 * 4.0;
  // Written so that a discriminant that is not a number also means "no real root".
  if (!(disc >= 0.0)) {
    r.kind = Root::none;
    return r;
  }
  const double w = std::sqrt(disc);
  if (a1 == 0.0) {
    if (a2 != 0.0) {
      r.ROOT1 = r.XLIN;
      r.kind = Root::linear;
      return r;
    }
    throw Stop{"QSOLV 1", kExitAnalysis};
  }
  r.ROOT1 = -(a2 + w) * 0.5 / a1;
  r.ROOT2 = (w - a2) * 0.5 / a1;
  return r;
}

Root arc_length_step(const ArcStep& a, Values DT, double& FACTOT) {
  const CValues DPT = a.DPT;
  const CValues RHS = a.RHS;
  const CValues DT0 = a.DT0;
  const Codes IBC = a.IBC;
  const int NV = static_cast<int>(DT.size());
  // Variables held at zero cannot move, so they take no part in the length; prescribed
  // variables move with the load factor and count like free ones.
  double a1 = 0.0;
  double a2 = 0.0;
  double a3 = -a.DLSQ;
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

  const Roots r = quadratic_roots({a1, a2, a3});
  if (r.kind == Root::none) return r.kind;
  const double ROOT1 = r.ROOT1;
  const double ROOT2 = r.ROOT2;

  double DFAC = ROOT1;
  if (r.kind == Root::two) {
    // Both roots give an increment of length DL; keep the one that goes on in the direction
    // of the increment so far, so the path is not traced backwards.
    const double C1 = c1 * ROOT1 + c0;
    const double C2 = c1 * ROOT2 + c0;
    if (C2 > C1) DFAC = ROOT2;
  }
  FACTOT = FACTOT + DFAC;
  for (int i = 0; i < NV; ++i) DT[i] = DPT[i] * DFAC + DT[i] + RHS[i];
  return r.kind;
}

}  // namespace nlbar::arc
