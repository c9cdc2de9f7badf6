// The path-following machinery instantiated for a structure of its own: seven variables (more
// than the bar's five) held in a std::vector, each on a hardening spring to ground with the
// force k u + c u^3 and the tangent k + 3 c u^2, variable 3 restrained to zero. Equilibrium at
// the load factor F is k u + c u^3 = F q at every free variable, which the tests check
// directly, and under arc-length control the increment's length is the radius given.
#include "path/linear_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "path/arciter.h"
#include "path/autinc.h"
#include "path/predct.h"

namespace nlbar::arc {
namespace {

using Vector = std::vector<double>;
constexpr int kN = 7;
constexpr double kK = 2.0;
constexpr double kC = 0.5;

class SpringSystem {
 public:
  using Vector = std::vector<double>;
  using Forces = double;
  explicit SpringSystem(Report& IW) : w_{0, IW} {}

  int size() const { return kN; }
  Codes IBC() const { return IBC_; }
  Writes writes() const { return w_; }
  void evaluate(double& AN, const Vector& DT, int ICODE, Vector& FI) {
    AN = 0.0;
    for (int i = 0; i < kN; ++i) {
      if (ICODE != kStiffnessOnly) FI[i] = kK * DT[i] + kC * DT[i] * DT[i] * DT[i];
      AN = AN + FI[i];
    }
    if (ICODE != kForcesOnly) assemble_tangent(AN, DT);
  }
  void assemble_tangent(double /*AN*/, const Vector& DT) {
    for (int i = 0; i < kN; ++i) D_[i] = kK + 3.0 * kC * DT[i] * DT[i];
  }
  void constrain(Vector& R) {
    for (int i = 0; i < kN; ++i)
      if (IBC_[i] != 0) D_[i] = 1.0;
    (void)R;  // the matrix is diagonal: no coupling to move
  }
  int factor() {
    int n = 0;
    for (int i = 0; i < kN; ++i)
      if (IBC_[i] == 0 && D_[i] < 0.0) ++n;
    return n;
  }
  void solve(Vector& R) const {
    for (int i = 0; i < kN; ++i) R[i] = R[i] / D_[i];
  }
  void out_of_balance(const Vector& Q, const Vector& FI, const Vector& /*DT*/, Vector& RHS,
                      Vector& REAC) const {
    for (int i = 0; i < kN; ++i) {
      REAC[i] = FI[i];
      RHS[i] = IBC_[i] == 0 ? Q[i] - FI[i] : 0.0;
    }
  }
  void trace_pass(Trace&, const PassRow&, int, const ConvergenceParts&, const Vector&, double,
                  bool) const {}

 private:
  Writes w_;
  std::vector<int> IBC_{0, 0, 1, 0, 0, 0, 0};
  Vector D_ = Vector(kN, 0.0);
};
static_assert(LinearSystem<SpringSystem>);

// The loads q at the variables: 1 to 7, the restrained one's 0 (its prescribed value).
const Vector kQ{1, 2, 0, 4, 5, 6, 7};

struct Springs7 {
  std::ostringstream os;
  Report IW{os};
  SpringSystem sys{IW};
  Shared sh;
  Trace off;
  IncrementStateOf<Vector> state{Vector(kN, 0.0), 0.0, 0.0};
  Vector DPT = Vector(kN, 0.0), RHS = DPT, FI = DPT, REAC = DPT, Q = DPT, RSTART = DPT, DOLD = DPT,
         ROLD = DPT, W = DPT;
  Springs7() { sh.itctl.ITEMX = 20; }

  // One increment from the current state under the controls s: the tangent solution for q,
  // the predictor, the iterations.
  void increment(StepControls& s, int IAUTO) {
    const IncrementStateOf<Vector> start = state;
    Vector QMOD(kN, 0.0);
    const TangentSums t = solve_tangent(sys, kQ, state, DPT, QMOD);
    const int NNEG = t.NNEG;
    s.DL = std::sqrt(t.S2);
    sh.itctl.IAUTO = IAUTO;
    predict_increment<SpringSystem>({IAUTO, 0.0, kN}, {DPT, 1.0, NNEG}, s, state, start.DT, IW);
    Pass<SpringSystem> p{.sys = sys,
                         .ctl = {1e-12, Newton::full, s.control},
                         .sh = records_of(sh),
                         .DT = state.DT,
                         .AN = state.AN,
                         .FACTOT = state.FACTOT,
                         .QFI = kQ,
                         .DT0 = start.DT,
                         .DPT = DPT,
                         .RHS = RHS,
                         .FI = FI,
                         .Q = Q,
                         .RSTART = RSTART,
                         .DOLD = DOLD,
                         .ROLD = ROLD,
                         .W = W,
                         .DLSQ = s.DL * s.DL};
    iterate_increment(p, REAC, off);
    length = 0.0;
    for (int i = 0; i < kN; ++i)
      if (i != 2) length = length + (state.DT[i] - start.DT[i]) * (state.DT[i] - start.DT[i]);
    length = std::sqrt(length);
  }
  void expect_equilibrium() const {
    for (int i = 0; i < kN; ++i) {
      const double u = state.DT[i];
      EXPECT_NEAR(kK * u + kC * u * u * u, state.FACTOT * kQ[i], 1e-9) << i;
    }
    EXPECT_EQ(state.DT[2], 0.0);
  }
  double length = 0.0;
};

TEST(GenericMachinery, LoadControlReachesEquilibriumOfSevenVariables) {
  Springs7 r;
  StepControls s{.FACI = 1.5};
  r.increment(s, 0);
  EXPECT_EQ(r.state.FACTOT, 1.5);
  EXPECT_LT(r.sh.itctl.BETA, 1e-12);
  EXPECT_GT(r.sh.itctl.ITE, 2);  // the springs harden: more than one correction
  r.expect_equilibrium();
}

TEST(GenericMachinery, ArcLengthKeepsTheLengthAndSizesTheNext) {
  Springs7 r;
  StepControls s{
      .FACI = 1.0, .control = Control::arc_length, .DLDES = 3.0, .DLMX = 10.0, .DLMN = 0.1};
  r.increment(s, 1);
  EXPECT_NEAR(r.length, 3.0, 1e-12);
  EXPECT_GT(r.state.FACTOT, 0.0);
  r.expect_equilibrium();
  // Converged in ITE passes: the next length is 3 sqrt(ITDES / (ITE - 1)), within the limits.
  const int ITE = r.sh.itctl.ITE;
  const IncrementStateOf<Vector> start = r.state;
  size_next_increment<SpringSystem>({ITE, 20, r.sh.itctl.BETA, 1e-12}, {4, {}}, s, r.state, start,
                                    kN);
  EXPECT_DOUBLE_EQ(s.DLDES, std::fmin(10.0, 3.0 * std::sqrt(4.0 / (ITE - 1))));
  r.increment(s, 1);
  EXPECT_NEAR(r.length, s.DLDES, 1e-12);
  r.expect_equilibrium();
}

}  // namespace
}  // namespace nlbar::arc
