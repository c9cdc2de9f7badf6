// The working set of the iterations of one increment, shared by the iteration loop, the path
// controls' corrections and the line search: the structure's linear system, the vectors of the
// increment (of the structure's own vector type), the load factor and the run-long records, and
// what a pass leaves for the run trace.
#pragma once

#include <optional>

#include "common/types/types.h"
#include "path/linear_system.h"
#include "path/path.h"
#include "path/records.h"

namespace nlbar::arc {

// The two scalars of an accepted acceleration.
struct AccelFactors {
  double A;
  double B;
};

// The run-long records the iterations read and leave, whatever the structure: the iteration
// control (ITE and BETA left for the driver and the sizing), the line-search and acceleration
// controls, and what the last line search tried (for the trace).
struct IterationRecords {
  ITCTL& itctl;
  const LSDATA& lsdata;
  const ACCDAT& accdat;
  LineSearchTrials& lstrials;
};
inline IterationRecords records_of(Shared& sh) {
  return {sh.itctl, sh.lsdata, sh.accdat, sh.lstrials};
}

// The iteration controls of an increment: the tolerance, the kind of Newton-Raphson and the
// path control in force.
struct IterationControls {
  double BETOK = 0.0;
  Newton newton = Newton::full;
  Control control = Control::load;
};

template <LinearSystem S>
struct Pass {
  using Vector = typename S::Vector;
  S& sys;
  IterationControls ctl;
  IterationRecords sh;     // the iteration-control, line-search and acceleration records
  Vector& DT;              // total displacements, the predictor on entry
  typename S::Forces& AN;  // the force quantity at DT (the bar's axial force)
  double& FACTOT;          // total load factor
  const Vector& QFI;       // fixed load vector
  const Vector& DT0;       // displacements at the increment's start
  Vector& DPT;             // tangent displacements for the load factor 1
  Vector& RHS;             // out-of-balance forces, then the correction
  Vector& FI;              // internal forces
  Vector& Q;               // the loads of the pass, QFI x FACTOT
  Vector& RSTART;          // the out-of-balance forces of the pass with their sign reversed
  Vector& DOLD;            // the previous pass's correction and residual, for the acceleration
  Vector& ROLD;
  Vector& W;          // the start of a line search, DT - RHS at the free variables
  double DLSQ = 0.0;  // squared length of the increment (arc-length control)
  int ITE = 0;        // the pass, from 1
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
