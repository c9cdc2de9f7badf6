// The seam between the path-following machinery and the structure it solves: what the
// predictor, the iteration loop, the line search and the path controls ask of a structure's
// equations. A structure brings its vector type (any length), its force quantity (the one bar's
// axial force, a truss's force in every bar: the part of its state that a failed increment sets
// back with the displacements), the evaluation of its internal forces and tangent at a
// displacement state, the boundary conditions, a factorisation that counts its negative pivots,
// and the solution; BarSystem is the one bar's, with the dense root-free Cholesky factorisation
// behind it.
#pragma once

#include <concepts>

#include "common/structure/bar_model.h"
#include "common/structure/equilibrium.h"
#include "common/trace/trace.h"
#include "common/types/types.h"

namespace nlbar::arc {

template <class S>
concept LinearSystem = requires(S& s, const S& cs, typename S::Vector& v,
                                const typename S::Vector& cv, typename S::Forces& AN,
                                const typename S::Forces& cAN, int ICODE, Trace& TR, PassRow row,
                                const ConvergenceParts& test) {
  // The number of variables and their boundary-condition codes (0 free).
  { cs.size() } -> std::same_as<int>;
  { cs.IBC() } -> std::convertible_to<Codes>;
  // Where the routines write their diagnostic blocks.
  { cs.writes() } -> std::same_as<Writes>;
  // The state brought to the displacements cv (its force quantity into AN), then what ICODE
  // asks (the internal forces into v, the tangent, or both) assembled.
  s.evaluate(AN, cv, ICODE, v);
  // The tangent at the present state, the force vector untouched.
  s.assemble_tangent(cAN, cv);
  // The boundary conditions on the tangent and on a right-hand side.
  s.constrain(v);
  // Factorises the tangent; the number of negative pivots at the free variables.
  { s.factor() } -> std::same_as<int>;
  // A right-hand side becomes the solution.
  cs.solve(v);
  // Out-of-balance forces and reactions at the displacements against the loads: (Q, FI, DT)
  // in, (RHS, REAC) out.
  cs.out_of_balance(cv, cv, cv, v, v);
  // The trace's row of a pass whose test is `test`: the force quantity of a corrected state
  // found without changing the run.
  cs.trace_pass(TR, row, ICODE, test, cv, cAN, true);
};

}  // namespace nlbar::arc
