// The truss's numerical core: the bar in space against the one bar's element (the plane case
// bit for bit, a rotated bar by the rotation, the tangent against differences of the force
// vector), the truss's linear system of one bar against the one bar's, the sparse path against
// the dense one, the negative-pivot count against the eigenvalues of a difference tangent, and
// the stop of a singular structure.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <bit>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "bararc/bar_system.h"
#include "common/stop/stop.h"
#include "large/large.h"
#include "path/follower.h"
#include "truss/element.h"
#include "truss/system.h"

// The path-following method compiles for the truss: every member of its increment cycle.
template class nlbar::arc::PathFollower<nlbar::truss::TrussSystem>;

namespace nlbar::truss {
namespace {

using Vector = std::vector<double>;

std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// A random bar of the one bar's kind and a displacement state of its four variables.
struct PlaneCase {
  BARDAT data;
  BARSTA state;
  Vec DT;
};

PlaneCase random_plane_bar(std::mt19937_64& rng, int ITYPE) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  PlaneCase c;
  c.data.X = {u(rng), 2.0 + u(rng)};
  c.data.Z = {u(rng), 1.0 + u(rng)};
  c.data.E = 100.0 + 50.0 * u(rng);
  c.data.ARA = 1.0 + 0.5 * u(rng);
  c.data.ANIT = 0.3 * u(rng);
  const double dx = c.data.X[1] - c.data.X[0], dz = c.data.Z[1] - c.data.Z[0];
  c.data.ALEN = std::sqrt(dx * dx + dz * dz);
  c.state = {c.data.ARA, 0.3 + 0.1 * u(rng), c.data.ALEN, ITYPE};
  c.DT = {0.2 * u(rng), 0.2 * u(rng), 0.2 * u(rng), 0.2 * u(rng), 0.0};
  return c;
}

// The one-bar truss of a plane case: nodes 1 and 2, all dofs free.
TrussData truss_of(const PlaneCase& c) {
  TrussData d;
  d.NN = 2;
  d.NB = 1;
  d.NDIM = 2;
  d.ITYPE = c.state.ITYPE;
  d.X = {c.data.X[0], c.data.X[1]};
  d.Y = {0.0, 0.0};
  d.Z = {c.data.Z[0], c.data.Z[1]};
  d.bars = {{1, 2, c.data.E, c.data.ARA, c.state.POISS, c.data.ANIT, c.data.ALEN}};
  d.IBC.assign(4, 0);
  d.QFI.assign(4, 0.0);
  return d;
}

TEST(TrussElement, PlaneBarIsTheOneBarBitForBit) {
  std::mt19937_64 rng(20270103);
  std::ostringstream out;
  Report IW(out);
  for (int ITYPE = 1; ITYPE <= 4; ++ITYPE)
    for (int n = 0; n < 200; ++n) {
      PlaneCase c = random_plane_bar(rng, ITYPE);
      const BarUpdate one = large::update({c.data, c.state}, c.DT, {0, IW});
      c.state.ALN = one.ALN;
      c.state.ARN = one.ARN;
      Vec FI{};
      Mat4 ESTIF{};
      large::form_element({c.data, c.state}, {one.AN, c.DT, kForcesAndStiffness}, {FI, ESTIF},
                          {0, IW});

      const TrussData d = truss_of(c);
      const SpaceBar sb = space_bar(d, 0);
      const Local u = gather(d, d.bars[0], c.DT.data());
      const BarUpdate mine = update(sb, u);
      ASSERT_EQ(bits(mine.AN), bits(one.AN)) << "ITYPE " << ITYPE << " case " << n;
      ASSERT_EQ(bits(mine.ALN), bits(one.ALN));
      ASSERT_EQ(bits(mine.ARN), bits(one.ARN));
      Local f{};
      form_forces(sb, {mine.ALN, mine.ARN}, mine.AN, u, f);
      LocalMatrix k{};
      form_tangent(sb, {mine.ALN, mine.ARN}, mine.AN, u, k);
      for (int I = 0; I < 4; ++I) {
        ASSERT_EQ(bits(f[I]), bits(FI[I])) << "ITYPE " << ITYPE << " entry " << I;
        for (int J = I; J < 4; ++J)
          ASSERT_EQ(bits(k(I, J)), bits(ESTIF(I, J))) << "ITYPE " << ITYPE << " " << I << J;
      }
    }
  EXPECT_EQ(out.str(), "");
}

// A bar in space: node 1 at the origin, node 2 at `to`, displacements u in the local order.
struct SpaceCase {
  TrussData d;
  Local u;
};

SpaceCase space_case(int ITYPE, const std::array<double, 3>& to, const Local& u) {
  SpaceCase c;
  TrussData& d = c.d;
  d.NN = 2;
  d.NB = 1;
  d.NDIM = 3;
  d.ITYPE = ITYPE;
  d.X = {0.0, to[0]};
  d.Y = {0.0, to[1]};
  d.Z = {0.0, to[2]};
  const double L = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
  d.bars = {{1, 2, 200.0, 1.5, 0.3, 0.4, L}};
  c.u = u;
  return c;
}

struct Evaluated {
  BarUpdate state;
  Local f;
  LocalMatrix k;
};
Evaluated evaluate_bar(const SpaceCase& c, const Local& u) {
  const SpaceBar sb = space_bar(c.d, 0);
  Evaluated e{update(sb, u), {}, {}};
  form_forces(sb, {e.state.ALN, e.state.ARN}, e.state.AN, u, e.f);
  form_tangent(sb, {e.state.ALN, e.state.ARN}, e.state.AN, u, e.k);
  return e;
}

// A rotation by the angles a, b, c about z, y and x.
Eigen::Matrix3d rotation(double a, double b, double c) {
  return (Eigen::AngleAxisd(a, Eigen::Vector3d::UnitZ()) *
          Eigen::AngleAxisd(b, Eigen::Vector3d::UnitY()) *
          Eigen::AngleAxisd(c, Eigen::Vector3d::UnitX()))
      .toRotationMatrix();
}

// The node displacements of the local order: node 0 (i) or 1 (j), as a vector (x, y, z).
Eigen::Vector3d node_part(const Local& v, int node) {
  return {v[0 + node], v[2 + node], v[4 + node]};
}
void set_node_part(Local& v, int node, const Eigen::Vector3d& p) {
  v[0 + node] = p.x();
  v[2 + node] = p.y();
  v[4 + node] = p.z();
}

TEST(TrussElement, RotatedBarGivesTheRotatedForces) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> a(-3.0, 3.0);
  for (int ITYPE = 1; ITYPE <= 4; ++ITYPE)
    for (int n = 0; n < 20; ++n) {
      // The bar along x in the x-z plane with displacements in that plane...
      const Local u{0.0, 0.15, 0.0, 0.0, 0.0, -0.2};
      const SpaceCase flat = space_case(ITYPE, {2.0, 0.0, 0.0}, u);
      const Evaluated e0 = evaluate_bar(flat, u);
      // ...and the same bar and displacements turned by R.
      const Eigen::Matrix3d R = rotation(a(rng), a(rng), a(rng));
      const Eigen::Vector3d to = R * Eigen::Vector3d(2.0, 0.0, 0.0);
      Local ur{};
      for (int node = 0; node < 2; ++node) set_node_part(ur, node, R * node_part(u, node));
      const SpaceCase turned = space_case(ITYPE, {to.x(), to.y(), to.z()}, ur);
      const Evaluated e1 = evaluate_bar(turned, ur);
      EXPECT_NEAR(e1.state.AN, e0.state.AN, 1e-13 * std::abs(e0.state.AN));
      for (int node = 0; node < 2; ++node) {
        const Eigen::Vector3d want = R * node_part(e0.f, node);
        const Eigen::Vector3d got = node_part(e1.f, node);
        EXPECT_LT((got - want).norm(), 1e-14 * (1.0 + want.norm()))
            << "ITYPE " << ITYPE << " node " << node;
      }
    }
}

// Green's and the engineering strain have the exact derivative of the force vector as their
// tangent. The log strains take a material coefficient of their own ((EA - k N) r^4 / L0^3,
// k 1.25 or 1) in place of the derivative's: their difference tangent departs from the tangent
// by the difference of the two coefficients along b b^T (b the current bar vector's entries).
TEST(TrussElement, TangentIsTheDerivativeOfTheForces) {
  const Local u{0.05, 0.3, -0.1, 0.2, 0.02, -0.25};
  const double h = 1e-6;
  for (int ITYPE = 1; ITYPE <= 4; ++ITYPE) {
    const SpaceCase c = space_case(ITYPE, {1.5, -0.8, 1.1}, u);
    const Evaluated e = evaluate_bar(c, u);
    Eigen::Matrix<double, 6, 6> diff;
    for (int J = 0; J < 6; ++J) {
      Local up = u, um = u;
      up[J] += h;
      um[J] -= h;
      const Local fp = evaluate_bar(c, up).f, fm = evaluate_bar(c, um).f;
      for (int I = 0; I < 6; ++I)
        diff(I, J) = (fp[I] - fm[I]) / (2.0 * h) - (I <= J ? e.k(I, J) : e.k(J, I));
    }
    // b: the current projections with the local signs (-, +) per direction.
    Eigen::Matrix<double, 6, 1> b;
    for (int k = 0; k < 3; ++k) {
      const double p = (k == 0 ? 1.5 : k == 1 ? -0.8 : 1.1) + u[2 * k + 1] - u[2 * k];
      b(2 * k) = -p;
      b(2 * k + 1) = p;
    }
    // The derivative's coefficient of b b^T less the element's, in closed form: with
    // N = E A ln(L / L0) + ANIT, d(N / L) / dL / L = (E A - N) / L^3 for a fixed area and
    // (E A - 2 POISS (N - ANIT) - N) / L^3 for the area (L0 / L)^(2 POISS) A0.
    const double L = e.state.ALN, N = e.state.AN, EA = 200.0 * e.state.ARN;
    const double L0 = c.d.bars[0].ALEN, r = L0 / L, r4 = r * r * r * r;
    double along = 0.0;
    if (ITYPE == 3) along = (EA - N) / (L * L * L) - (EA - 1.25 * N) * r4 / (L0 * L0 * L0);
    if (ITYPE == 4)
      along = (EA - 2.0 * 0.3 * (N - 0.4) - N) / (L * L * L) - (EA - N) * r4 / (L0 * L0 * L0);
    const Eigen::Matrix<double, 6, 6> rest = diff - along * b * b.transpose();
    EXPECT_LT(rest.cwiseAbs().maxCoeff(), 1e-6 * 200.0) << "ITYPE " << ITYPE << "\n" << rest;
  }
}

// The one-bar truss and the one bar's system under the same data: node 1 pinned, u2
// prescribed, w2 free on a spring. Every step's results are bit for bit the same.
TEST(TrussSystem, OneBarIsTheOneBarSystem) {
  struct Case {
    int ITYPE;
    double ANIT;  // strongly compressed: the free w2's pivot is negative
    Vec DT;
  };
  const Case cases[] = {
      {1, 0.2, {0.0, 0.05, 0.0, -0.3, 0.0}},  {2, -0.1, {0.0, -0.02, 0.0, 0.4, 0.0}},
      {3, 0.0, {0.0, 0.1, 0.0, 0.25, 0.0}},   {4, 0.3, {0.0, 0.03, 0.0, -0.6, 0.0}},
      {1, -80.0, {0.0, 0.0, 0.0, 0.01, 0.0}}, {4, -80.0, {0.0, -0.01, 0.0, 0.02, 0.0}},
  };
  int negative = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ITYPE " << c.ITYPE << " ANIT " << c.ANIT);
    std::ostringstream out;
    Report IW(out);
    BARDAT bd;
    bd.X = {0.0, 2.0};
    bd.Z = {0.0, 0.5};
    bd.E = 300.0;
    bd.ARA = 0.8;
    bd.ALEN = std::sqrt(4.25);
    bd.ANIT = c.ANIT;
    bd.IVSPR = {4, 0, 0, 0};
    bd.SPRK = {1.5, 0.0, 0.0, 0.0};
    bd.NSPR = 1;
    BARSTA bs{bd.ARA, 0.3, bd.ALEN, c.ITYPE};
    const IVec IBC{1, -1, 1, 0, 0};
    arc::BarSystem one(bd, bs, IBC, 4, {0, IW});

    TrussData d = truss_of({bd, bs, c.DT});
    d.IBC = {1, -1, 1, 0};
    d.springs = {{2, 3, 1.5, d.dof(2, 1)}};
    TrussSystem truss(d, {0, IW});
    ASSERT_EQ(truss.solver(), Solver::dense);

    double AN1 = 0.0;
    Vec FI1{};
    one.evaluate(AN1, c.DT, kForcesAndStiffness, FI1);
    Vector AN, FI(4), DT(c.DT.begin(), c.DT.begin() + 4);
    truss.evaluate(AN, DT, kForcesAndStiffness, FI);
    ASSERT_EQ(bits(AN[0]), bits(AN1));
    for (int i = 0; i < 4; ++i) ASSERT_EQ(bits(FI[i]), bits(FI1[i])) << "FI " << i;

    const Vec Q1{0.0, 0.05, 0.0, -0.7, 0.0};
    Vec RHS1{}, REAC1{};
    one.out_of_balance(Q1, FI1, c.DT, RHS1, REAC1);
    const Vector Q(Q1.begin(), Q1.begin() + 4);
    Vector RHS, REAC;
    truss.out_of_balance(Q, FI, DT, RHS, REAC);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(bits(RHS[i]), bits(RHS1[i])) << "RHS " << i;
      ASSERT_EQ(bits(REAC[i]), bits(REAC1[i])) << "REAC " << i;
    }

    Vec R1 = Q1;
    Vector R = Q;
    one.constrain(R1);
    truss.constrain(R);
    const int n1 = one.factor();
    ASSERT_EQ(truss.factor(), n1);
    negative += n1;
    one.solve(R1);
    truss.solve(R);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(bits(R[i]), bits(R1[i])) << "solution " << i;
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_GT(negative, 0) << "no case reached a negative pivot";
}

// A shallow lattice in space: an n x n grid of nodes on a cap, triangulated (each cell cut
// along one diagonal), the edge nodes pinned but for one whose z is prescribed, springs on a
// few free dofs, every bar prestressed by ANIT.
TrussData lattice(int n, double ANIT, int ITYPE) {
  TrussData d;
  d.NN = n * n;
  d.NDIM = 3;
  d.ITYPE = ITYPE;
  const auto node = [n](int i, int j) { return i * n + j + 1; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = i - 0.5 * (n - 1), y = j - 0.5 * (n - 1);
      d.X.push_back(x + 0.1 * std::sin(3.0 * i + j));
      d.Y.push_back(y + 0.1 * std::cos(i - 2.0 * j));
      d.Z.push_back(0.05 * (n * n - x * x - y * y));
    }
  const auto bar = [&](int a, int b) {
    const std::size_t p = static_cast<std::size_t>(a - 1), q = static_cast<std::size_t>(b - 1);
    const double dx = d.X[q] - d.X[p], dy = d.Y[q] - d.Y[p], dz = d.Z[q] - d.Z[p];
    d.bars.push_back({a, b, 1000.0, 1.0, 0.3, ANIT, std::sqrt(dx * dx + dy * dy + dz * dz)});
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j + 1 < n) bar(node(i, j), node(i, j + 1));
      if (i + 1 < n) bar(node(i, j), node(i + 1, j));
      if (i + 1 < n && j + 1 < n) bar(node(i, j), node(i + 1, j + 1));
    }
  d.NB = static_cast<int>(d.bars.size());
  d.IBC.assign(static_cast<std::size_t>(d.NV()), 0);
  d.QFI.assign(static_cast<std::size_t>(d.NV()), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i == 0 || j == 0 || i == n - 1 || j == n - 1)
        for (int k = 0; k < 3; ++k) d.IBC[static_cast<std::size_t>(d.dof(node(i, j), k))] = 1;
  const int lifted = d.dof(node(0, n / 2), 2);
  d.IBC[static_cast<std::size_t>(lifted)] = -1;
  d.QFI[static_cast<std::size_t>(lifted)] = 0.05;
  for (int k = 0; k < 3; ++k) {
    const int nd = node(1 + k, 2);
    d.springs.push_back({nd, k + 1, 20.0 + k, d.dof(nd, k)});
  }
  return d;
}

// A displacement state: small smooth displacements at the free dofs, the prescribed values.
Vector state_of(const TrussData& d) {
  Vector DT(static_cast<std::size_t>(d.NV()), 0.0);
  for (std::size_t i = 0; i < DT.size(); ++i)
    DT[i] = d.IBC[i] == 0 ? 0.02 * std::sin(0.7 * static_cast<double>(i)) : d.QFI[i];
  return DT;
}

TEST(TrussSystem, SparseSolvesAsDense) {
  for (int ITYPE : {1, 4}) {
    const TrussData d = lattice(7, 0.5, ITYPE);
    std::ostringstream out;
    Report IW(out);
    TrussSystem dense(d, {0, IW}, Solver::dense), sparse(d, {0, IW}, Solver::sparse);
    const Vector DT = state_of(d);
    Vector AN, FI(DT.size()), AN2, FI2(DT.size());
    dense.evaluate(AN, DT, kForcesAndStiffness, FI);
    sparse.evaluate(AN2, DT, kForcesAndStiffness, FI2);
    // The right-hand side: loads at the free dofs, the prescribed total at the constrained.
    Vector R(DT.size());
    for (std::size_t i = 0; i < R.size(); ++i)
      R[i] = d.IBC[i] == 0 ? std::cos(1.3 * static_cast<double>(i)) : d.QFI[i];
    Vector R2 = R;
    dense.constrain(R);
    sparse.constrain(R2);
    EXPECT_EQ(sparse.factor(), dense.factor());
    dense.solve(R);
    sparse.solve(R2);
    double diff = 0.0, norm = 0.0;
    for (std::size_t i = 0; i < R.size(); ++i) {
      diff = std::max(diff, std::abs(R2[i] - R[i]));
      norm = std::max(norm, std::abs(R[i]));
      if (d.IBC[i] != 0) {
        EXPECT_EQ(R2[i], d.QFI[i]) << "constrained dof " << i;
      }
    }
    EXPECT_LT(diff, 1e-10 * norm) << "ITYPE " << ITYPE;
    EXPECT_EQ(out.str(), "");
  }
}

// The tangent of a truss compressed past buckling is indefinite: both factorisations count
// the negative eigenvalues of its free block (Sylvester's law of inertia), found here from the
// central differences of the internal forces (Green's strain: the tangent is their derivative).
TEST(TrussSystem, NegativePivotsCountTheNegativeEigenvalues) {
  const TrussData d = lattice(6, -60.0, 1);
  std::ostringstream out;
  Report IW(out);
  TrussSystem dense(d, {0, IW}, Solver::dense), sparse(d, {0, IW}, Solver::sparse);
  const Vector DT = state_of(d);
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < DT.size(); ++i)
    if (d.IBC[i] == 0) free.push_back(i);
  const Eigen::Index nf = static_cast<Eigen::Index>(free.size());
  Eigen::MatrixXd K(nf, nf);
  const double h = 1e-6;
  for (Eigen::Index J = 0; J < nf; ++J) {
    Vector up = DT, um = DT, AN, fp(DT.size()), fm(DT.size());
    up[free[J]] += h;
    um[free[J]] -= h;
    dense.evaluate(AN, up, kForcesOnly, fp);
    dense.evaluate(AN, um, kForcesOnly, fm);
    for (Eigen::Index I = 0; I < nf; ++I) K(I, J) = (fp[free[I]] - fm[free[I]]) / (2.0 * h);
  }
  const Eigen::VectorXd eig =
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(0.5 * (K + K.transpose())).eigenvalues();
  ASSERT_GT(eig.cwiseAbs().minCoeff(), 1e-3 * eig.cwiseAbs().maxCoeff()) << "a near-zero mode";
  const int want = static_cast<int>((eig.array() < 0.0).count());
  ASSERT_GT(want, 0);
  ASSERT_LT(want, nf);

  Vector AN, FI(DT.size()), R(DT.size(), 0.0);
  dense.evaluate(AN, DT, kForcesAndStiffness, FI);
  sparse.evaluate(AN, DT, kForcesAndStiffness, FI);
  Vector R2 = R;
  dense.constrain(R);
  sparse.constrain(R2);
  EXPECT_EQ(dense.factor(), want);
  EXPECT_EQ(sparse.factor(), want);
}

// A truss with a direction no bar stiffens (a bar along x, node 2 free in z without a spring)
// and a bar collapsed to zero length (the engineering strain's force over the current length
// is not a number): the messages and the stop, from either factorisation.
TEST(TrussSystem, SingularOrBrokenStructureStops) {
  struct Case {
    int ITYPE;
    std::vector<int> IBC;
    Vector DT;
    std::string line;
  };
  const Case cases[] = {
      {1,
       {1, 0, 1, 0},
       {0.0, 0.0, 0.0, 0.0},
       " *** ZERO PIVOT AT VARIABLE     4 - STRUCTURE IS SINGULAR"},
      {2,
       {1, 0, 1, 1},
       {0.0, -2.0, 0.0, 0.0},
       " *** PIVOT AT VARIABLE     2 IS NOT A FINITE NUMBER"},
  };
  for (const Case& c : cases)
    for (Solver solver : {Solver::dense, Solver::sparse}) {
      SCOPED_TRACE(c.line);
      TrussData d;
      d.NN = 2;
      d.NB = 1;
      d.NDIM = 2;
      d.ITYPE = c.ITYPE;
      d.X = {0.0, 2.0};
      d.Y = {0.0, 0.0};
      d.Z = {0.0, 0.0};
      d.bars = {{1, 2, 100.0, 1.0, 0.3, 0.0, 2.0}};
      d.IBC = c.IBC;
      d.QFI.assign(4, 0.0);
      std::ostringstream out;
      Report IW(out);
      TrussSystem sys(d, {0, IW}, solver);
      Vector AN, FI(4), R(4, 0.0);
      sys.evaluate(AN, c.DT, kForcesAndStiffness, FI);
      sys.constrain(R);
      try {
        sys.factor();
        ADD_FAILURE() << "no stop";
      } catch (const Stop& s) {
        EXPECT_EQ(s.message, "FACTOR 1");
        EXPECT_EQ(s.code, kExitAnalysis);
      }
      EXPECT_EQ(out.str(), "\r\n" + c.line + "\r\n");
    }
}

// The reason for the numbering and the dense path: a one-bar truss follows the one bar's path
// bit for bit through the path-following method. A shallow bar on a pin, its free end held
// horizontally and on a spring vertically, pushed down under arc-length control with automatic
// increments through its limit point (a negative pivot) and on: every increment's state, load
// factor, pivot count and reactions, and the reports the method writes, are the same.
TEST(TrussSystem, OneBarTrussFollowsTheOneBarPath) {
  BARDAT bd;
  bd.X = {0.0, 2.5};
  bd.Z = {0.0, 0.5};
  bd.E = 1000.0;
  bd.ARA = 1.0;
  bd.ALEN = std::sqrt(6.5);
  bd.IVSPR = {4, 0, 0, 0};
  bd.SPRK = {0.5, 0.0, 0.0, 0.0};
  bd.NSPR = 1;
  BARSTA bs{bd.ARA, 0.3, bd.ALEN, 2};
  const IVec IBC{1, 1, 1, 0, 0};
  const Vec QFI1{0.0, 0.0, 0.0, -1.0, 0.0};
  TrussData d = truss_of({bd, bs, Vec{}});
  d.IBC = {1, 1, 1, 0};
  d.QFI = {0.0, 0.0, 0.0, -1.0};
  d.springs = {{2, 3, 0.5, d.dof(2, 1)}};

  arc::SolutionControls c;
  c.FACI = 0.5;
  c.IARC = 1;
  c.BETOK = 1e-8;
  c.ITERTY = 1;
  c.ITDES = 4;
  c.FACMX = 2.0;
  c.FACMN = 0.1;
  c.DLDES = 0.1;
  c.DLMX = 0.3;
  c.DLMN = 0.001;
  const auto controls = [](arc::Shared& sh) {
    sh.itctl.IAUTO = 1;
    sh.itctl.ITEMX = 20;
  };
  std::ostringstream out1, out2;
  Report IW1(out1), IW2(out2);
  Trace off;
  arc::Shared sh1, sh2;
  controls(sh1);
  controls(sh2);
  arc::BarSystem one(bd, bs, IBC, 4, {0, IW1});
  TrussSystem truss(d, {0, IW2});
  arc::PathFollower<arc::BarSystem> p1(one, QFI1, c, arc::records_of(sh1), Vec{}, true);
  arc::PathFollower<TrussSystem> p2(truss, d.QFI, c, arc::records_of(sh2), Vector(4, 0.0), true);
  p1.state.AN = 0.0;
  p2.state.AN = {0.0};
  int limit = 0;
  for (int INC = 1; INC <= 25; ++INC) {
    SCOPED_TRACE(testing::Message() << "increment " << INC);
    const auto start1 = p1.state;
    const auto start2 = p2.state;
    const arc::IncrementTangent t1 = p1.tangent(INC, IW1), t2 = p2.tangent(INC, IW2);
    ASSERT_EQ(t2.NNEG, t1.NNEG);
    ASSERT_EQ(bits(t2.CSTIF), bits(t1.CSTIF));
    limit += t1.NNEG;
    p1.iterate(start1, t1, IW1, off);
    p2.iterate(start2, t2, IW2, off);
    ASSERT_EQ(bits(p2.state.FACTOT), bits(p1.state.FACTOT));
    ASSERT_EQ(bits(p2.state.AN[0]), bits(p1.state.AN));
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(bits(p2.state.DT[i]), bits(p1.state.DT[i])) << "DT " << i;
      ASSERT_EQ(bits(p2.REAC[i]), bits(p1.REAC[i])) << "REAC " << i;
    }
    ASSERT_EQ(sh2.itctl.ITE, sh1.itctl.ITE);
    p1.size_next(start1);
    p2.size_next(start2);
  }
  EXPECT_GT(limit, 0) << "the path did not pass the limit point";
  EXPECT_LT(p1.state.DT[3], -1.0) << "the bar did not snap through";
  EXPECT_EQ(out2.str(), out1.str());
}

}  // namespace
}  // namespace nlbar::truss
