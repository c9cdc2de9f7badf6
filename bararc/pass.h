// The working set of the iterations of one increment, shared by the iteration loop, the path
// controls' corrections, the acceleration and the line search: the linear system, the vectors
// of the increment, the load factor and the run-long records, and what a pass leaves for the
// run trace.
#pragma once

#include <optional>

#include "bararc/bar_system.h"
#include "bararc/path.h"
#include "bararc/records.h"
#include "common/types.h"

namespace nlbar::arc {

// The two scalars of an accepted acceleration.
struct AccelFactors {
  double A;
  double B;
};

// The iteration controls of an increment: the tolerance, the kind of Newton-Raphson and the
// path control in force.
struct IterationControls {
  double BETOK = 0.0;
  Newton newton = Newton::full;
  Control control = Control::load;
};

struct Pass {
  BarSystem& sys;
  IterationControls ctl;
  Shared& sh;
  Vec& DT;            // total displacements, the predictor on entry
  double& AN;         // axial force of the bar at DT
  double& FACTOT;     // total load factor
  const Vec& QFI;     // fixed load vector
  const Vec& DT0;     // displacements at the increment's start
  Vec& DPT;           // tangent displacements for the load factor 1
  Vec& RHS;           // out-of-balance forces, then the correction
  Vec& FI;            // internal forces
  double DLSQ = 0.0;  // squared length of the increment (arc-length control)
  int ITE = 0;        // the pass, from 1
  Vec Q{};            // the loads of the pass, QFI x FACTOT
  // The step length of the last accepted line search, which scales the previous correction
  // in the acceleration; 1 until a search accepts one.
  double ETA = 1.0;
  // What the pass's correction did, for the trace.
  std::optional<AccelFactors> accel{};
  double arc_root = 0.0;
};

// How a correction ended: whether a line search left the internal forces (and the tangent
// under full Newton-Raphson) of its accepted point, and whether it failed (automatic
// increments: the increment ends as failed).
struct PassEnd {
  bool evaluated = false;
  bool failed = false;
};

}  // namespace nlbar::arc
