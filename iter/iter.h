// The Newton-Raphson iteration loop ITER: brings the structure into equilibrium at one fixed
// load level, from a predicted displacement vector, by full or modified Newton-Raphson.
// Written once against the bar-model interface (common/bar_model.h) and bound at compile time
// to a bar model (ShallowBar or LargeBar) and to the program's pass limit MAXIT.
#pragma once

#include "common/equilibrium.h"
#include "common/report.h"
#include "common/stop.h"
#include "common/structure.h"
#include "common/trace.h"
#include "common/trace_pass.h"
#include "common/types.h"

namespace nlbar {

// Returns only when converged; otherwise writes "FAILED TO CONVERGE ****" and stops the run
// with "ITER 100". On return AN, ALN, ARN, FI, REAC and RHS belong to the returned DT: the
// converged pass evaluates the state and returns before any further correction. Every pass
// ends with its row of the trace TR; one cut short after its test by a stop gets its row at
// the end of the run (Trace::tested).
template <BarModel Bar, int MAXIT>
void ITER(Vec& DT, double& AN, double BETOK, const Vec& QF, const IVec& IBC, int IWRIT, Report& IW,
          Mat5& K, Vec& PIV, int ITERTY, int NV, Vec& RHS, Vec& FI, Vec& REAC, BARDAT& bd,
          BARSTA& bs, Trace& TR) {
  // Modified Newton-Raphson forms internal forces only and keeps the caller's factors.
  const int ICODE = ITERTY == 1 ? kForcesAndStiffness : kForcesOnly;
  // ELEMNT writes only the upper triangle, so the lower one stays zero for the prints.
  Mat4 ESTIF;
  for (int ITE = 1; ITE <= MAXIT; ++ITE) {
    if (IWRIT == 1) IW.write(R"(/ 1X "ITERATIVE LOOP WITH ITE = " I5)", {ITE});

    evaluate<Bar>(AN, DT, ICODE, FI, ESTIF, K, NV, bd, bs, IWRIT, IW);

    // Out-of-balance forces at the free variables, reactions with the springs' own, and the
    // factor measured against the applied loads QF (or the reactions).
    out_of_balance(QF, FI, DT, IBC, NV, bd.IVSPR, bd.SPRK, bd.NSPR, RHS, REAC);
    const ConvergenceParts test = convergence_parts(RHS, REAC, IBC, NV, free_norm(QF, IBC, NV));
    const double BETA = test.BETA;

    IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)", {ITE - 1, BETA});
    if (TR.on()) TR.tested(ITE - 1, BETA, test.oob_norm, test.ref_norm);
    if (IWRIT == 1) IW.write(R"(/ 1X "OUT-OF-BAL. FORCE VECTOR = " / 1X 4G13.5)", {first(RHS, NV)});

    // A factor that is not a number fails this test: not converged.
    if (BETA <= BETOK) {
      if (TR.on()) trace_pass<Bar>(TR, {}, ITE - 1, test, DT, NV, AN, false, bd, bs, IW);
      return;
    }

    if (ITERTY == 1) {
      BCON(K, IBC, NV, RHS, IWRIT, IW);
      FACTOR(K, PIV, NV, IWRIT, IW);
    }
    SUBST(K, PIV, RHS, NV, IWRIT, IW);
    advance(DT, RHS, QF, IBC, NV);
    if (TR.on()) trace_pass<Bar>(TR, {}, ITE - 1, test, DT, NV, AN, true, bd, bs, IW);
    if (IWRIT == 1) IW.write(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)", {first(DT, NV)});
  }
  IW.write(R"(/ 1X "FAILED TO CONVERGE ****")");
  throw Stop{"ITER 100", kExitAnalysis};
}

}  // namespace nlbar
