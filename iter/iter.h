// The Newton-Raphson iteration loop ITER: brings the structure into equilibrium at one fixed
// load level, from a predicted displacement vector, by full or modified Newton-Raphson.
// Written once against the bar-model interface (common/structure/bar_model.h) and bound at compile
// time to a bar model (ShallowBar or LargeBar) and to the program's pass limit MAXIT.
#pragma once

#include "common/report/report.h"
#include "common/stop/stop.h"
#include "common/structure/equilibrium.h"
#include "common/structure/structure.h"
#include "common/structure/trace_pass.h"
#include "common/trace/trace.h"
#include "common/types/types.h"

namespace nlbar {

// The load level: the targets QF (the total load at a free variable, the total prescribed
// displacement at a restrained one), the boundary codes, the number of variables, the
// tolerance and the kind of Newton-Raphson.
struct LoadLevel {
  const Vec& QF;
  const IVec& IBC;
  int NV;
  double BETOK;
  Newton newton;
};

// What the iterations move and leave: the total displacements (the predictor on entry), the
// axial force, the out-of-balance forces, the internal forces and the reactions.
struct IterationState {
  Vec& DT;
  double& AN;
  Vec& RHS;
  Vec& FI;
  Vec& REAC;
};

// ITER. f: the caller's factors under modified Newton-Raphson, work space under full
// Newton-Raphson. Returns only when converged; otherwise writes "FAILED TO CONVERGE ****" and stops
// the run with "ITER 100". On return AN, ALN, ARN, FI, REAC and RHS belong to the returned DT: the
// converged pass evaluates the state and returns before any further correction. Every pass
// ends with its row of the trace TR; one cut short after its test by a stop gets its row at
// the end of the run (Trace::tested).
template <BarModel Bar, int MAXIT>
void iterate_load_level(const LoadLevel& level, const IterationState& st, const Factors& f,
                        BarRef bar, Writes w, Trace& TR) {
  const Vec& QF = level.QF;
  const IVec& IBC = level.IBC;
  const int NV = level.NV;
  Vec& DT = st.DT;
  double& AN = st.AN;
  Vec& RHS = st.RHS;
  Vec& FI = st.FI;
  Vec& REAC = st.REAC;
  Mat5& K = f.K;
  Vec& PIV = f.PIV;
  const BARDAT& bd = bar.data;
  const int IWRIT = w.IWRIT;
  Report& IW = w.IW;
  // Modified Newton-Raphson forms internal forces only and keeps the caller's factors.
  const int ICODE = level.newton == Newton::full ? kForcesAndStiffness : kForcesOnly;
  // ELEMNT writes only the upper triangle, so the lower one stays zero for the prints.
  Mat4 ESTIF;
  for (int ITE = 1; ITE <= MAXIT; ++ITE) {
    if (IWRIT == 1) IW.write(R"(/ 1X "ITERATIVE LOOP WITH ITE = " I5)"_layout, ITE);

    evaluate<Bar>(bar, AN, DT, {FI, K, NV, ICODE}, ESTIF, w);

    // Out-of-balance forces at the free variables, reactions with the springs' own, and the
    // factor measured against the applied loads QF (or the reactions).
    out_of_balance({QF, FI, DT, IBC, NV}, springs_of(bd), RHS, REAC);
    const ConvergenceParts test = convergence_parts(RHS, REAC, IBC, NV, free_norm(QF, IBC, NV));
    const double BETA = test.BETA;

    IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, ITE - 1, BETA);
    if (TR.on()) TR.tested(ITE - 1, BETA, test.oob_norm, test.ref_norm);
    if (IWRIT == 1)
      IW.write(R"(/ 1X "OUT-OF-BAL. FORCE VECTOR = " / 1X 4G13.5)"_layout, first(RHS, NV));

    // A factor that is not a number fails this test: not converged.
    if (BETA <= level.BETOK) {
      if (TR.on()) trace_pass<Bar>(TR, {}, {ITE - 1, test, DT, NV, AN, false}, bar, IW);
      return;
    }

    if (level.newton == Newton::full) {
      BCON(K, IBC, NV, RHS, IWRIT, IW);
      FACTOR(K, PIV, NV, IWRIT, IW);
    }
    SUBST(K, PIV, RHS, NV, IWRIT, IW);
    advance(DT, RHS, QF, IBC, NV);
    if (TR.on()) trace_pass<Bar>(TR, {}, {ITE - 1, test, DT, NV, AN, true}, bar, IW);
    if (IWRIT == 1) IW.write(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)"_layout, first(DT, NV));
  }
  IW.write(R"(/ 1X "FAILED TO CONVERGE ****")"_layout);
  throw Stop{"ITER 100", kExitAnalysis};
}

}  // namespace nlbar
