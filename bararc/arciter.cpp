// The path-following iteration loop: one increment brought to equilibrium.
#include "bararc/arciter.h"

#include <cmath>

#include "bararc/accel.h"
#include "bararc/arclen.h"
#include "bararc/lsearch.h"
#include "common/equilibrium.h"
#include "common/stop.h"
#include "common/structure.h"
#include "common/trace_pass.h"
#include "large/large.h"

namespace nlbar::arc {

void ITER(Vec& DT, double& AN, double BETOK, const Vec& QFI, const IVec& IBC, int IWRIT, Report& IW,
          Mat5& K, Vec& PIV, int ITERTY, int NV, Vec& RHS, Vec& FI, Vec& REAC, const Vec& DT0,
          Vec& DPT, double& FACTOT, double DL, int IARC, Shared& sh, Trace& TR) {
  const BARDAT& bd = sh.bardat;
  BARSTA& bs = sh.barsta;
  ITCTL& it = sh.itctl;
  LSDATA& ls = sh.lsdata;
  ACCDAT& ac = sh.accdat;

  // Modified Newton-Raphson keeps the driver's factorised tangent, so an evaluation then
  // needs the internal forces only.
  const int ICODE = ITERTY == 1 ? kForcesAndStiffness : kForcesOnly;
  double ETA = 1.0;
  int LSCODE = 0;
  const double DLSQ = DL * DL;
  // The bar work matrix. A fresh zero matrix serves as well as one kept between calls:
  // ELEMNT writes only the upper triangle, always before ASSEMB or a line search reads it,
  // and the lower triangle is zero either way (it shows only in diagnostic prints).
  Mat4 ESTIF{};
  // A line search that accepted a point leaves the internal forces (and, under full
  // Newton-Raphson, the tangent) of that point, so the next pass need not evaluate again.
  bool evaluated_by_search = false;
  // The row of a pass: what its line search, acceleration and arc-length root did, the load
  // factor after it, and its test (see trace_pass).
  std::optional<AccelFactors> accel;
  double arc_root = 0.0;
  auto trace = [&](int pass, const ConvergenceParts& test, bool corrected) {
    PassRow row;
    row.load_factor = FACTOT;
    row.ls_trials = sh.lstrials.count;
    row.ls_step = sh.lstrials.accepted;
    row.ls_ratios = {sh.lstrials.ratios.data(), static_cast<std::size_t>(sh.lstrials.count)};
    if (accel) {
      row.acc_a = accel->A;
      row.acc_b = accel->B;
    }
    if (IARC == 1 && corrected) row.arc_root = arc_root;
    trace_pass<LargeBar>(TR, row, pass, test, DT, NV, AN, corrected, bd, bs, IW);
  };

  const int ITEMX = it.ITEMX;
  // The counter is wider than ITE so that ITEMX = 2147483647 ends instead of overflowing.
  for (long long ite = 1; ite <= ITEMX; ++ite) {
    const int ITE = static_cast<int>(ite);
    it.ITE = ITE;
    if (IWRIT == 1) IW.write(R"(/ 1X "ITERATIVE LOOP WITH ITE = " I5)", {ITE});

    if (!evaluated_by_search) {
      evaluate<LargeBar>(AN, DT, ICODE, FI, ESTIF, K, NV, bd, bs, IWRIT, IW);
    }
    evaluated_by_search = false;
    if (TR.on()) {
      sh.lstrials = {};
      accel.reset();
    }

    // Out-of-balance forces at the free variables against the loads of the pass, QFI x FACTOT;
    // a restrained variable's internal force is its reaction, a spring's its own force on the
    // ground. Under arc-length control with full Newton-Raphson the tangent solution for the
    // whole load vector is rebuilt below, from QFI afresh.
    Vec Q{};
    for (int i = 0; i < NV; ++i) Q[i] = QFI[i] * FACTOT;
    out_of_balance(Q, FI, DT, IBC, NV, bd.IVSPR, bd.SPRK, bd.NSPR, RHS, REAC);
    for (int i = 0; i < NV; ++i) {
      if (IARC == 1 && ITERTY == 1) DPT[i] = QFI[i];
      ls.RSTART[i] = -RHS[i];
    }
    // |FACTOT| keeps the factor independent of the load's sign.
    const ConvergenceParts test =
        convergence_parts(RHS, REAC, IBC, NV, std::fabs(FACTOT) * free_norm(QFI, IBC, NV));
    const double BETA = test.BETA;
    it.BETA = BETA;

    IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)", {ITE - 1, BETA});
    if (TR.on()) TR.tested(ITE - 1, BETA, test.oob_norm, test.ref_norm);
    if (IWRIT == 1) {
      IW.write(R"(/ 1X "OUT-OF-BAL. FORCE VECTOR = " / 1X 6G13.5)", {first(RHS, NV)});
    }
    // Written this way round so that a factor that is not a number is never converged.
    if (BETA <= BETOK) {
      if (TR.on()) trace(ITE - 1, test, false);
      return;
    }

    if (ITERTY == 1) {
      BCON(K, IBC, NV, IARC == 1 ? DPT : RHS, IWRIT, IW);
      FACTOR(K, PIV, NV, IWRIT, IW);
    }
    if (IARC == 1 && ITERTY == 1) SUBST(K, PIV, DPT, NV, IWRIT, IW);
    SUBST(K, PIV, RHS, NV, IWRIT, IW);

    if (IARC == 1) {
      int IQUAD = 0;
      const double before = FACTOT;
      ARCLEN(DPT, RHS, DT, DT0, IBC, NV, DLSQ, FACTOT, IQUAD);
      if (IQUAD == 2) throw Stop{"ITER 30", kExitAnalysis};
      // The change the constraint made to the total load factor.
      arc_root = FACTOT - before;
    } else {
      if (ac.IACC == 1) {
        accel =
            ACCEL(RHS, ls.RSTART, ac.ROLD, IBC, NV, ac.DOLD, ETA, ac.R1C, ac.R2C, ITE, IWRIT, IW);
      }
      advance(DT, RHS, Q, IBC, NV);
      if (ls.ILSMX != 0) {
        LSLOOP(DT, RHS, IBC, IWRIT, IW, ITERTY, NV, FI, QFI, K, ESTIF, FACTOT, AN, ETA, LSCODE, sh);
        if (LSCODE == 2) {
          if (TR.on()) trace(ITE - 1, test, true);
          break;
        }
        evaluated_by_search = LSCODE == 0;
      }
    }

    if (TR.on()) trace(ITE - 1, test, true);
    if (IWRIT == 1) IW.write(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)", {first(DT, NV)});
  }

  IW.write(R"(/ 1X "FAILED TO CONVERGE OR L.S. TROUBLE ****")");
  it.ITE = ITEMX;
  if (it.IAUTO == 0) throw Stop{"ITER 100", kExitAnalysis};
}

}  // namespace nlbar::arc
