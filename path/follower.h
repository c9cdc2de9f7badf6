// The path-following method for a structure S, one increment at a time: the tangent solution
// at the increment's start with the current stiffness parameter and the negative pivots, the
// predictor, the iterations to equilibrium, and the automatic sizing of the next increment. It
// holds what the method carries from increment to increment (the state of the path, the step
// controls, the reference stiffness and the working vectors); the program around it reads the
// input, decides what the pivot count means for its structure, and writes its own report lines,
// trace rows and restart files.
#pragma once

#include <cmath>

#include "common/report/report.h"
#include "common/trace/trace.h"
#include "path/arciter.h"
#include "path/autinc.h"
#include "path/controls.h"
#include "path/linear_system.h"
#include "path/pass.h"
#include "path/path.h"
#include "path/predct.h"

namespace nlbar::arc {

// Whether the stiffness parameter QFI.DPT / DPT.DPT of an increment could be formed: the sum
// of the squares of the tangent displacements vanishes or is not finite (`undefined`), or the
// reference stiffness of the first increment is zero (`no_work`: the tangent displacements do
// no work against QFI). The program says why in its own terms.
enum class Stiffness { defined, undefined, no_work };

// What a program says of Stiffness::no_work, after the increment it names.
inline constexpr const char* kNoWork =
    "the tangent displacements for QFI do no work against QFI, so the reference stiffness "
    "CSTIF0 is zero and the stiffness parameter is undefined";

// The tangent solution of an increment as the predictor and the program see it.
struct IncrementTangent {
  Stiffness status = Stiffness::defined;
  double CSTIF = 0.0;
  int NNEG = 0;
};

template <LinearSystem S>
class PathFollower {
 public:
  using Vector = typename S::Vector;
  using Forces = typename S::Forces;
  using State = IncrementStateOf<Vector, Forces>;

  // `zero`: a vector of the structure's length, all zeros (every working vector starts so).
  // `show_displacements`: whether the predictor writes the predicted displacements.
  PathFollower(S& sys, const Vector& QFI, const SolutionControls& c, IterationRecords records,
               const Vector& zero, bool show_displacements)
      : sys_(sys),
        QFI_(QFI),
        c_(c),
        records_(records),
        show_displacements_(show_displacements),
        iteration_{c.BETOK, newton_of(c.ITERTY), Control::load},
        steps{.FACI = c.FACI,
              .control = control_of(c.IARC),
              .ISWCH = c.ISWCH,
              .DLDES = c.DLDES,
              .DLMX = c.DLMX,
              .DLMN = c.DLMN,
              .DL = 0.0},
        DPT(zero),
        QMOD(zero),
        RHS(zero),
        REAC(zero),
        FI(zero),
        Q(zero),
        W(zero),
        RSTART(zero),
        DOLD(zero),
        ROLD(zero) {
    state.DT = zero;
  }

  // The tangent solution for the whole load vector at the state increment INC starts from:
  // the stiffness parameter relative to the first increment of the analysis (a continuation
  // whose restart record holds no reference yet takes its first increment's), the length of
  // the tangent displacements into steps.DL, and the report's line of both.
  IncrementTangent tangent(int INC, Report& IW) {
    const TangentSums t = solve_tangent(sys_, QFI_, state, DPT, QMOD);
    const double S1 = t.S1, S2 = t.S2;
    if (S2 == 0.0) return {Stiffness::undefined, 0.0, t.NNEG};
    const double CSTIFR = S1 / S2;
    if (INC == 1 && (c_.IRES == 0 || CSTIF0 == 0.0)) CSTIF0 = CSTIFR;
    // An overflowing sum of squares gives a zero ratio too, though QFI does work.
    if (CSTIF0 == 0.0 && !std::isfinite(S2)) return {Stiffness::undefined, 0.0, t.NNEG};
    if (CSTIF0 == 0.0) return {Stiffness::no_work, 0.0, t.NNEG};
    const double CSTIF = CSTIFR / CSTIF0;
    steps.DL = std::sqrt(S2);
    IW.write(R"(/ 1X "CURRENT STIFF. FACTOR = " G13.4 1X "NO. OF NEG. PIVS. = " I5)"_layout, CSTIF,
             t.NNEG);
    return {Stiffness::defined, CSTIF, t.NNEG};
  }

  // The predictor from the increment's start, then the iterations to equilibrium (ITE and BETA
  // left in the iteration-control record, the reactions in REAC).
  void iterate(const State& start, const IncrementTangent& t, Report& IW, Trace& TR) {
    predict_increment<S>({records_.itctl.IAUTO, c_.CSTIFS, sys_.size(), show_displacements_},
                         {DPT, t.CSTIF, t.NNEG}, steps, state, start.DT, IW);
    Pass<S> pass{.sys = sys_,
                 .ctl = iteration_,
                 .sh = records_,
                 .DT = state.DT,
                 .AN = state.AN,
                 .FACTOT = state.FACTOT,
                 .QFI = QFI_,
                 .DT0 = start.DT,
                 .DPT = DPT,
                 .RHS = RHS,
                 .FI = FI,
                 .Q = Q,
                 .RSTART = RSTART,
                 .DOLD = DOLD,
                 .ROLD = ROLD,
                 .W = W,
                 .DLSQ = steps.DL * steps.DL};
    pass.ctl.control = steps.control;
    iterate_increment(pass, REAC, TR);
  }

  // What the increment's iterations left: converged (the factor within BETOK, never a factor
  // that is not a number), and whether it converged only in the last pass, which the automatic
  // increments set back all the same.
  bool converged() const { return records_.itctl.BETA <= c_.BETOK; }
  bool last_pass() const {
    const ITCTL& it = records_.itctl;
    return it.IAUTO == 1 && it.ITE >= it.ITEMX;
  }

  // With automatic increments, the next increment sized from this one's passes, or this one set
  // back to `start` and cut when it failed.
  void size_next(const State& start) {
    const ITCTL& it = records_.itctl;
    if (it.IAUTO != 1) return;
    size_next_increment<S>({it.ITE, it.ITEMX, it.BETA, c_.BETOK}, {c_.ITDES, {c_.FACMX, c_.FACMN}},
                           steps, state, start, sys_.size());
  }

 private:
  S& sys_;
  const Vector& QFI_;
  const SolutionControls& c_;
  IterationRecords records_;
  const bool show_displacements_;
  const IterationControls iteration_;

 public:
  // The state of the path, the reference stiffness and the step controls: the program starts
  // them (fresh or from a restart record) and reports them.
  State state;
  double CSTIF0 = 0.0;
  StepControls steps;
  // The working vectors of an increment: the tangent displacements for the load factor 1 and
  // the load vector with the boundary conditions, the residual (then the correction), the
  // reactions, the internal forces, the loads of a pass, the start of a line search, and the
  // residual and correction memories of the acceleration (kept from pass to pass).
  Vector DPT, QMOD, RHS, REAC, FI, Q, W, RSTART, DOLD, ROLD;
};

}  // namespace nlbar::arc
