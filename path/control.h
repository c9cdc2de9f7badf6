// The path-control seam of the path-following program: how the load factor moves. Load control
// and cylindrical arc-length control are the two implementations; each says how the predictor
// chooses the load step, how a pass of the iterations corrects it, and how the automatic sizing
// scales the next increment. A further method is one further implementation. They are written
// for any structure S (its linear system and vectors); the rules that size the steps are the
// same for every structure and live in control.cpp.
#pragma once

#include "common/report/report.h"
#include "common/stop/stop.h"
#include "common/structure/equilibrium.h"
#include "path/accel.h"
#include "path/arclen.h"
#include "path/lsearch.h"
#include "path/pass.h"
#include "path/path.h"

namespace nlbar::arc {

template <LinearSystem S>
class PathControl {
 public:
  virtual ~PathControl() = default;
  // With automatic increments: the load step FACI and the length DL of the increment, DL
  // holding the norm of the tangent displacements for the load factor 1 on entry. NNEG is the
  // count of negative pivots of the increment's tangent.
  virtual void predict(StepControls& s, int NNEG, Report& IW) const = 0;
  // At the residual of every pass, before its test: what the method forms from the loads.
  virtual void start_pass(Pass<S>& p) const = 0;
  // The correction of one pass: solves for it with the pass's tangent and applies it to the
  // displacements (and, where the method moves it, to the load factor).
  virtual PassEnd correct(Pass<S>& p) const = 0;
  // The next increment scaled by RATIO from the one just made, within its limits.
  virtual void size_next(StepControls& s, double RATIO, const LoadStepLimits& limits) const = 0;
};

// The step rules of the two methods (control.cpp).
void predict_load_step(StepControls& s);
void predict_arc_length(StepControls& s, int NNEG, Report& IW);
void size_load_step(StepControls& s, double RATIO, const LoadStepLimits& limits);
void size_arc_length(StepControls& s, double RATIO);

// The one-time switch from load control to arc-length control of a structure that has softened
// (CSTIF below CSTIFS): the desired length and its limits from the norm s.DL of the tangent
// displacements, and no further switch.
void switch_to_arc_length(StepControls& s, double CSTIF, double CSTIFS, Report& IW);

// The load factor stays where the predictor put it; the correction is the Newton-Raphson one,
// accelerated under modified Newton-Raphson when asked, then scaled by a line search when
// asked.
template <LinearSystem S>
class LoadControl final : public PathControl<S> {
 public:
  void predict(StepControls& s, int /*NNEG*/, Report& /*IW*/) const override {
    predict_load_step(s);
  }

  void start_pass(Pass<S>& /*p*/) const override {}

  PassEnd correct(Pass<S>& p) const override {
    S& sys = p.sys;
    const int NV = sys.size();
    if (p.ctl.newton == Newton::full) {
      sys.constrain(p.RHS);
      sys.factor();
    }
    sys.solve(p.RHS);
    const ACCDAT& ac = p.sh.accdat;
    if (ac.IACC == 1) {
      p.accel = accelerate(values(p.RHS, NV), {p.RSTART, sys.IBC(), p.ETA, p.ITE},
                           {p.DOLD, p.ROLD, ac.R1C, ac.R2C}, sys.writes());
    }
    advance(p.DT, p.RHS, p.Q, sys.IBC(), NV);
    PassEnd end;
    if (p.sh.lsdata.ILSMX != 0) {
      const Search found = line_search(p);
      end.failed = found == Search::failed;
      end.evaluated = found == Search::accepted;
    }
    return end;
  }

  void size_next(StepControls& s, double RATIO, const LoadStepLimits& limits) const override {
    size_load_step(s, RATIO, limits);
  }
};

// The load factor moves with every correction so that the increment keeps the length DL (the
// constraint on a cylinder about the load axis).
template <LinearSystem S>
class ArcLengthControl final : public PathControl<S> {
 public:
  void predict(StepControls& s, int NNEG, Report& IW) const override {
    predict_arc_length(s, NNEG, IW);
  }

  // Full Newton-Raphson: the tangent solution for the whole load vector, rebuilt from QFI
  // afresh with the pass's tangent, gives the direction in which the load factor moves.
  void start_pass(Pass<S>& p) const override {
    if (p.ctl.newton == Newton::full)
      for (int i = 0; i < p.sys.size(); ++i) p.DPT[i] = p.QFI[i];
  }

  PassEnd correct(Pass<S>& p) const override {
    S& sys = p.sys;
    if (p.ctl.newton == Newton::full) {
      sys.constrain(p.DPT);
      sys.factor();
      sys.solve(p.DPT);
    }
    sys.solve(p.RHS);
    const double before = p.FACTOT;
    const Root root = arc_length_step({p.DPT, p.RHS, p.DT0, sys.IBC(), p.DLSQ},
                                      values(p.DT, sys.size()), p.FACTOT);
    if (root == Root::none) throw Stop{"ITER 30", kExitAnalysis};
    // The change the constraint made to the total load factor.
    p.arc_root = p.FACTOT - before;
    return {};
  }

  void size_next(StepControls& s, double RATIO, const LoadStepLimits& /*limits*/) const override {
    size_arc_length(s, RATIO);
  }
};

// The implementation of the method c for the structure S.
template <LinearSystem S>
const PathControl<S>& path_control(Control c) {
  static const LoadControl<S> load;
  static const ArcLengthControl<S> arc_length;
  if (c == Control::arc_length) return arc_length;
  return load;
}

}  // namespace nlbar::arc
