// baritr: the load path of a large-strain bar under the fixed load vector QFI scaled by a load
// factor that grows in NINC equal steps of DLAM. Each increment starts with a tangent
// predictor, one linear solution with the tangent matrix at the last converged state (the best
// information about the structure's stiffness there is), reports the negative pivots of that
// matrix (the tangent is no longer positive definite past a limit or bifurcation point), and
// then iterates to equilibrium by full or modified Newton-Raphson (at most 16 passes).
//
// Input: the large-strain bar records (NV ITYPE E ARA POISS ANIT / X1 X2 / Z1 Z2 / QFI / IBC /
// NSPR / IVSPR / SPRK / K15), then DLAM NINC IWRIT and BETOK ITERTY.
// Run:  baritr examples/baritr/green_full.dat green_full.txt
#include "baritr/baritr.h"

#include "common/frame.h"
#include "common/structure.h"
#include "common/types.h"
#include "iter/iter.h"
#include "large/large.h"

namespace {

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
const std::string kUsage =
    std::string(R"(usage: baritr [INPUT [REPORT]]
       baritr --help | --version

Incremental-iterative analysis of a large-strain bar: NINC fixed load
increments, each a tangent predictor followed by full or modified
Newton-Raphson iterations (at most 16 passes). File names missing from the
command line are asked for on the console (unit 5 input, unit 6 report).

)") +
    nlbar::large::kInputRecords +
    R"( 10  DLAM NINC IWRIT      load-factor increment, increments, 0 limited / 1 full output
 11  BETOK ITERTY         convergence tolerance, 1 full / 2 modified Newton-Raphson

Exit codes: 0 normal end (BARITR), 1 analysis stopped (ITER 100: no
convergence; FACTOR 1: singular structure), 2 bad input or files.

Example:  baritr examples/baritr/green_full.dat green_full.txt
)";

}  // namespace

namespace nlbar {

const ProgramInfo kBARITR{"BARITR", kUsage};

void BARITR(Units& u) {
  Reader& IR = u.IR;
  Report& IW = u.IW;

  // 1. Structure and bar data, with their echo; the bar starts at its initial length and area.
  BARDAT b;
  BARSTA s;
  int NV = 0;
  Vec QFI{};
  IVec IBC{};
  large::INPUT(b.E, b.ARA, b.ALEN, QFI, b.X, b.Z, b.ANIT, IBC, IR, IW, b.SPRK, b.IVSPR, b.NSPR, NV,
               b.K15, s.POISS, s.ITYPE);
  s.ALN = b.ALEN;
  s.ARN = b.ARA;

  // 2. Increment and iteration controls.
  double DLAM = 0.0, BETOK = 0.0;
  int NINC = 0, IWRIT = 0, ITERTY = 0;
  {
    auto r = IR.read();
    r(DLAM, "DLAM");
    r(NINC, "NINC");
    r(IWRIT, "IWRIT");
  }
  IW.write(
      R"(/ 1X "INCREMENTAL LOAD FACTOR = " G13.5 / 1X "NO. OF INCS. (NINC) = " I5 / 1X "WRITE CONTROL (IWRIT) = " I5 / 3X "0 = LIMITED ; 1 = FULL")",
      {DLAM, NINC, IWRIT});
  {
    auto r = IR.read();
    r(BETOK, "BETOK");
    r(ITERTY, "ITERTY");
  }
  IW.write(
      R"(/ 1X "CONV. TOL FACTOR, BETOK = " G13.5 / 1X "ITERATIVE SOLN. TYPE, ITERTY = " I5 / 5X "= 1, FULL N-R;   = 2, MOD. N-R")",
      {BETOK, ITERTY});

  double AN = b.ANIT;
  double FLAM = 0.0;
  Vec DT{}, RHS{}, QF{}, DQ{}, FI{}, REAC{}, PIV{};
  Mat5 K;
  Mat4 ESTIF;

  // 3. Increments: tangent predictor at the last converged state, then iterations.
  // A harness may cap the increments so that every input it tries stays fast.
  const int last = NINC < u.limits.max_increments ? NINC : u.limits.max_increments;
  // The counter is wider than INC so that NINC = 2147483647 ends instead of overflowing.
  for (long long inc = 1; inc <= last; ++inc) {
    const int INC = static_cast<int>(inc);
    FLAM = FLAM + DLAM;
    IW.write(R"(/ / 1X "INC = " I5 " LD. FACTOR = " G12.5)", {INC, FLAM});
    for (int i = 0; i < NV; ++i) {
      QF[i] = QFI[i] * FLAM;
      DQ[i] = QFI[i] * DLAM;
    }
    large::ELEMNT(FI, ESTIF, AN, b.X, b.Z, DT, b.E, b.ARA, b.ALEN, IWRIT, IW, 2, s.ITYPE, s.ALN,
                  s.ARN);
    ASSEMB(ESTIF, K, NV, b.K15, b.IVSPR, b.SPRK, b.NSPR, FI, DT, 2, IWRIT, IW);
    BCON(K, IBC, NV, DQ, IWRIT, IW);
    FACTOR(K, PIV, NV, IWRIT, IW);
    int NNEG = 0;
    for (int i = 0; i < NV; ++i)
      if (PIV[i] < 0.0) ++NNEG;
    if (NNEG > 0) IW.write(R"(/ 1X "*** WARNING, NO. OF NEG. PIVOTS = " I5)", {NNEG});
    SUBST(K, PIV, DQ, NV, IWRIT, IW);
    // Restrained variables go straight to their prescribed totals.
    for (int i = 0; i < NV; ++i) {
      if (IBC[i] == 0)
        DT[i] = DT[i] + DQ[i];
      else
        DT[i] = QF[i];
    }
    IW.write(R"(/ 1X "TOTAL DISPS. AFTER TAN. SOLN ARE" / 1X 7G13.5)", {first(DT, NV)});

    // Modified Newton-Raphson keeps the factors of the predictor throughout the increment.
    ITER<LargeBar, 16>(DT, AN, BETOK, QF, IBC, IWRIT, IW, K, PIV, ITERTY, NV, RHS, FI, REAC, b, s);

    IW.write(R"(/ 1X "FINAL TOTAL DISPLACEMENTS ARE" / 1X 6G12.5)", {first(DT, NV)});
    IW.write(R"(/ 1X "FINAL REACTIONS ARE" / 1X 5G12.5)", {first(REAC, NV)});
    IW.write(R"(/ 1X "AXIAL FORCE IN BAR IS " G12.5)", {AN});
  }
}

}  // namespace nlbar
