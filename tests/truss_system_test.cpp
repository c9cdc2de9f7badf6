// The truss's linear system: one bar against the one bar's system (each step, and a whole
// arc-length path through the path-following method, bit for bit), the sparse path against the
// dense one, the negative-pivot count against the eigenvalues of a difference tangent, and the
// stop of a singular or broken structure.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <bit>
#include <cmath>
#include <sstream>
#include <vector>

#include "bararc/bar_system.h"
#include "common/stop/stop.h"
#include "path/follower.h"
#include "truss/system.h"

// The path-following method compiles for the truss: every member of its increment cycle.
template class nlbar::arc::PathFollower<nlbar::truss::TrussSystem>;

namespace nlbar::truss {
namespace {

using Vector = std::vector<double>;

std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// The one-bar truss of the one bar's data: nodes 1 and 2, all dofs free.
TrussData one_bar_truss(const BARDAT& b, const BARSTA& s) {
  TrussData d;
  d.NN = 2;
  d.NB = 1;
  d.NDIM = 2;
  d.ITYPE = s.ITYPE;
  d.X = {b.X[0], b.X[1]};
  d.Y = {0.0, 0.0};
  d.Z = {b.Z[0], b.Z[1]};
  d.bars = {{1, 2, b.E, b.ARA, s.POISS, b.ANIT, b.ALEN}};
  d.IBC.assign(4, 0);
  d.QFI.assign(4, 0.0);
  return d;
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

    TrussData d = one_bar_truss(bd, bs);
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

// Also with springs on a pinned and on the prescribed dof (entries outside the free block),
// after an assembly at another state (each assembly starts afresh) and with the constraints
// imposed twice (the second moves nothing).
TEST(TrussSystem, SparseSolvesAsDense) {
  for (int ITYPE : {1, 4}) {
    TrussData d = lattice(7, 0.5, ITYPE);
    d.springs.push_back({1, 1, 40.0, d.dof(1, 0)});
    d.springs.push_back({4, 3, 15.0, d.dof(4, 2)});
    std::ostringstream out;
    Report IW(out);
    TrussSystem dense(d, {0, IW}, Solver::dense), sparse(d, {0, IW}, Solver::sparse);
    const Vector DT = state_of(d);
    Vector other = DT;
    for (double& v : other) v = -3.0 * v;
    Vector AN, FI(DT.size()), AN2, FI2(DT.size());
    dense.evaluate(AN, other, kForcesAndStiffness, FI);
    sparse.evaluate(AN2, other, kForcesAndStiffness, FI2);
    dense.evaluate(AN, DT, kForcesAndStiffness, FI);
    sparse.evaluate(AN2, DT, kForcesAndStiffness, FI2);
    // The right-hand side: loads at the free dofs, the prescribed total at the constrained.
    Vector R(DT.size());
    for (std::size_t i = 0; i < R.size(); ++i)
      R[i] = d.IBC[i] == 0 ? std::cos(1.3 * static_cast<double>(i)) : d.QFI[i];
    Vector R2 = R;
    dense.constrain(R);
    sparse.constrain(R2);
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
  TrussData d = one_bar_truss(bd, bs);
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

// The pass row of a truss's trace holds its monitored displacements in the monitors' order
// (here node 2's z before its x), whatever the dof order.
TEST(TrussSystem, TracePassRowHoldsTheMonitors) {
  TrussData d;
  d.NN = 3;
  d.NB = 2;
  d.NDIM = 2;
  d.ITYPE = 1;
  d.X = {-1.0, 0.0, 1.0};
  d.Y = {0.0, 0.0, 0.0};
  d.Z = {0.0, 1.0, 0.0};
  d.bars = {{1, 2, 1.0, 1.0, 0.0, 0.0, std::sqrt(2.0)}, {2, 3, 1.0, 1.0, 0.0, 0.0, std::sqrt(2.0)}};
  d.IBC = {1, 0, 1, 1, 0, 1};
  d.QFI.assign(6, 0.0);
  d.monitors = {{2, 3, d.dof(2, 1)}, {2, 1, d.dof(2, 0)}};
  std::ostringstream report, out;
  Report IW(report);
  TrussSystem sys(d, {0, IW});
  {
    Trace tr(&out, "bartruss", "t.dat");
    tr.use_monitors({"u2z", "u2x"});
    tr.start_increment(1, 0.5);
    const Vector DT{0.0, 0.25, 0.0, 0.0, -1.5, 0.0};
    const ConvergenceParts test{0.5, 2.0, 4.0};
    sys.trace_pass(tr, PassRow{}, 3, test, DT, Vector{7.0, 8.0}, true);
    tr.flush();
  }
  const std::string text = out.str();
  const std::size_t at = text.find("\npass,");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string row = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  EXPECT_EQ(row.substr(0, row.find(",,")), "pass,1,3,0.5,2,4,0.5,-1.5,0.25");
}

}  // namespace
}  // namespace nlbar::truss
