// barinc: the load path of a shallow bar by the purely incremental (forward Euler) method.
// The fixed load vector QFI is applied in NINC equal steps of the load factor DLAM; each step
// solves the current tangent stiffness equations once and adds the displacement increments to
// the totals. There are no equilibrium iterations, so the computed path drifts from the true
// equilibrium path as the increments grow; the axial force is recomputed from the total
// displacements after every step and feeds the next step's tangent stiffness.
//
// Input: the shallow-bar records (NV EA AL ANIT / Z1 Z2 / QFI / IBC / NSPR / IVSPR / SPRK /
// K15), then DLAM NINC IWRIT.   Run:  barinc examples/barinc/spring.dat spring.txt
#include "barinc/barinc.h"

#include "common/frame.h"
#include "common/structure.h"
#include "common/types.h"
#include "shallow/shallow.h"

namespace {

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
const std::string kUsage =
    std::string(R"(usage: barinc [INPUT [REPORT]]
       barinc --help | --version

Incremental analysis of a shallow bar: NINC fixed load increments, one tangent
solution each, no equilibrium iterations. File names missing from the command
line are asked for on the console (unit 5 input, unit 6 report).

)") +
    nlbar::shallow::kInputRecords +
    R"(  9  DLAM NINC IWRIT      load-factor increment, increments, 0 limited / 1 full output

Exit codes: 0 normal end (BARINC), 1 analysis stopped (FACTOR 1: singular
structure), 2 bad input or files (INPUT 1000, reader and file errors).

Example:  barinc examples/barinc/spring.dat spring.txt
)";

}  // namespace

namespace nlbar {

const ProgramInfo kBARINC{"BARINC", kUsage};

void BARINC(Units& u) {
  Reader& IR = u.IR;
  Report& IW = u.IW;

  // 1. Structure and bar data, with their echo.
  BARDAT b;
  BARSTA s;
  int NV = 0;
  Vec QFI{};
  IVec IBC{};
  shallow::INPUT(b.E, b.ARA, b.ALEN, QFI, b.X, b.Z, b.ANIT, IBC, IR, IW, b.SPRK, b.IVSPR, b.NSPR,
                 NV, b.K15, s.POISS, s.ITYPE);
  s.ALN = b.ALEN;
  s.ARN = b.ARA;

  // 2. Increment controls.
  double DLAM = 0.0;
  int NINC = 0, IWRIT = 0;
  {
    auto r = IR.read();
    r(DLAM, "DLAM");
    r(NINC, "NINC");
    r(IWRIT, "IWRIT");
  }
  IW.write(
      R"(/ 1X "INCREMENTAL LOAD FACTOR = " G13.5 / 1X "NO. OF INCS. (NINC) = " I5 / 1X "WRITE CONTROL (IWRIT) = " I5 / 3X "0 = LIMITED ; 1 = FULL")",
      {DLAM, NINC, IWRIT});

  // 3. Increments: one tangent solution each, at the axial force of the last step.
  double AN = b.ANIT;
  double FLAM = 0.0;
  Vec DT{}, DQ{}, FI{}, PIV{};
  Mat4 ESTIF;
  Mat5 K;
  const int ICODE = 2;
  // A harness may cap the increments so that every input it tries stays fast.
  const int last = NINC < u.limits.max_increments ? NINC : u.limits.max_increments;
  // The counter is wider than INC so that NINC = 2147483647 ends instead of overflowing.
  for (long long inc = 1; inc <= last; ++inc) {
    const int INC = static_cast<int>(inc);
    FLAM = DLAM + FLAM;
    IW.write(R"(/ / 1X "INC = " I5 " LD. FACTOR = " G13.5)", {INC, FLAM});
    for (int i = 0; i < NV; ++i) DQ[i] = QFI[i] * DLAM;
    shallow::ELEMNT(FI, ESTIF, AN, b.X, b.Z, DT, b.E, b.ARA, b.ALEN, IWRIT, IW, ICODE, s.ITYPE,
                    s.ALN, s.ARN);
    ASSEMB(ESTIF, K, NV, b.K15, b.IVSPR, b.SPRK, b.NSPR, FI, DT, ICODE, IWRIT, IW);
    BCON(K, IBC, NV, DQ, IWRIT, IW);
    FACTOR(K, PIV, NV, IWRIT, IW);
    SUBST(K, PIV, DQ, NV, IWRIT, IW);
    // Restrained variables move too: by their share QFI x DLAM of the prescribed value.
    for (int i = 0; i < NV; ++i) DT[i] = DQ[i] + DT[i];
    IW.write(R"(/ 1X "TOTAL DISPS. ARE" / 1X 5G13.5)", {first(DT, NV)});
    shallow::ELUPDT(AN, b.ANIT, b.E, b.ARA, b.ALEN, b.X, b.Z, DT, IWRIT, IW, s.ITYPE, s.ARN, s.ALN,
                    s.POISS);
  }
}

}  // namespace nlbar
