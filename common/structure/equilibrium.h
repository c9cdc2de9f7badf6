// Residual, reactions and the convergence factor of one equilibrium pass, and the update of the
// total displacements after a correction: the equilibrium test every iterating program makes,
// whatever its bar model and however it scales its loads.
#pragma once

#include <array>

#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "common/structure/structure.h"
#include "common/types/types.h"

namespace nlbar {

// ITERTY: 1 full Newton-Raphson (a new tangent in every pass), any other value modified
// Newton-Raphson (the tangent of the predictor kept throughout the increment).
enum class Newton { full, modified };
inline Newton newton_of(int ITERTY) {
  return ITERTY == 1 ? Newton::full : Newton::modified;
}

// The least denominator of the convergence factor: an unloaded state (no load, or no reaction
// under prescribed displacements) would otherwise divide by zero.
inline constexpr double kFactorFloor = 0.001;

// Out-of-balance forces RHS = Q - FI at the free variables, zero at the restrained ones, where
// Q holds the applied loads of the pass. REAC is the internal force of every variable except
// where a spring acts: a spring's reaction is its own force on the ground, -(DT x SPRK), and of
// two springs on one variable the later one stands.
// The state a pass tests: the applied loads Q, the internal forces FI and the displacements DT
// over NV variables with their boundary codes.
struct Balance {
  CValues Q;
  CValues FI;
  CValues DT;
  Codes IBC;
  int NV;
};
// The spring between variables 1 and 5 is not treated here (its force is part of FI).
void out_of_balance(const Balance& in, const Springs& sp, Values RHS, Values REAC);

// The Euclidean norm of V over the free variables (IBC = 0).
double free_norm(CValues V, Codes IBC, int NV);

// BETA = |RHS| / max(load_norm, kFactorFloor), where the caller gives the norm of its applied
// loads. With a prescribed displacement (IBC = -1) the loads may all be zero, so the factor is
// measured against the reactions instead: |RHS| / max(|REAC|, kFactorFloor). A load norm that
// is not a number falls back to the floor.
double convergence_factor(CValues RHS, CValues REAC, Codes IBC, int NV, double load_norm);

// The same factor with the two norms it divides: BETA = oob_norm / ref_norm, ref_norm the
// denominator chosen (the floor included).
struct ConvergenceParts {
  double BETA;
  double oob_norm;
  double ref_norm;
};
ConvergenceParts convergence_parts(CValues RHS, CValues REAC, Codes IBC, int NV, double load_norm);

// The state of the bar at the total displacements DT: its axial force AN and current length
// and area, then what out.ICODE asks of the element (its internal forces FI, its tangent or both)
// assembled into the structure. Every pass of an iteration and every trial of a line search
// starts with it. Bar is the bar model (ShallowBar or LargeBar).
template <BarModel Bar>
void evaluate(BarRef bar, double& AN, const Vec& DT, const Assembly& out, Mat4& ESTIF, Writes w) {
  update_bar<Bar>(bar.data, bar.state, AN, DT, w);
  Bar::form_element(bar, {AN, DT, out.ICODE}, {out.FI, ESTIF}, w);
  ASSEMB(ESTIF, springs_of(bar.data), DT, out, w.IWRIT, w.IW);
}

// Adds the correction D to DT at the free variables; a restrained variable takes its prescribed
// total from Q (zero for IBC = 1, whose Q entry is zero).
void advance(Values DT, CValues D, CValues Q, Codes IBC, int NV);

}  // namespace nlbar
