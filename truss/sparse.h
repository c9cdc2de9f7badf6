// The sparse symmetric factorisation of a truss tangent: L D L-transpose of the upper triangle
// in compressed columns, after a fill-reducing ordering. The pattern of a truss's tangent is
// fixed by its bars, so the ordering and the symbolic analysis are made once and every tangent
// is only factorised numerically; D gives the count of negative pivots.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace nlbar::truss {

// The upper triangle of a symmetric n x n matrix by columns: column j holds the rows
// row[start[j]] to row[start[j + 1] - 1], ascending, the diagonal last.
struct SparsePattern {
  int n = 0;
  std::vector<int> start;
  std::vector<int> row;
};

// A pivot that is exactly zero or not a finite number: the variable (0-based, of the matrix
// factorised) and its value. variable < 0: none.
struct BadPivot {
  int variable = -1;
  double value = 0.0;
};

class SparseLdlt {
 public:
  // Orders the matrix, once. The pattern of the factor is analysed at the first factorisation,
  // so that the factor's storage (the largest part of a big structure's memory) is not taken
  // while the caller still holds what it needed to build the matrix.
  explicit SparseLdlt(const SparsePattern& pattern);
  ~SparseLdlt();
  SparseLdlt(SparseLdlt&&) noexcept;
  SparseLdlt& operator=(SparseLdlt&&) noexcept;

  // Factorises the matrix whose entries, in the pattern's order, are `values`. Returns the
  // first zero or non-finite pivot in the order of elimination (none when all are usable).
  BadPivot factor(const std::vector<double>& values);
  // The same in place: entry k of the pattern is written to entries()[position(k)] (the matrix
  // as it is held, reordered for the elimination), then factor() factorises what they hold.
  int position(int k) const;
  std::span<double> entries();
  std::span<const double> entries() const;
  // Gives back the map behind position() and factor(values), neither usable after: a caller
  // that has written the map into its own and writes entries() itself does not need it.
  void drop_positions();
  BadPivot factor();
  // The number of negative entries of D after a factorisation with no bad pivot.
  int negative_pivots() const;
  // b (n entries) becomes the solution.
  void solve(double* b) const;
  // The entries of the factor L below its diagonal after a factorisation (its memory: these,
  // their row numbers, the columns' starts and D).
  long factor_entries() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nlbar::truss
