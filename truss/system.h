// The truss's linear system for the path-following method: every bar's state and the internal
// forces and tangent assembled from the bars and the springs, the boundary conditions, the
// factorisation with its count of negative pivots at the free dofs, and the solution. A small
// truss takes the one bar's dense root-free Cholesky factorisation, so that a one-bar truss
// does the one bar's arithmetic; a large one a sparse L D L-transpose of the free dofs only.
#pragma once

#include <optional>
#include <vector>

#include "common/structure/bar_model.h"
#include "common/structure/dense.h"
#include "common/structure/equilibrium.h"
#include "common/trace/trace.h"
#include "common/types/types.h"
#include "path/linear_system.h"
#include "truss/model.h"
#include "truss/sparse.h"

namespace nlbar::truss {

// Below this number of dofs the dense factorisation is used (measured: bench/README.md).
inline constexpr int kDenseBelow = 8;

enum class Solver { dense, sparse };
inline Solver solver_for(int NV) {
  return NV < kDenseBelow ? Solver::dense : Solver::sparse;
}

// The assembled upper triangle of the whole tangent for the sparse path, and where each bar's
// and each spring's entries go in it.
struct SparseLayout {
  SparsePattern all;             // every dof
  std::vector<int> bar_entries;  // per bar, the positions of its local upper triangle by columns
  std::vector<int> spring_entries;
  std::vector<int> free;      // dof -> index among the free dofs, -1 for a constrained one
  std::vector<int> free_dof;  // index among the free dofs -> dof
  SparsePattern ff;           // the free dofs' block
  std::vector<int> ff_entry;  // position in `all` -> position in `ff`, -1 outside the block
};

// The layout of a truss's sparse tangent, made once from its bars, springs and codes.
SparseLayout sparse_layout(const TrussData& d);
// The free dofs' block `ff` (in the order of layout.ff) of the assembled entries `all`.
void free_block(const SparseLayout& layout, const std::vector<double>& all,
                std::vector<double>& ff);

class TrussSystem {
 public:
  using Vector = std::vector<double>;
  using Forces = std::vector<double>;  // the axial force of every bar

  // The system refers to d (which outlives it) and writes its FACTOR messages to w.IW; the
  // path is the one solver_for(NV) chooses, or the one given.
  TrussSystem(const TrussData& d, Writes w);
  TrussSystem(const TrussData& d, Writes w, Solver solver);

  int size() const { return NV_; }
  Codes IBC() const { return d_.IBC; }
  // The generic loop's diagnostic blocks are sized for the one bar: none for a truss.
  Writes writes() const { return {0, IW_}; }
  Solver solver() const { return solver_; }

  // Every bar brought to DT (AN, ALN and ARN per bar), then what ICODE asks (the internal
  // forces FI, the tangent or both) assembled, springs included.
  void evaluate(Forces& AN, const Vector& DT, int ICODE, Vector& FI);
  // The tangent with the forces AN and the lengths and areas of the last update, FI untouched.
  void assemble_tangent(const Forces& AN, const Vector& DT);
  // The boundary conditions on the tangent and on the right-hand side R.
  void constrain(Vector& R);
  // Factorises the tangent; the number of negative pivots at the free dofs. A zero or
  // non-finite pivot stops the run ("FACTOR 1") after its message naming the dof (1-based): on
  // the dense path the first such dof in their order, on the sparse path the first such pivot
  // in the order of elimination, which in a structure with several singular directions may be
  // another of them.
  int factor();
  // R becomes the solution (a constrained entry keeps R's own value).
  void solve(Vector& R) const;

  // Out-of-balance forces against the loads Q and the reactions, springs' own included.
  void out_of_balance(const Vector& Q, const Vector& FI, const Vector& DT, Vector& RHS,
                      Vector& REAC) const;
  // The trace's row of pass `pass` with the state DT: its monitored displacements (the rows of
  // a truss's trace have no axial force, so AN and `corrected` are not needed).
  void trace_pass(Trace& TR, PassRow row, int pass, const ConvergenceParts& test, const Vector& DT,
                  const Forces& AN, bool corrected) const;

  // The axial forces at DT, the state left as it is.
  Forces bar_forces(const Vector& DT) const;
  // The reactions at every dof after an evaluation of FI (springs: their force on the ground).
  Vector reactions(const Vector& FI, const Vector& DT) const;
  // Current lengths and areas per bar (the restart record), and their restoring.
  const std::vector<double>& ALN() const { return ALN_; }
  const std::vector<double>& ARN() const { return ARN_; }
  void set_geometry(std::vector<double> ALN, std::vector<double> ARN);

  // The sparse path's layout and assembled tangent entries (before constrain() clears the
  // couplings), for a caller that factorises the tangent itself.
  const SparseLayout& layout() const { return *layout_; }
  const std::vector<double>& tangent_entries() const { return values_; }

  // Gives back the memory of the tangent and its factors (the largest part of a big truss's
  // run) when the run needs neither any more: its end writes the final state and the restart
  // record, whose copies would otherwise come on top of them. Nothing may be solved after.
  void release_factors();

 private:
  void assemble_forces(const Forces& AN, const Vector& DT, Vector& FI) const;
  void assemble_stiffness(const Forces& AN, const Vector& DT);

  const TrussData& d_;
  Report& IW_;
  int NV_;
  Solver solver_;
  std::vector<double> ALN_, ARN_;
  // Per spring: whether it is the first on a free dof, where its force starts the reaction.
  std::vector<bool> starts_reaction_;
  // Dense path: the tangent (its factors after factor()) and the pivots.
  DenseMatrix K_;
  std::vector<double> PIV_;
  // Sparse path: the layout, the assembled entries, the factorisation, and where each entry
  // goes in the matrix it factorises (-1 outside the free block).
  std::optional<SparseLayout> layout_;
  std::vector<double> values_;
  std::vector<int> to_ldlt_;
  std::optional<SparseLdlt> ldlt_;
};

static_assert(arc::LinearSystem<TrussSystem>);

}  // namespace nlbar::truss
