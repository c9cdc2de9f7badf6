// The values the path-following program carries from increment to increment: the state of the
// path (displacements, axial force, load factor), the step controls that the predictor and the
// automatic sizing change, and the switches of the solution method as enums.
#pragma once

#include "common/structure/equilibrium.h"
#include "common/types/types.h"

namespace nlbar::arc {

// IARC: 0 load control (the load factor fixed within an increment), 1 cylindrical arc-length
// control (the load factor moves in every pass to keep the increment's length).
enum class Control { load, arc_length };
inline Control control_of(int IARC) {
  return IARC == 1 ? Control::arc_length : Control::load;
}
inline int iarc_of(Control c) {
  return c == Control::arc_length ? 1 : 0;
}

// The sign of the tangent's determinant, from its negative pivots at the free variables: an
// odd count makes it negative, and the load must then fall for the path to go on.
inline bool determinant_negative(int NNEG) {
  return NNEG % 2 != 0;
}

// The state of the path an increment starts from and moves forward. The driver saves it at the
// start of every increment, and the automatic sizing sets a failed increment back to it: DT, AN
// and FACTOT are all it restores. Deliberately not part of it, and so not set back: the bar's
// current length and area ALN and ARN (the next increment's tangent is formed with the AN and
// DT saved here but with the ALN and ARN that the failed increment last computed, until the
// first bar update of its iterations recomputes them from DT), the reactions REAC and the
// length DL of the failed increment. A structure of many bars keeps the force of each in AN
// (F a vector) and the current length and area of each outside it, in the same way.
template <class V, class F = double>
struct IncrementStateOf {
  V DT{};
  F AN{};
  double FACTOT = 0.0;

  // Back to the start of the increment (the first NV displacements).
  void set_back_to(const IncrementStateOf& start, int NV) {
    for (int i = 0; i < NV; ++i) DT[i] = start.DT[i];
    AN = start.AN;
    FACTOT = start.FACTOT;
  }
};
// The one bar's.
using IncrementState = IncrementStateOf<Vec>;

// The step controls that carry over between increments: the load-factor increment, the path
// control with its one-time switch, the desired, largest and smallest arc length, and the
// length DL of the increment made (the norm of the tangent displacements before the predictor).
struct StepControls {
  double FACI = 0.0;
  Control control = Control::load;
  int ISWCH = 0;
  double DLDES = 0.0;
  double DLMX = 0.0;
  double DLMN = 0.0;
  double DL = 0.0;
};

// The driver's tangent solution for the whole fixed load vector at the start of an increment:
// the tangent displacements DPT for the load factor 1, the stiffness parameter and the number of
// negative pivots among the free variables (0 or 1: the driver stops on more).
struct TangentStep {
  CValues DPT;
  double CSTIF;
  int NNEG;
};

// The limits of the load-factor increment under automatic load control.
struct LoadStepLimits {
  double FACMX = 0.0;
  double FACMN = 0.0;
};

}  // namespace nlbar::arc
