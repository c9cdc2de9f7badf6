// The path-control seam of the path-following program: how the load factor moves. Load control
// and cylindrical arc-length control are the two implementations; each says how the predictor
// chooses the load step, how a pass of the iterations corrects it, and how the automatic sizing
// scales the next increment. A further method is one further implementation.
#pragma once

#include "bararc/pass.h"
#include "bararc/path.h"
#include "common/report.h"

namespace nlbar::arc {

class PathControl {
 public:
  virtual ~PathControl() = default;
  // With automatic increments: the load step FACI and the length DL of the increment, DL
  // holding the norm of the tangent displacements for the load factor 1 on entry. NNEG is the
  // count of negative pivots of the increment's tangent.
  virtual void predict(StepControls& s, int NNEG, Report& IW) const = 0;
  // At the residual of every pass, before its test: what the method forms from the loads.
  virtual void start_pass(Pass& p) const = 0;
  // The correction of one pass: solves for it with the pass's tangent and applies it to the
  // displacements (and, where the method moves it, to the load factor).
  virtual PassEnd correct(Pass& p) const = 0;
  // The next increment scaled by RATIO from the one just made, within its limits.
  virtual void size_next(StepControls& s, double RATIO, const LoadStepLimits& limits) const = 0;
};

// The implementation of the method c.
const PathControl& path_control(Control c);

// The one-time switch from load control to arc-length control of a structure that has softened
// (CSTIF below CSTIFS): the desired length and its limits from the norm s.DL of the tangent
// displacements, and no further switch.
void switch_to_arc_length(StepControls& s, double CSTIF, double CSTIFS, Report& IW);

}  // namespace nlbar::arc
