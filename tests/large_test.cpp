// Tests of the large-strain bar: the state update and the force and tangent of the four strain
// measures against closed-form values and finite differences, and the diagnostic prints.
//
// Expected report lines are written out by hand from the layout rules (each G field worked out
// digit by digit in the comments where it is not obvious); expected numbers come from the
// closed forms of the strain measures for bars whose lengths are exact (3-4-5 triangles).
#include "large/large.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/stop/stop.h"
#include "tests/support/run.h"
#include "tests/support/sink.h"

namespace {

using nlbar::IVec;
using nlbar::Mat4;
using nlbar::Node2;
using nlbar::Vec;

using nlbar::test::Sink;

// Bar data and state of one element evaluation.
struct Bar {
  Node2 X{};
  Node2 Z{};
  double E = 200.0;
  double ARA = 2.0;
  double ANIT = 0.0;
  double POISS = 0.0;
  int ITYPE = 1;
  double ALEN = 0.0;
  // State from ELUPDT.
  double AN = 0.0, ALN = 0.0, ARN = 0.0;

  Bar(Node2 x, Node2 z, int type) : X(x), Z(z), ITYPE(type) {
    ALEN = std::hypot(X[1] - X[0], Z[1] - Z[0]);
  }
  nlbar::BARDAT data() const {
    nlbar::BARDAT d;
    d.X = X;
    d.Z = Z;
    d.E = E;
    d.ARA = ARA;
    d.ALEN = ALEN;
    d.ANIT = ANIT;
    return d;
  }
  nlbar::BARSTA state() const { return {.ARN = ARN, .POISS = POISS, .ALN = ALN, .ITYPE = ITYPE}; }
  void update(const Vec& DT, nlbar::Report& IW, int IWRIT = 0) {
    const nlbar::BARDAT d = data();
    const nlbar::BARSTA s = state();
    const nlbar::BarUpdate u = nlbar::large::update({d, s}, DT, {IWRIT, IW});
    AN = u.AN;
    ALN = u.ALN;
    ARN = u.ARN;
  }
  void element(Vec& FI, Mat4& ESTIF, const Vec& DT, int ICODE, nlbar::Report& IW, int IWRIT = 0) {
    const nlbar::BARDAT d = data();
    const nlbar::BARSTA s = state();
    nlbar::large::form_element({d, s}, {AN, DT, ICODE}, {FI, ESTIF}, {IWRIT, IW});
  }
};

// A bar from (1, 2) to (4, 6), L0 = 5, stretched along its axis to L = 7.5 with both nodes
// moving: dx = 4 + 1.8 - 1 - 0.3 = 4.5, dz = 6 + 1.8 + 0.2 - 2 = 6.
const Node2 kX{1.0, 4.0};
const Node2 kZ{2.0, 6.0};
const Vec kStretch{0.3, 1.8, -0.2, 1.8, 0.0};

TEST(LargeUpdate, StretchGivesEachStrainMeasure) {
  // L / L0 = 1.5: Green's (1.5^2 - 1) / 2 = 0.625, engineering 0.5, logarithmic ln 1.5.
  // Type 4 with POISS = 0.5 keeps the volume: A = ARA / 1.5.
  struct Case {
    int type;
    double poiss;
    double strain;
    double area;
  };
  const Case cases[] = {
      {1, 0.3, 0.625, 2.0},
      {2, 0.3, 0.5, 2.0},
      {3, 0.3, std::log(1.5), 2.0},
      {4, 0.0, std::log(1.5), 2.0},
      {4, 0.5, std::log(1.5), 2.0 / 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ITYPE " + std::to_string(c.type) + " POISS " + std::to_string(c.poiss));
    Sink out;
    Bar bar(kX, kZ, c.type);
    bar.POISS = c.poiss;
    bar.ANIT = 3.0;
    bar.update(kStretch, out.IW);
    EXPECT_DOUBLE_EQ(bar.ALN, 7.5);
    EXPECT_DOUBLE_EQ(bar.ARN, c.area);
    EXPECT_DOUBLE_EQ(bar.AN, 200.0 * c.area * c.strain + 3.0);
  }
}

TEST(LargeUpdate, RigidRotationLeavesNoForce) {
  // Node 2 turned about node 1 by 0.7 rad: the length stays 5, so every strain is zero up to
  // rounding (Green's strain comes out of a linear and a quadratic term that cancel).
  const double c = std::cos(0.7), s = std::sin(0.7);
  const double x2 = 3.0 * c - 4.0 * s, z2 = 3.0 * s + 4.0 * c;
  const Vec DT{0.0, x2 - 3.0, 0.0, z2 - 4.0, 0.0};
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE("ITYPE " + std::to_string(type));
    Sink out;
    Bar bar({0.0, 3.0}, {0.0, 4.0}, type);
    bar.POISS = 0.3;
    bar.update(DT, out.IW);
    EXPECT_NEAR(bar.ALN, 5.0, 1e-14);
    EXPECT_NEAR(bar.AN, 0.0, 1e-12 * bar.E * bar.ARA);
    EXPECT_NEAR(bar.ARN, 2.0, 1e-14);
  }
}

TEST(LargeElement, ForceVectorFollowsTheDeformedBar) {
  // Green's strain pairs with N / L0, the other measures with N / L, times (-dx, dx, -dz, dz).
  // Type 1: N = 400 x 0.625 = 250, N / L0 = 50 -> (-225, 225, -300, 300).
  // Type 2: N = 200, N / L = 200 / 7.5 -> (-120, 120, -160, 160).
  // Types 3, 4: N / L x (4.5, 6) = N x (0.6, 0.8).
  const double n3 = 400.0 * std::log(1.5);
  const double n4 = (400.0 / 1.5) * std::log(1.5);
  const std::array<double, 4> expected[] = {
      {-225.0, 225.0, -300.0, 300.0},
      {-120.0, 120.0, -160.0, 160.0},
      {-0.6 * n3, 0.6 * n3, -0.8 * n3, 0.8 * n3},
      {-0.6 * n4, 0.6 * n4, -0.8 * n4, 0.8 * n4},
  };
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE("ITYPE " + std::to_string(type));
    Sink out;
    Bar bar(kX, kZ, type);
    bar.POISS = 0.5;
    bar.update(kStretch, out.IW);
    Vec FI{9.0, 9.0, 9.0, 9.0, 9.0};
    Mat4 ESTIF;
    bar.element(FI, ESTIF, kStretch, 1, out.IW);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(FI[i], expected[type - 1][i], 1e-12 * 300.0) << i;
    EXPECT_EQ(FI[4], 9.0) << "the bar writes entries 1 to 4 only";
  }
}

TEST(LargeElement, UnstressedTangentIsEAOverL0Cubed) {
  // Zero displacements and no initial force: r = 1, N = 0, so every type has m = EA / L0^3 =
  // 400 / 125 = 3.2 and no geometric part; b = (-3, 3, -4, 4).
  const double b[4] = {-3.0, 3.0, -4.0, 4.0};
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE("ITYPE " + std::to_string(type));
    Sink out;
    Bar bar({0.0, 3.0}, {0.0, 4.0}, type);
    bar.POISS = 0.3;
    const Vec DT{};
    bar.update(DT, out.IW);
    EXPECT_EQ(bar.AN, 0.0);
    Vec FI{};
    Mat4 ESTIF;
    ESTIF.a.fill(-7.0);
    bar.element(FI, ESTIF, DT, 3, out.IW);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FI[i], 0.0);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        if (i <= j)
          EXPECT_NEAR(ESTIF(i, j), b[i] * b[j] * 3.2, 1e-13) << i << "," << j;
        else
          EXPECT_EQ(ESTIF(i, j), -7.0) << "lower triangle written at " << i << "," << j;
      }
  }
}

// Internal force vector at DT after a state update, as an iteration pass forms it.
Vec force_at(Bar bar, const Vec& DT) {
  Sink out;
  bar.update(DT, out.IW);
  Vec FI{};
  Mat4 ESTIF;
  bar.element(FI, ESTIF, DT, 1, out.IW);
  return FI;
}

// The finite-difference Jacobian of the internal force, dFI(i)/dDT(j), by central differences.
std::array<std::array<double, 4>, 4> jacobian(const Bar& bar, const Vec& DT) {
  const double h = 1e-6;
  std::array<std::array<double, 4>, 4> J{};
  for (int j = 0; j < 4; ++j) {
    Vec up = DT, down = DT;
    up[j] += h;
    down[j] -= h;
    const Vec fu = force_at(bar, up), fd = force_at(bar, down);
    for (int i = 0; i < 4; ++i) J[i][j] = (fu[i] - fd[i]) / (2.0 * h);
  }
  return J;
}

// A general state: inclined, stretched and turned, with an initial force and a lateral
// contraction, so that the material and geometric parts and every r factor show.
const Vec kGeneral{0.2, 1.1, -0.4, 0.9, 0.0};

struct Tangent {
  Mat4 ESTIF;
  double b[4];
  double N, L, A, strain;
};

Tangent tangent_at(Bar& bar, const Vec& DT) {
  Sink out;
  bar.update(DT, out.IW);
  Vec FI{};
  Tangent t{};
  bar.element(FI, t.ESTIF, DT, 2, out.IW);
  const double dx = bar.X[1] + DT[1] - bar.X[0] - DT[0];
  const double dz = bar.Z[1] + DT[3] - bar.Z[0] - DT[2];
  t.b[0] = -dx;
  t.b[1] = dx;
  t.b[2] = -dz;
  t.b[3] = dz;
  t.N = bar.AN;
  t.L = bar.ALN;
  t.A = bar.ARN;
  t.strain = std::log(bar.ALN / bar.ALEN);
  return t;
}

void expect_matches(const Mat4& K, const std::array<std::array<double, 4>, 4>& J,
                    const double extra_m = 0.0, const double* b = nullptr) {
  double scale = 0.0;
  for (const auto& row : J)
    for (double v : row) scale = std::max(scale, std::abs(v));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double k = i <= j ? K(i, j) : K(j, i);
      const double fix = b ? b[i] * b[j] * extra_m : 0.0;
      EXPECT_NEAR(k, J[i][j] + fix, 1e-7 * scale) << "entry " << i + 1 << "," << j + 1;
    }
}

TEST(LargeElement, GreenAndEngTangentsAreForceDerivative) {
  for (int type = 1; type <= 2; ++type) {
    SCOPED_TRACE("ITYPE " + std::to_string(type));
    Bar bar(kX, kZ, type);
    bar.ANIT = 25.0;
    const Tangent t = tangent_at(bar, kGeneral);
    expect_matches(t.ESTIF, jacobian(bar, kGeneral));
  }
}

TEST(LargeElement, LogTangentsDifferOnlyInMaterialTerm) {
  // For the log strains the force is f b with f = N / L and dL/dDT = b / L, so the exact
  // derivative is f times the pattern plus b b^T (dN/dL - N / L) / L^2, worked out by hand:
  //   type 3: dN/dL = EA / L, giving m = (EA - N) r^3 / L0^3;
  //   type 4: A = ARA r^(2 POISS), dN/dL = (EA / L)(1 - 2 POISS e), giving
  //           m = (EA (1 - 2 POISS e) - N) r^3 / L0^3.
  // The bar's tangent uses m = (EA - k N) r^4 / L0^3 instead (k = 1.25 for type 3, 1 for type
  // 4), a cheaper approximation that keeps the exact geometric part. So the tangent must equal
  // the finite-difference Jacobian plus (m_bar - m_exact) b b^T, and nothing else.
  for (int type = 3; type <= 4; ++type) {
    SCOPED_TRACE("ITYPE " + std::to_string(type));
    Bar bar(kX, kZ, type);
    bar.ANIT = 25.0;
    bar.POISS = 0.3;
    const Tangent t = tangent_at(bar, kGeneral);
    const double EA = bar.E * t.A, r = bar.ALEN / t.L, m0 = 1.0 / std::pow(bar.ALEN, 3);
    const double k = type == 3 ? 1.25 : 1.0;
    const double m_bar = (EA - k * t.N) * std::pow(r, 4) * m0;
    const double m_exact = type == 3
                               ? (EA - t.N) * std::pow(r, 3) * m0
                               : (EA * (1.0 - 2.0 * 0.3 * t.strain) - t.N) * std::pow(r, 3) * m0;
    ASSERT_GT(std::abs(m_bar - m_exact), 1e-3 * EA * m0) << "the state must tell them apart";
    expect_matches(t.ESTIF, jacobian(bar, kGeneral), m_bar - m_exact, t.b);
  }
}

TEST(LargeElement, IcodeSelectsWhatIsWritten) {
  Sink out;
  Bar bar(kX, kZ, 2);
  bar.update(kStretch, out.IW);
  Vec FI{};
  FI.fill(5.0);
  Mat4 ESTIF;
  ESTIF.a.fill(5.0);

  bar.element(FI, ESTIF, kStretch, 1, out.IW);
  EXPECT_NE(FI[0], 5.0);
  for (double v : ESTIF.a) EXPECT_EQ(v, 5.0) << "ICODE 1 touched the tangent";

  FI.fill(6.0);
  bar.element(FI, ESTIF, kStretch, 2, out.IW);
  for (double v : FI) EXPECT_EQ(v, 6.0) << "ICODE 2 touched the force vector";
  EXPECT_NE(ESTIF(0, 0), 5.0);
}

TEST(LargeDiagnostics, NothingWrittenWithoutIwrit) {
  Sink out;
  for (int type = 1; type <= 4; ++type) {
    Bar bar(kX, kZ, type);
    bar.update(kStretch, out.IW, 0);
    Vec FI{};
    Mat4 ESTIF;
    bar.element(FI, ESTIF, kStretch, 3, out.IW, 0);
  }
  EXPECT_EQ(out.s.str(), "");
}

TEST(LargeDiagnostics, StateForceAndTangentBlocks) {
  // Type 2, unloaded geometry (3, 4) with ANIT = 10: N = 10, L = 5, A = 2, r = 1.
  // f = g = N / L = 2, FI = 2 x (-3, 3, -4, 4); m = (400 - 10) / 125 = 3.12, so
  // ESTIF(1,1) = 9 x 3.12 + 2 = 30.08, (1,2) = -30.08, (1,3) = 12 x 3.12 = 37.44,
  // (2,2) = 30.08, (3,3) = 16 x 3.12 + 2 = 51.92, (3,4) = -51.92. The caller's lower
  // triangle (zero) is printed as it stands.
  Sink out;
  Bar bar({0.0, 3.0}, {0.0, 4.0}, 2);
  bar.ANIT = 10.0;
  const Vec DT{};
  bar.update(DT, out.IW, 1);
  Vec FI{};
  Mat4 ESTIF;
  bar.element(FI, ESTIF, DT, 3, out.IW, 1);
  const std::string z = "   .00000    ";
  const std::vector<std::string> expected = {
      "",
      " AXIAL FORCE AN =    10.000    ",
      " NEW LENGTH, ALN =     5.000    ",
      " NEW AREA, ARN =     2.000    ",
      "",
      " INT. FORCE VECT. FOR TRUSS EL IS ",
      "   -6.0000       6.0000      -8.0000       8.0000    ",
      "",
      " TAN. STIFF. MATRIX FOR TRUSS EL. IS",
      "",
      "    30.080      -30.080       37.440      -37.440    ",
      " " + z + "   30.080      -37.440       37.440    ",
      " " + z + z + "   51.920      -51.920    ",
      " " + z + z + z + "   51.920    ",
  };
  EXPECT_EQ(out.lines(), expected);
}

}  // namespace
