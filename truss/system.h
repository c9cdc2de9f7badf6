// The truss's linear system for the path-following method: every bar's state and the internal
// forces and tangent assembled from the bars and the springs, the boundary conditions, the
// factorisation with its count of negative pivots at the free dofs, and the solution. A small
// truss takes the one bar's dense root-free Cholesky factorisation, so that a one-bar truss
// does the one bar's arithmetic; a large one a sparse L D L-transpose of the free dofs only.
#pragma once

#include <optional>
#include <span>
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

// The pattern of the whole tangent (upper triangle) and of its free dofs' block, with where
// each bar's and spring's entries go in it: made once, to build the layout the system keeps.
struct TangentPattern {
  SparsePattern all;             // every dof
  std::vector<int> bar_entries;  // per bar, the positions of its local upper triangle by columns
  std::vector<int> spring_entries;
  std::vector<int> free;      // dof -> index among the free dofs, -1 for a constrained one
  std::vector<int> free_dof;  // index among the free dofs -> dof
  SparsePattern ff;           // the free dofs' block
  std::vector<int> ff_entry;  // position in `all` -> position in `ff`, -1 outside the block
};

// The pattern of a truss's sparse tangent, from its bars, springs and codes.
TangentPattern tangent_pattern(const TrussData& d);

// Where the sparse path assembles each bar's and spring's entries: the free block's straight
// into the matrix the factorisation holds, the others (couplings of a free dof to a
// constrained one, and of two constrained dofs) apart. A place e >= 0 is entries()[e] of the
// factorisation, e < 0 entry -1 - e of those apart (a bar in the plane leaves its slots beyond
// its 4 x 4 triangle unused).
struct SparseLayout {
  std::vector<int> bar_entries;  // per bar, its local upper triangle by columns
  std::vector<int> spring_entries;
  std::vector<int> free_dof;  // index among the free dofs -> dof
  // The dofs (row <= column) of the entries apart, by columns of the whole tangent.
  std::vector<int> apart_row, apart_col;
};

// The layout of `p`, whose free block `ldlt` was made from (its positions still held).
SparseLayout sparse_layout(TangentPattern p, const SparseLdlt& ldlt);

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

  // The sparse path's assembled tangent at the free dofs as the factorisation holds it: the
  // entries() of a SparseLdlt of tangent_pattern(d).ff, for a caller that factorises it itself.
  std::span<const double> free_block_entries() const { return ldlt_->entries(); }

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
  // Sparse path: the layout, the factorisation (which holds the free block) and the entries
  // assembled apart.
  std::optional<SparseLayout> layout_;
  std::optional<SparseLdlt> ldlt_;
  std::vector<double> apart_;
};

static_assert(arc::LinearSystem<TrussSystem>);

}  // namespace nlbar::truss
