// The iteration loop of one increment of the path-following program: evaluation of the structure,
// out-of-balance forces and convergence factor in every pass, and the iterative correction by
// full or modified Newton-Raphson, applied by the path control in force: under the arc-length
// constraint or, under load control, after an optional acceleration and followed by an optional
// line search.
#pragma once

#include <cmath>

#include "common/stop/stop.h"
#include "common/structure/equilibrium.h"
#include "common/structure/structure.h"
#include "common/trace/trace.h"
#include "path/control.h"
#include "path/pass.h"

namespace nlbar::arc {

namespace detail {

// The row of a pass: what its line search, acceleration and arc-length root did, the load
// factor after it, and its test (see trace_pass).
template <LinearSystem S>
void trace_arc_pass(Trace& TR, const Pass<S>& p, int pass, const ConvergenceParts& test,
                    bool corrected) {
  const LineSearchTrials& ls = p.sh.lstrials;
  PassRow row;
  row.load_factor = p.FACTOT;
  row.ls_trials = ls.count;
  row.ls_step = ls.accepted;
  row.ls_ratios = {ls.ratios.data(), static_cast<std::size_t>(ls.count)};
  if (p.accel) {
    row.acc_a = p.accel->A;
    row.acc_b = p.accel->B;
  }
  if (p.ctl.control == Control::arc_length && corrected) row.arc_root = p.arc_root;
  p.sys.trace_pass(TR, row, pass, test, p.DT, p.AN, corrected);
}

}  // namespace detail

// ITER: Iterates from the predicted state in p.DT to equilibrium at the load factor p.FACTOT
// (changed only under arc-length control). Leaves ITE and BETA in p.sh.itctl and the reactions in
// REAC. Stops "ITER 100" on failure with fixed increments (IAUTO = 0), returns with ITE = ITEMX
// with automatic increments; stops "ITER 30" when the arc-length constraint has no real root. Every
// pass that ends (converged, corrected, or with a failed line search) writes its row of the
// trace.
template <LinearSystem S>
void iterate_increment(Pass<S>& p, typename S::Vector& REAC, Trace& TR) {
  S& sys = p.sys;
  const int NV = sys.size();
  const Codes IBC = sys.IBC();
  const Writes w = sys.writes();
  Report& IW = w.IW;
  ITCTL& it = p.sh.itctl;
  const PathControl<S>& control = path_control<S>(p.ctl.control);

  // Modified Newton-Raphson keeps the driver's factorised tangent, so an evaluation then
  // needs the internal forces only.
  const int ICODE = p.ctl.newton == Newton::full ? kForcesAndStiffness : kForcesOnly;
  // A line search that accepted a point leaves the internal forces (and, under full
  // Newton-Raphson, the tangent) of that point, so the next pass need not evaluate again.
  bool evaluated_by_search = false;

  const int ITEMX = it.ITEMX;
  // The counter is wider than ITE so that ITEMX = 2147483647 ends instead of overflowing.
  for (long long ite = 1; ite <= ITEMX; ++ite) {
    const int ITE = static_cast<int>(ite);
    it.ITE = ITE;
    p.ITE = ITE;
    if (w.IWRIT == 1) IW.write(R"(/ 1X "ITERATIVE LOOP WITH ITE = " I5)"_layout, ITE);

    if (!evaluated_by_search) sys.evaluate(p.AN, p.DT, ICODE, p.FI);
    evaluated_by_search = false;
    if (TR.on()) {
      p.sh.lstrials = {};
      p.accel.reset();
    }

    // Out-of-balance forces at the free variables against the loads of the pass, QFI x FACTOT;
    // a restrained variable's internal force is its reaction, a spring's its own force on the
    // ground.
    for (int i = 0; i < NV; ++i) p.Q[i] = p.QFI[i] * p.FACTOT;
    sys.out_of_balance(p.Q, p.FI, p.DT, p.RHS, REAC);
    control.start_pass(p);
    for (int i = 0; i < NV; ++i) p.RSTART[i] = -p.RHS[i];
    // |FACTOT| keeps the factor independent of the load's sign.
    const ConvergenceParts test =
        convergence_parts(p.RHS, REAC, IBC, NV, std::fabs(p.FACTOT) * free_norm(p.QFI, IBC, NV));
    const double BETA = test.BETA;
    it.BETA = BETA;

    IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, ITE - 1, BETA);
    if (TR.on()) TR.tested(ITE - 1, BETA, test.oob_norm, test.ref_norm);
    if (w.IWRIT == 1) {
      IW.write(R"(/ 1X "OUT-OF-BAL. FORCE VECTOR = " / 1X 6G13.5)"_layout, first(p.RHS, NV));
    }
    // Written this way round so that a factor that is not a number is never converged.
    if (BETA <= p.ctl.BETOK) {
      if (TR.on()) detail::trace_arc_pass(TR, p, ITE - 1, test, false);
      return;
    }

    const PassEnd end = control.correct(p);
    if (TR.on()) detail::trace_arc_pass(TR, p, ITE - 1, test, true);
    if (end.failed) break;
    evaluated_by_search = end.evaluated;
    if (w.IWRIT == 1) IW.write(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)"_layout, first(p.DT, NV));
  }

  IW.write(R"(/ 1X "FAILED TO CONVERGE OR L.S. TROUBLE ****")"_layout);
  it.ITE = ITEMX;
  if (it.IAUTO == 0) throw Stop{"ITER 100", kExitAnalysis};
}

}  // namespace nlbar::arc
