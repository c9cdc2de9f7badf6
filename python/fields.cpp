// The fields of a truss run in memory (see fields.h).
#include "python/fields.h"

#include <cmath>
#include <limits>

namespace nlbar::inmem {

namespace {

bool same_reals(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  return true;
}

// The input's DIR of a direction slot: the plane's second slot is z.
long long direction_of(int slot, int NDIM) {
  return slot == NDIM - 1 ? 3 : slot + 1;
}

}  // namespace

bool same(const TrussFields& a, const TrussFields& b) {
  return a.NN == b.NN && a.NB == b.NB && a.NDIM == b.NDIM && a.increments == b.increments &&
         same_reals(a.load_factors, b.load_factors) &&
         same_reals(a.displacements, b.displacements) && same_reals(a.forces, b.forces) &&
         a.reaction_at == b.reaction_at && same_reals(a.reactions, b.reactions);
}

bool RunFields::operator==(const RunFields& o) const {
  if (!fields || !o.fields) return !fields && !o.fields;
  return same(*fields, *o.fields);
}

void FieldsKeeper::structure(const truss::TrussData& t) {
  t_ = &t;
  f_ = std::make_shared<TrussFields>();
  f_->NN = t.NN;
  f_->NB = t.NB;
  f_->NDIM = t.NDIM;
  held_.clear();
  const std::vector<bool> held = truss::held_dofs(t);
  for (int n = 1; n <= t.NN; ++n)
    for (int d = 0; d < t.NDIM; ++d)
      if (held[static_cast<std::size_t>(t.dof(n, d))]) {
        held_.push_back(t.dof(n, d));
        f_->reaction_at.push_back(n);
        f_->reaction_at.push_back(direction_of(d, t.NDIM));
      }
}

void FieldsKeeper::state(const truss::TrussStateAt& s) {
  TrussFields& f = *f_;
  f.increments.push_back(s.inc);
  f.load_factors.push_back(s.FACTOT);
  // The dofs are numbered direction by direction; the arrays go node by node, as the file's
  // rows do, so that a state's displacements are an (NN, NDIM) block.
  for (int n = 1; n <= f.NN; ++n)
    for (int d = 0; d < f.NDIM; ++d)
      f.displacements.push_back(s.DT[static_cast<std::size_t>(t_->dof(n, d))]);
  f.forces.insert(f.forces.end(), s.AN.begin(), s.AN.begin() + f.NB);
  for (int dof : held_)
    f.reactions.push_back(s.REAC.empty() ? std::numeric_limits<double>::quiet_NaN()
                                         : s.REAC[static_cast<std::size_t>(dof)]);
}

std::shared_ptr<const TrussFields> FieldsKeeper::take() {
  t_ = nullptr;
  held_.clear();
  held_.shrink_to_fit();
  // The arrays grew by doubling; the result holds the values alone.
  if (f_) {
    f_->increments.shrink_to_fit();
    f_->load_factors.shrink_to_fit();
    f_->displacements.shrink_to_fit();
    f_->forces.shrink_to_fit();
    f_->reaction_at.shrink_to_fit();
    f_->reactions.shrink_to_fit();
  }
  return std::move(f_);
}

}  // namespace nlbar::inmem
