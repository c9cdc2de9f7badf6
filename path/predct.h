// The increment predictor of the path-following program: the one-time switch from load
// control to arc-length control, the load-factor increment (given, or chosen by the path
// control: from the desired arc length with its sign from the negative-pivot count) and the
// predicted displacements.
#pragma once

#include "common/report/report.h"
#include "common/types/types.h"
#include "path/control.h"
#include "path/linear_system.h"
#include "path/path.h"

namespace nlbar::arc {

// What the tangent solution of an increment gives the stiffness parameter and the sign rule:
// S1 = DPT.QMOD and S2 = DPT.DPT and the count of negative pivots, over the free variables
// only (restrained variables have unit pivots and say nothing of the structure).
struct TangentSums {
  double S1;
  double S2;
  int NNEG;
};

// The tangent solution for the whole fixed load vector QFI at the state the increment starts
// from: DPT the tangent displacements for the load factor 1, QMOD the load vector with the
// boundary conditions imposed.
template <LinearSystem S>
TangentSums solve_tangent(S& sys, const typename S::Vector& QFI,
                          const IncrementStateOf<typename S::Vector, typename S::Forces>& state,
                          typename S::Vector& DPT, typename S::Vector& QMOD) {
  const int NV = sys.size();
  const Codes IBC = sys.IBC();
  for (int i = 0; i < NV; ++i) DPT[i] = QFI[i];
  sys.assemble_tangent(state.AN, state.DT);
  sys.constrain(DPT);
  TangentSums t{0.0, 0.0, sys.factor()};
  for (int i = 0; i < NV; ++i) QMOD[i] = DPT[i];
  sys.solve(DPT);
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] != 0) continue;
    t.S1 = t.S1 + DPT[i] * QMOD[i];
    t.S2 = t.S2 + DPT[i] * DPT[i];
  }
  return t;
}

// The settings the predictor reads: automatic increments (IAUTO not 0), the stiffness
// parameter below which it switches, the number of variables, and whether the predicted
// displacements are written (one line for the bar; a structure of thousands of variables
// reports its own choice of them).
struct PredictorSettings {
  int IAUTO;
  double CSTIFS;
  int NV;
  bool show_displacements = true;
};

// PREDCT, for the structure S. t: the tangent solution of the increment, s.DL its norm over the
// free variables on entry. On return state.DT = DT0 + FACI x DPT, state.FACTOT is advanced by FACI
// and s.DL is the length of the increment (left as the norm with fixed increments, IAUTO = 0).
template <LinearSystem S>
void predict_increment(const PredictorSettings& set, const TangentStep& t, StepControls& s,
                       IncrementStateOf<typename S::Vector, typename S::Forces>& state, CValues DT0,
                       Report& IW) {
  if (set.IAUTO != 0) {
    // Once the structure has softened to CSTIFS of its initial stiffness, load control would
    // soon meet a limit point: go on under arc-length control, starting with a length that
    // equals the tangent displacements for the whole load vector.
    if (s.ISWCH == 1 && s.control == Control::load && t.CSTIF < set.CSTIFS)
      switch_to_arc_length(s, t.CSTIF, set.CSTIFS, IW);
    path_control<S>(s.control).predict(s, t.NNEG, IW);
  }

  state.FACTOT = state.FACTOT + s.FACI;
  IW.write(
      R"(/ 1X "TOTAL LD FACTOR = " G13.4 " INC FACTOR = " G13.4 " INC LENGTH = " G13.4)"_layout,
      state.FACTOT, s.FACI, s.DL);
  // Restrained variables are included: their DPT entries are their QFI values.
  for (int i = 0; i < set.NV; ++i) state.DT[i] = DT0[i] + s.FACI * t.DPT[i];
  if (set.show_displacements)
    IW.write(R"(/ 1X "TOTAL DISPS. AFTER TANG. SOLN ARE " / 1X 7G13.4)"_layout,
             first(state.DT, set.NV));
}

}  // namespace nlbar::arc
