// The sparse L D L-transpose behind the truss's large structures: a simplicial factorisation
// without pivoting after an approximate-minimum-degree ordering, so that D's signs count the
// negative eigenvalues of the tangent (Sylvester's law of inertia).
#include "truss/sparse.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>

namespace nlbar::truss {

struct SparseLdlt::Impl {
  Eigen::SparseMatrix<double, Eigen::ColMajor, int> A;
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double, Eigen::ColMajor, int>, Eigen::Upper,
                        Eigen::AMDOrdering<int>>
      ldlt;
};

SparseLdlt::SparseLdlt(const SparsePattern& p) : impl_(std::make_unique<Impl>()) {
  auto& A = impl_->A;
  A.resize(p.n, p.n);
  A.resizeNonZeros(static_cast<Eigen::Index>(p.row.size()));
  std::copy(p.start.begin(), p.start.end(), A.outerIndexPtr());
  std::copy(p.row.begin(), p.row.end(), A.innerIndexPtr());
  std::fill(A.valuePtr(), A.valuePtr() + p.row.size(), 0.0);
  // A structure whose every dof is constrained has nothing to factorise.
  if (p.n > 0) impl_->ldlt.analyzePattern(A);
}

SparseLdlt::~SparseLdlt() = default;
SparseLdlt::SparseLdlt(SparseLdlt&&) noexcept = default;
SparseLdlt& SparseLdlt::operator=(SparseLdlt&&) noexcept = default;

BadPivot SparseLdlt::factor(const std::vector<double>& values) {
  auto& A = impl_->A;
  if (A.rows() == 0) return {};
  std::copy(values.begin(), values.end(), A.valuePtr());
  impl_->ldlt.factorize(A);
  // The factorisation stops at an exactly zero pivot, leaving the later entries of D unset: the
  // scan in elimination order meets that pivot (or an earlier non-finite one) first.
  const auto& D = impl_->ldlt.vectorD();
  const auto& pinv = impl_->ldlt.permutationPinv().indices();
  for (Eigen::Index k = 0; k < D.size(); ++k) {
    if (D[k] == 0.0 || !std::isfinite(D[k])) return {pinv[k], D[k]};
  }
  return {};
}

int SparseLdlt::negative_pivots() const {
  if (impl_->A.rows() == 0) return 0;
  const auto& D = impl_->ldlt.vectorD();
  return static_cast<int>((D.array() < 0.0).count());
}

long SparseLdlt::factor_entries() const {
  if (impl_->A.rows() == 0) return 0;
  return static_cast<long>(impl_->ldlt.matrixL().nestedExpression().nonZeros());
}

void SparseLdlt::solve(double* b) const {
  if (impl_->A.rows() == 0) return;
  Eigen::Map<Eigen::VectorXd> v(b, impl_->A.rows());
  v = impl_->ldlt.solve(v).eval();
}

}  // namespace nlbar::truss
