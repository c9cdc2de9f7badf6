// Load control and cylindrical arc-length control: the two path controls.
#include "bararc/control.h"

#include "bararc/accel.h"
#include "bararc/arclen.h"
#include "bararc/lsearch.h"
#include "common/equilibrium.h"
#include "common/stop.h"

namespace nlbar::arc {

namespace {

// The largest and the smallest arc length, as multiples of the length they are sized from:
// room to grow where the path is smooth and to shrink near a limit point.
constexpr double kMaxLengthRatio = 5.0;
constexpr double kMinLengthRatio = 0.01;
// The first arc-length increment sizes its smallest length with the 4-byte 0.01
// (0.009999999776482582), the other rules with the 8-byte one. DLMN is printed AT END OF RUN
// and written to RESOUT, and a continuation starts from it: this constant is part of the state
// a restart carries on, not a rounding detail.
constexpr double kMinLengthRatio1st = static_cast<double>(0.01f);

// The load factor stays where the predictor put it; the correction is the Newton-Raphson one,
// accelerated under modified Newton-Raphson when asked, then scaled by a line search when
// asked.
class LoadControl final : public PathControl {
 public:
  void predict(StepControls& s, int /*NNEG*/, Report& /*IW*/) const override {
    s.DL = s.FACI * s.DL;
  }

  void start_pass(Pass& /*p*/) const override {}

  PassEnd correct(Pass& p) const override {
    BarSystem& sys = p.sys;
    if (p.ctl.newton == Newton::full) {
      sys.constrain(p.RHS);
      sys.factor();
    }
    sys.solve(p.RHS);
    ACCDAT& ac = p.sh.accdat;
    if (ac.IACC == 1) {
      p.accel =
          ACCEL(p.RHS, {p.sh.lsdata.RSTART, sys.IBC(), sys.size(), p.ETA, p.ITE}, ac, sys.writes());
    }
    advance(p.DT, p.RHS, p.Q, sys.IBC(), sys.size());
    PassEnd end;
    if (p.sh.lsdata.ILSMX != 0) {
      const Search found = LSLOOP(p);
      end.failed = found == Search::failed;
      end.evaluated = found == Search::accepted;
    }
    return end;
  }

  void size_next(StepControls& s, double RATIO, const LoadStepLimits& limits) const override {
    s.FACI = s.FACI * RATIO;
    if (s.FACI > limits.FACMX) s.FACI = limits.FACMX;
    if (s.FACI < limits.FACMN) s.FACI = limits.FACMN;
  }
};

// The load factor moves with every correction so that the increment keeps the length DL (the
// constraint on a cylinder about the load axis).
class ArcLengthControl final : public PathControl {
 public:
  void predict(StepControls& s, int NNEG, Report& IW) const override {
    if (s.DLDES == 0.0) {
      s.DLDES = s.FACI * s.DL;
      s.DLMX = s.DLDES * kMaxLengthRatio;
      s.DLMN = s.DLDES * kMinLengthRatio1st;
    }
    // Past a limit point the tangent has one negative pivot and the load must fall for the
    // path to go on: the sign of the load increment follows the pivot count.
    double SGN = 1.0;
    if (NNEG == 1) SGN = -1.0;
    if (NNEG == 1) IW.write(R"(/ 1X "SWITCHING SIGN OF LOAD INCREMENT")");
    s.FACI = (s.DLDES / s.DL) * SGN;
    s.DL = s.DLDES;
  }

  // Full Newton-Raphson: the tangent solution for the whole load vector, rebuilt from QFI
  // afresh with the pass's tangent, gives the direction in which the load factor moves.
  void start_pass(Pass& p) const override {
    if (p.ctl.newton == Newton::full)
      for (int i = 0; i < p.sys.size(); ++i) p.DPT[i] = p.QFI[i];
  }

  PassEnd correct(Pass& p) const override {
    BarSystem& sys = p.sys;
    if (p.ctl.newton == Newton::full) {
      sys.constrain(p.DPT);
      sys.factor();
      sys.solve(p.DPT);
    }
    sys.solve(p.RHS);
    const double before = p.FACTOT;
    const Root root = ARCLEN({p.DPT, p.RHS, p.DT0, sys.IBC(), sys.size(), p.DLSQ}, p.DT, p.FACTOT);
    if (root == Root::none) throw Stop{"ITER 30", kExitAnalysis};
    // The change the constraint made to the total load factor.
    p.arc_root = p.FACTOT - before;
    return {};
  }

  void size_next(StepControls& s, double RATIO, const LoadStepLimits& /*limits*/) const override {
    s.DLDES = s.DL * RATIO;
    if (s.DLDES > s.DLMX) s.DLDES = s.DLMX;
    if (s.DLDES < s.DLMN) s.DLDES = s.DLMN;
  }
};

const LoadControl kLoadControl;
const ArcLengthControl kArcLengthControl;

}  // namespace

const PathControl& path_control(Control c) {
  if (c == Control::arc_length) return kArcLengthControl;
  return kLoadControl;
}

void switch_to_arc_length(StepControls& s, double CSTIF, double CSTIFS, Report& IW) {
  s.control = Control::arc_length;
  s.DLDES = s.DL;
  s.DLMX = kMaxLengthRatio * s.DL;
  s.DLMN = kMinLengthRatio * s.DL;
  IW.write(R"(/ 1X "SWITCHED TO ARC-L BECAUSE CSTIF = " G13.4 / 3X " LESS THAN CSTIFS = " G13.4)",
           {CSTIF, CSTIFS});
  s.ISWCH = 0;
}

}  // namespace nlbar::arc
