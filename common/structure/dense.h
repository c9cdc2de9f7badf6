// The dense structure algebra for a matrix of any size: boundary conditions, the root-free
// Cholesky factorisation (U-transpose D U) of the upper triangle and the substitution, written
// once for any column-major square matrix with element access K(i, j). The five-variable
// routines of structure.h and the truss's dense path both call these, so that a structure of
// any size does the same operations in the same order as the one bar.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "common/report/report.h"
#include "common/stop/stop.h"
#include "common/types/types.h"

namespace nlbar {

// A square matrix of n rows held by columns; only the upper triangle carries the symmetric
// matrix, as in ColMatrix.
class DenseMatrix {
 public:
  explicit DenseMatrix(int n = 0)
      : n_(n), a_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0) {}
  int size() const { return n_; }
  double& operator()(int i, int j) { return a_[index(i, j)]; }
  double operator()(int i, int j) const { return a_[index(i, j)]; }
  void fill(double v) { a_.assign(a_.size(), v); }

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i);
  }
  int n_;
  std::vector<double> a_;
};

// BCON's arithmetic: restrained and prescribed rows and columns of K zeroed with a unit
// diagonal, their couplings moved to R. Row by row over the upper triangle: a coupling is moved
// while the restrained entry still holds the caller's value, which is never changed. Returns
// whether a variable is prescribed (IBC < 0).
template <class M>
bool impose_codes(M& K, Codes IBC, int NV, Values R) {
  bool prescribed = false;
  for (int i = 0; i < NV; ++i) {
    if (IBC[i] < 0) prescribed = true;
    if (IBC[i] != 0) K(i, i) = 1.0;
    for (int j = i + 1; j < NV; ++j) {
      const bool i_free = IBC[i] == 0;
      const bool j_free = IBC[j] == 0;
      if (i_free && j_free) continue;
      if (!i_free && j_free) {
        R[j] = R[j] - K(i, j) * R[i];
      } else if (i_free && !j_free) {
        R[i] = R[i] - K(i, j) * R[j];
      }
      K(i, j) = 0.0;
    }
  }
  return prescribed;
}

// FACTOR's arithmetic: K's upper triangle becomes U (unit diagonal implied, D on the diagonal),
// PIV the pivots.
template <class M>
void factorise_udu(M& K, Values PIV, int NV) {
  PIV[0] = K(0, 0);
  for (int j = 1; j < NV; ++j) {
    // Entries K(l,i) of earlier columns are already divided by their pivots; those of the
    // current column are divided only after the whole column is reduced.
    for (int i = 0; i < j; ++i) {
      double t = K(i, j);
      for (int l = 0; l < i; ++l) t = t - K(l, j) * K(l, i);
      K(i, j) = t;
    }
    for (int i = 0; i < j; ++i) K(i, j) = K(i, j) / K(i, i);
    for (int l = 0; l < j; ++l) K(j, j) = K(j, j) - (K(l, j) * K(l, j)) * K(l, l);
    PIV[j] = K(j, j);
  }
}

// The stop of a factorisation whose pivot `index` (0-based, the variable's number less one) is
// exactly zero or not a finite number: a zero pivot would be divided by in the substitution and
// give infinite or undefined displacements; a pivot that is not finite means the bar data have
// broken down (a bar collapsed to zero length, say). Either way the results would be meaningless.
inline void check_pivot(double pivot, int index, Report& IW) {
  if (pivot == 0.0) {
    IW.write(R"(/ 1X "*** ZERO PIVOT AT VARIABLE " I5 " - STRUCTURE IS SINGULAR")"_layout,
             index + 1);
    throw Stop{"FACTOR 1", kExitAnalysis};
  }
  if (!std::isfinite(pivot)) {
    IW.write(R"(/ 1X "*** PIVOT AT VARIABLE " I5 " IS NOT A FINITE NUMBER")"_layout, index + 1);
    throw Stop{"FACTOR 1", kExitAnalysis};
  }
}

// SUBST's two halves: the forward substitution with U-transpose, then the division by the
// pivots and the backward substitution with U.
template <class M>
void substitute_forward(const M& K, Values R, int NV) {
  for (int j = 1; j < NV; ++j)
    for (int i = 0; i < j; ++i) R[j] = R[j] - K(i, j) * R[i];
}
template <class M>
void substitute_backward(const M& K, CValues PIV, Values R, int NV) {
  for (int i = 0; i < NV; ++i) R[i] = R[i] / PIV[i];
  for (int j = NV - 1; j >= 1; --j)
    for (int i = 0; i < j; ++i) R[i] = R[i] - K(i, j) * R[j];
}

}  // namespace nlbar
