// The linear algebra of the path-following machinery for the one bar: the structure's internal
// forces and tangent from the bar model and the springs, the boundary conditions, the dense
// root-free Cholesky factorisation (U-transpose D U) with its count of negative pivots, and the
// substitution. The iteration loop, the line search and the driver reach the structure
// equations only through it, so that another structure brings its own.
#pragma once

#include "common/structure/bar_model.h"
#include "common/structure/equilibrium.h"
#include "common/structure/structure.h"
#include "common/structure/trace_pass.h"
#include "common/types/types.h"
#include "large/large.h"
#include "path/linear_system.h"

namespace nlbar::arc {

class BarSystem {
 public:
  using Vector = Vec;
  using Forces = double;

  BarSystem(const BARDAT& data, BARSTA& state, const IVec& IBC, int NV, Writes w)
      : data_(data), state_(state), IBC_(IBC), NV_(NV), w_(w) {}

  int size() const { return NV_; }
  const IVec& IBC() const { return IBC_; }
  const BARDAT& data() const { return data_; }
  const BARSTA& state() const { return state_; }
  Writes writes() const { return w_; }

  // The bar brought to DT (its axial force into AN), then what ICODE asks (the internal forces
  // FI, the tangent or both) assembled into the structure.
  void evaluate(double& AN, const Vec& DT, int ICODE, Vec& FI) {
    nlbar::evaluate<LargeBar>({data_, state_}, AN, DT, {FI, K_, NV_, ICODE}, ESTIF_, w_);
  }
  // The structure tangent at the bar's present state (AN, DT and the current length and area),
  // the force vector neither read nor written.
  void assemble_tangent(double AN, const Vec& DT) {
    Vec FI{};
    LargeBar::form_element({data_, state_}, {AN, DT, kStiffnessOnly}, {FI, ESTIF_}, w_);
    ASSEMB(ESTIF_, springs_of(data_), DT, {FI, K_, NV_, kStiffnessOnly}, w_.IWRIT, w_.IW);
  }
  // The boundary conditions on the tangent and on the right-hand side R.
  void constrain(Vec& R) { BCON(K_, IBC_, NV_, R, w_.IWRIT, w_.IW); }
  // Factorises the tangent; returns the number of negative pivots at the free variables
  // (a restrained variable's unit pivot says nothing of the structure).
  int factor() {
    FACTOR(K_, PIV_, NV_, w_.IWRIT, w_.IW);
    int NNEG = 0;
    for (int i = 0; i < NV_; ++i)
      if (IBC_[i] == 0 && PIV_[i] < 0.0) NNEG = NNEG + 1;
    return NNEG;
  }
  // R becomes the solution with the factors of the last factor().
  void solve(Vec& R) const { SUBST(K_, PIV_, R, NV_, w_.IWRIT, w_.IW); }

  // The tangent (its factors after factor()) and its pivots, for a caller that sets them up
  // itself.
  Mat5& K() { return K_; }
  Vec& PIV() { return PIV_; }

  // Out-of-balance forces against the loads Q and the reactions, springs' own included.
  void out_of_balance(const Vec& Q, const Vec& FI, const Vec& DT, Vec& RHS, Vec& REAC) const {
    nlbar::out_of_balance({Q, FI, DT, IBC_, NV_}, springs_of(data_), RHS, REAC);
  }
  // The trace's row of pass `pass` with the state DT and axial force AN (see trace_pass).
  void trace_pass(Trace& TR, const PassRow& row, int pass, const ConvergenceParts& test,
                  const Vec& DT, double AN, bool corrected) const {
    nlbar::trace_pass<LargeBar>(TR, row, {pass, test, DT, NV_, AN, corrected}, {data_, state_},
                                w_.IW);
  }

 private:
  const BARDAT& data_;
  BARSTA& state_;
  const IVec& IBC_;
  int NV_;
  Writes w_;
  Mat5 K_;
  Vec PIV_{};
  // The bar work matrix: the element writes only its upper triangle, always before the
  // assembly reads it, and the lower triangle stays zero (it shows only in diagnostic prints).
  Mat4 ESTIF_{};
};

static_assert(LinearSystem<BarSystem>);

}  // namespace nlbar::arc
