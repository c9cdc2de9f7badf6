// The bar in space against the one bar's element: the plane case bit for bit, a rotated bar
// by the rotation, and the tangent against central differences of the force vector.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <bit>
#include <cmath>
#include <random>
#include <sstream>

#include "common/structure/structure.h"
#include "large/large.h"
#include "truss/element.h"

namespace nlbar::truss {
namespace {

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

}  // namespace
}  // namespace nlbar::truss
