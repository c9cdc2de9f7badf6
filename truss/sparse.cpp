// The sparse L D L-transpose behind the truss's large structures: a simplicial factorisation
// without pivoting after an approximate-minimum-degree ordering, so that D's signs count the
// negative eigenvalues of the tangent (Sylvester's law of inertia).
#include "truss/sparse.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>

namespace nlbar::truss {

namespace {
using Matrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Permutation = Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int>;

// The library's factorisation of a matrix already in its order of elimination, analysed
// without the ordering step: that step would build the symmetric matrix and a reordered copy
// (three times the matrix) only to find the permutation empty, and their freed memory stays in
// the process's heap, resident beside the factor. The analysis proper is the library's own,
// with the empty permutation that step leaves.
class PreorderedLdlt
    : public Eigen::SimplicialLDLT<Matrix, Eigen::Upper, Eigen::NaturalOrdering<int>> {
 public:
  void analyse(const Matrix& a) { analyzePattern_preordered(a, true); }
};
}  // namespace

// The matrix is held already reordered (A, in the order of elimination), so that each
// factorisation reads it in place: the library would otherwise build the reordered copy anew
// for every factorisation. A is the copy the library builds, made once with the library's own
// reordering of the pattern, so that its entries, their order within a column and hence every
// operation of the factorisation are the same.
struct SparseLdlt::Impl {
  Matrix A;
  std::vector<int> to;  // position of each entry of the pattern in A
  Permutation P, Pinv;  // variable -> elimination index, and back
  PreorderedLdlt ldlt;
  bool analysed = false;
};

namespace {

Matrix matrix_of(const SparsePattern& p) {
  Matrix a(p.n, p.n);
  a.resizeNonZeros(static_cast<Eigen::Index>(p.row.size()));
  std::copy(p.start.begin(), p.start.end(), a.outerIndexPtr());
  std::copy(p.row.begin(), p.row.end(), a.innerIndexPtr());
  std::fill(a.valuePtr(), a.valuePtr() + p.row.size(), 0.0);
  return a;
}

}  // namespace

SparseLdlt::SparseLdlt(const SparsePattern& p) : impl_(std::make_unique<Impl>()) {
  // A structure whose every dof is constrained has nothing to factorise.
  if (p.n == 0) return;
  Impl& m = *impl_;
  Matrix a = matrix_of(p);
  {
    Matrix C;
    C = a.selfadjointView<Eigen::Upper>();
    Eigen::AMDOrdering<int>()(C, m.Pinv);
  }
  m.P = m.Pinv.inverse();
  // Each entry carries its own position (exact in a double) through the reordering.
  for (Eigen::Index k = 0; k < a.nonZeros(); ++k) a.valuePtr()[k] = static_cast<double>(k);
  m.A.resize(p.n, p.n);
  m.A.selfadjointView<Eigen::Upper>() = a.selfadjointView<Eigen::Upper>().twistedBy(m.P);
  m.to.assign(p.row.size(), -1);
  for (Eigen::Index k = 0; k < m.A.nonZeros(); ++k)
    m.to[static_cast<std::size_t>(m.A.valuePtr()[k])] = static_cast<int>(k);
  std::fill(m.A.valuePtr(), m.A.valuePtr() + m.A.nonZeros(), 0.0);
}

SparseLdlt::~SparseLdlt() = default;
SparseLdlt::SparseLdlt(SparseLdlt&&) noexcept = default;
SparseLdlt& SparseLdlt::operator=(SparseLdlt&&) noexcept = default;

int SparseLdlt::position(int k) const {
  return impl_->to[static_cast<std::size_t>(k)];
}

std::span<double> SparseLdlt::entries() {
  return {impl_->A.valuePtr(), static_cast<std::size_t>(impl_->A.nonZeros())};
}

std::span<const double> SparseLdlt::entries() const {
  return {impl_->A.valuePtr(), static_cast<std::size_t>(impl_->A.nonZeros())};
}

void SparseLdlt::drop_positions() {
  std::vector<int>().swap(impl_->to);
}

BadPivot SparseLdlt::factor(const std::vector<double>& values) {
  const std::span<double> a = entries();
  for (std::size_t k = 0; k < impl_->to.size(); ++k) a[impl_->to[k]] = values[k];
  return factor();
}

BadPivot SparseLdlt::factor() {
  auto& A = impl_->A;
  if (A.rows() == 0) return {};
  if (!impl_->analysed) {
    impl_->ldlt.analyse(A);
    impl_->analysed = true;
  }
  impl_->ldlt.factorize(A);
  // The factorisation stops at an exactly zero pivot, leaving the later entries of D unset: the
  // scan in elimination order meets that pivot (or an earlier non-finite one) first.
  const auto& D = impl_->ldlt.vectorD();
  const auto& pinv = impl_->Pinv.indices();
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
  if (!impl_->analysed) return 0;
  return static_cast<long>(impl_->ldlt.matrixL().nestedExpression().nonZeros());
}

void SparseLdlt::solve(double* b) const {
  if (impl_->A.rows() == 0) return;
  Eigen::Map<Eigen::VectorXd> v(b, impl_->A.rows());
  const Eigen::VectorXd x = impl_->P * v;
  const Eigen::VectorXd y = impl_->ldlt.solve(x);
  v = impl_->Pinv * y;
}

}  // namespace nlbar::truss
