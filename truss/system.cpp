// The truss's linear system: assembly by bars then springs, the boundary conditions, the dense
// or sparse factorisation and the solution.
#include "truss/system.h"

#include <algorithm>
#include <cstddef>

#include "truss/element.h"

namespace nlbar::truss {

namespace {

// Room for the local upper triangle of a bar in space (6 x 6).
constexpr int kLocalEntries = 21;
int local_entry(int I, int J) {
  return J * (J + 1) / 2 + I;
}

std::size_t at(int i) {
  return static_cast<std::size_t>(i);
}

// The entry at a place of SparseLayout: in the factorisation's matrix, or apart.
double* sparse_entry(std::span<double> free_block, std::vector<double>& apart, int place) {
  return place >= 0 ? &free_block[at(place)] : &apart[at(-1 - place)];
}

// The position of entry (i, j), i <= j, in the columns of p.
int position(const SparsePattern& p, int i, int j) {
  const auto first = p.row.begin() + p.start[at(j)];
  const auto last = p.row.begin() + p.start[at(j + 1)];
  return static_cast<int>(std::lower_bound(first, last, i) - p.row.begin());
}

SparsePattern pattern_of(std::vector<std::vector<int>>& columns) {
  SparsePattern p;
  p.n = static_cast<int>(columns.size());
  p.start.push_back(0);
  for (auto& c : columns) {
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    p.row.insert(p.row.end(), c.begin(), c.end());
    p.start.push_back(static_cast<int>(p.row.size()));
  }
  return p;
}

}  // namespace

// The whole tangent holds every diagonal and every pair of dofs a bar joins.
TangentPattern tangent_pattern(const TrussData& d) {
  const int NV = d.NV();
  const int nl = 2 * d.NDIM;
  TangentPattern s;
  std::vector<std::vector<int>> columns(at(NV));
  for (int j = 0; j < NV; ++j) columns[at(j)].push_back(j);
  for (const TrussBar& bar : d.bars)
    for (int J = 0; J < nl; ++J)
      for (int I = 0; I < J; ++I) {
        const int a = local_dof(d, bar, I), b = local_dof(d, bar, J);
        columns[at(std::max(a, b))].push_back(std::min(a, b));
      }
  s.all = pattern_of(columns);
  s.bar_entries.assign(d.bars.size() * kLocalEntries, -1);
  for (std::size_t b = 0; b < d.bars.size(); ++b)
    for (int J = 0; J < nl; ++J)
      for (int I = 0; I <= J; ++I) {
        const int p = local_dof(d, d.bars[b], I), q = local_dof(d, d.bars[b], J);
        s.bar_entries[b * kLocalEntries + at(local_entry(I, J))] =
            position(s.all, std::min(p, q), std::max(p, q));
      }
  for (const TrussSpring& sp : d.springs)
    s.spring_entries.push_back(position(s.all, sp.dof, sp.dof));

  s.free.assign(at(NV), -1);
  for (int i = 0; i < NV; ++i)
    if (d.IBC[at(i)] == 0) {
      s.free[at(i)] = static_cast<int>(s.free_dof.size());
      s.free_dof.push_back(i);
    }
  // The free rows of a free column keep their order, so the block is the columns' subsequence.
  s.ff_entry.assign(s.all.row.size(), -1);
  s.ff.n = static_cast<int>(s.free_dof.size());
  s.ff.start.push_back(0);
  for (int j : s.free_dof) {
    for (int k = s.all.start[at(j)]; k < s.all.start[at(j + 1)]; ++k)
      if (s.free[at(s.all.row[at(k)])] >= 0) {
        s.ff_entry[at(k)] = static_cast<int>(s.ff.row.size());
        s.ff.row.push_back(s.free[at(s.all.row[at(k)])]);
      }
    s.ff.start.push_back(static_cast<int>(s.ff.row.size()));
  }
  return s;
}

SparseLayout sparse_layout(TangentPattern p, const SparseLdlt& ldlt) {
  SparseLayout s;
  std::vector<int> place(p.all.row.size());
  for (int j = 0; j < p.all.n; ++j)
    for (int k = p.all.start[at(j)]; k < p.all.start[at(j + 1)]; ++k) {
      if (p.ff_entry[at(k)] >= 0) {
        place[at(k)] = ldlt.position(p.ff_entry[at(k)]);
        continue;
      }
      place[at(k)] = -1 - static_cast<int>(s.apart_row.size());
      s.apart_row.push_back(p.all.row[at(k)]);
      s.apart_col.push_back(j);
    }
  s.bar_entries = std::move(p.bar_entries);
  for (int& e : s.bar_entries)
    if (e >= 0) e = place[at(e)];
  s.spring_entries = std::move(p.spring_entries);
  for (int& e : s.spring_entries) e = place[at(e)];
  s.free_dof = std::move(p.free_dof);
  return s;
}

TrussSystem::TrussSystem(const TrussData& d, Writes w) : TrussSystem(d, w, solver_for(d.NV())) {}

TrussSystem::TrussSystem(const TrussData& d, Writes w, Solver solver)
    : d_(d), IW_(w.IW), NV_(d.NV()), solver_(solver) {
  for (const TrussBar& b : d.bars) {
    ALN_.push_back(b.ALEN);
    ARN_.push_back(b.ARA);
  }
  std::vector<bool> sprung(at(NV_), false);
  for (const TrussSpring& sp : d.springs) {
    starts_reaction_.push_back(d.IBC[at(sp.dof)] == 0 && !sprung[at(sp.dof)]);
    sprung[at(sp.dof)] = true;
  }
  if (solver_ == Solver::dense) {
    K_ = DenseMatrix(NV_);
    PIV_.assign(at(NV_), 0.0);
  } else {
    // The patterns and the maps between them live only while the layout is made, before the
    // first factorisation takes the factor's storage.
    TangentPattern p = tangent_pattern(d);
    ldlt_.emplace(p.ff);
    layout_ = sparse_layout(std::move(p), *ldlt_);
    ldlt_->drop_positions();
    apart_.assign(layout_->apart_row.size(), 0.0);
  }
}

void TrussSystem::set_geometry(std::vector<double> ALN, std::vector<double> ARN) {
  ALN_ = std::move(ALN);
  ARN_ = std::move(ARN);
}

void TrussSystem::evaluate(Forces& AN, const Vector& DT, int ICODE, Vector& FI) {
  AN.resize(d_.bars.size());
  for (std::size_t b = 0; b < d_.bars.size(); ++b) {
    const SpaceBar sb = space_bar(d_, static_cast<int>(b));
    const BarUpdate u = update(sb, gather(d_, sb.bar, DT.data()));
    AN[b] = u.AN;
    ALN_[b] = u.ALN;
    ARN_[b] = u.ARN;
  }
  if (ICODE != kStiffnessOnly) assemble_forces(AN, DT, FI);
  if (ICODE != kForcesOnly) assemble_stiffness(AN, DT);
}

void TrussSystem::assemble_tangent(const Forces& AN, const Vector& DT) {
  assemble_stiffness(AN, DT);
}

void TrussSystem::assemble_forces(const Forces& AN, const Vector& DT, Vector& FI) const {
  const int nl = 2 * d_.NDIM;
  FI.assign(at(NV_), 0.0);
  // A dof's first bar contribution lands on -0.0, which adds to any value without changing
  // it (a zero keeps its sign): a one-bar truss holds exactly the element's vector, as the one
  // bar does, and a dof no bar reaches stays +0.0.
  for (const TrussBar& bar : d_.bars)
    for (int k = 0; k < nl; ++k) FI[at(local_dof(d_, bar, k))] = -0.0;
  for (std::size_t b = 0; b < d_.bars.size(); ++b) {
    const SpaceBar sb = space_bar(d_, static_cast<int>(b));
    const Local u = gather(d_, sb.bar, DT.data());
    Local f{};
    form_forces(sb, {ALN_[b], ARN_[b]}, AN[b], u, f);
    for (int k = 0; k < nl; ++k) {
      double& F = FI[at(local_dof(d_, sb.bar, k))];
      F = F + f[at(k)];
    }
  }
  for (const TrussSpring& sp : d_.springs) FI[at(sp.dof)] = sp.K * DT[at(sp.dof)] + FI[at(sp.dof)];
}

void TrussSystem::assemble_stiffness(const Forces& AN, const Vector& DT) {
  const int nl = 2 * d_.NDIM;
  const bool dense = solver_ == Solver::dense;
  if (dense) {
    K_.fill(0.0);
    // As for the force vector: entries a bar reaches start from -0.0.
    for (const TrussBar& bar : d_.bars)
      for (int J = 0; J < nl; ++J)
        for (int I = 0; I <= J; ++I) {
          const int p = local_dof(d_, bar, I), q = local_dof(d_, bar, J);
          K_(std::min(p, q), std::max(p, q)) = -0.0;
        }
  }
  const std::span<double> free_block = dense ? std::span<double>() : ldlt_->entries();
  if (!dense) {
    std::fill(free_block.begin(), free_block.end(), 0.0);
    std::fill(apart_.begin(), apart_.end(), 0.0);
  }
  for (std::size_t b = 0; b < d_.bars.size(); ++b) {
    const SpaceBar sb = space_bar(d_, static_cast<int>(b));
    LocalMatrix k{};
    form_tangent(sb, {ALN_[b], ARN_[b]}, AN[b], gather(d_, sb.bar, DT.data()), k);
    for (int J = 0; J < nl; ++J)
      for (int I = 0; I <= J; ++I) {
        double* e = nullptr;
        if (dense) {
          const int p = local_dof(d_, sb.bar, I), q = local_dof(d_, sb.bar, J);
          e = &K_(std::min(p, q), std::max(p, q));
        } else {
          e = sparse_entry(free_block, apart_,
                           layout_->bar_entries[b * kLocalEntries + at(local_entry(I, J))]);
        }
        *e = *e + k(I, J);
      }
  }
  for (std::size_t s = 0; s < d_.springs.size(); ++s) {
    const TrussSpring& sp = d_.springs[s];
    if (dense)
      K_(sp.dof, sp.dof) += sp.K;
    else
      *sparse_entry(free_block, apart_, layout_->spring_entries[s]) += sp.K;
  }
}

void TrussSystem::constrain(Vector& R) {
  if (solver_ == Solver::dense) {
    impose_codes(K_, d_.IBC, NV_, R);
    return;
  }
  // The free dofs' couplings to the constrained ones move to the right-hand side, then are
  // cleared, as the dense path clears them: constraining again moves nothing.
  const SparseLayout& s = *layout_;
  for (std::size_t a = 0; a < apart_.size(); ++a) {
    const int i = s.apart_row[a], j = s.apart_col[a];
    const bool i_free = d_.IBC[at(i)] == 0, j_free = d_.IBC[at(j)] == 0;
    if (i_free == j_free) continue;
    if (i_free)
      R[at(i)] = R[at(i)] - apart_[a] * R[at(j)];
    else
      R[at(j)] = R[at(j)] - apart_[a] * R[at(i)];
    apart_[a] = 0.0;
  }
}

int TrussSystem::factor() {
  int NNEG = 0;
  if (solver_ == Solver::dense) {
    factorise_udu(K_, PIV_, NV_);
    for (int j = 0; j < NV_; ++j) check_pivot(PIV_[at(j)], j, IW_);
    for (int i = 0; i < NV_; ++i)
      if (d_.IBC[at(i)] == 0 && PIV_[at(i)] < 0.0) NNEG = NNEG + 1;
    return NNEG;
  }
  // The free block was assembled straight into the factorisation's matrix.
  const BadPivot bad = ldlt_->factor();
  if (bad.variable >= 0) check_pivot(bad.value, layout_->free_dof[at(bad.variable)], IW_);
  return ldlt_->negative_pivots();
}

void TrussSystem::solve(Vector& R) const {
  if (solver_ == Solver::dense) {
    substitute_forward(K_, R, NV_);
    substitute_backward(K_, PIV_, R, NV_);
    return;
  }
  std::vector<double> b(layout_->free_dof.size());
  for (std::size_t f = 0; f < b.size(); ++f) b[f] = R[at(layout_->free_dof[f])];
  ldlt_->solve(b.data());
  for (std::size_t f = 0; f < b.size(); ++f) R[at(layout_->free_dof[f])] = b[f];
}

void TrussSystem::out_of_balance(const Vector& Q, const Vector& FI, const Vector& DT, Vector& RHS,
                                 Vector& REAC) const {
  RHS.resize(at(NV_));
  REAC.resize(at(NV_));
  for (std::size_t i = 0; i < at(NV_); ++i) {
    RHS[i] = 0.0;
    REAC[i] = FI[i];
    if (d_.IBC[i] == 0) RHS[i] = Q[i] - FI[i];
  }
  // The reaction is the ground's force on the truss. At a free dof that is its springs' forces
  // -K DT alone; at a held dof the support's force, the internal force there, joins them
  // (the springs' K DT in it cancels out: a restrained dof's spring does nothing, and its
  // support keeps its reaction).
  for (std::size_t s = 0; s < d_.springs.size(); ++s) {
    const TrussSpring& sp = d_.springs[s];
    const std::size_t j = at(sp.dof);
    const double force = -(DT[j] * sp.K);
    REAC[j] = starts_reaction_[s] ? force : REAC[j] + force;
  }
}

TrussSystem::Vector TrussSystem::reactions(const Vector& FI, const Vector& DT) const {
  Vector RHS, REAC;
  out_of_balance(Vector(at(NV_), 0.0), FI, DT, RHS, REAC);
  return REAC;
}

TrussSystem::Forces TrussSystem::bar_forces(const Vector& DT) const {
  Forces AN;
  for (std::size_t b = 0; b < d_.bars.size(); ++b) {
    const SpaceBar sb = space_bar(d_, static_cast<int>(b));
    AN.push_back(update(sb, gather(d_, sb.bar, DT.data())).AN);
  }
  return AN;
}

void TrussSystem::trace_pass(Trace& TR, PassRow row, int pass, const ConvergenceParts& test,
                             const Vector& DT, const Forces& /*AN*/, bool /*corrected*/) const {
  row.pass = pass;
  row.conv_factor = test.BETA;
  row.oob_norm = test.oob_norm;
  row.ref_norm = test.ref_norm;
  // The truss's rows hold its monitored displacements in the monitors' order, and no axial
  // force (a truss has one per bar): the trace copies the values before this returns.
  Vector monitored;
  monitored.reserve(d_.monitors.size());
  for (const TrussMonitor& m : d_.monitors) monitored.push_back(DT[at(m.dof)]);
  row.dt = monitored;
  TR.pass(row);
}

void TrussSystem::release_factors() {
  ldlt_.reset();
  layout_.reset();
  std::vector<double>().swap(apart_);
  K_ = DenseMatrix();
}

}  // namespace nlbar::truss
