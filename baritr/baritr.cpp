// baritr: the load path of a large-strain bar under the fixed load vector QFI scaled by a load
// factor that grows in NINC equal steps of DLAM. Each increment starts with a tangent
// predictor, one linear solution with the tangent matrix at the last converged state (the best
// information about the structure's stiffness there is), reports the negative pivots of that
// matrix (the tangent is no longer positive definite past a limit or bifurcation point), and
// then iterates to equilibrium by full or modified Newton-Raphson (at most kMaxPasses passes).
//
// Input: the large-strain bar records (NV ITYPE E ARA POISS ANIT / X1 X2 / Z1 Z2 / QFI / IBC /
// NSPR / IVSPR / SPRK / K15), then DLAM NINC IWRIT and BETOK ITERTY.
// Run:  baritr examples/baritr/green_full.dat green_full.txt
#include "baritr/baritr.h"

#include <string>

#include "common/frame/frame.h"
#include "common/structure/driver.h"
#include "common/structure/equilibrium.h"
#include "common/structure/structure.h"
#include "common/types/types.h"
#include "iter/iter.h"
#include "large/large.h"

namespace {

// The most Newton-Raphson passes in one increment.
constexpr int kMaxPasses = 16;

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
std::string usage() {
  return std::string(R"(usage: baritr [--strict] [--trace FILE] [--] [INPUT [REPORT]]
       baritr --help | --version

Incremental-iterative analysis of a large-strain bar: NINC fixed load
increments, each a tangent predictor followed by full or modified
Newton-Raphson iterations (at most )") +
         std::to_string(kMaxPasses) + R"( passes). File names missing from the
command line are asked for on the console (unit 5 input, unit 6 report).

)" + nlbar::large::kInputRecords +
         nlbar::usage_lines(nlbar::baritr::control_records(), 10) + R"(
)" + std::string(nlbar::kOptionsHelp) +
         R"(
Exit codes: 0 normal end (BARITR), 1 analysis stopped (ITER 100: no
convergence; FACTOR 1: singular structure), 2 bad input or files, or an
output that could not be written (the report, the trace, standard output).
)" + std::string(nlbar::kInterruptHelp) +
         R"(
Example:  baritr examples/baritr/green_full.dat green_full.txt
)";
}

}  // namespace

namespace nlbar {

const ProgramInfo kBARITR{"BARITR", usage};

void BARITR(Units& u) {
  Reader& IR = u.IR;
  Report& IW = u.IW;

  // 1. Structure and bar data, with their echo; the bar starts at its initial length and area.
  auto [b, s, NV, QFI, IBC] = read_structure<LargeBar>(IR, IW);

  // 2. Increment and iteration controls.
  const IncrementControls controls = read_increment_controls(IR, IW);
  const double DLAM = controls.DLAM;
  const int NINC = controls.NINC;
  const int IWRIT = controls.IWRIT;
  double BETOK = 0.0;
  int ITERTY = 0;
  RecordRead(IR, baritr::control_records()[1], {BETOK, ITERTY}, {});
  IW.write(
      R"(/ 1X "CONV. TOL FACTOR, BETOK = " G13.5 / 1X "ITERATIVE SOLN. TYPE, ITERTY = " I5 / 5X "= 1, FULL N-R;   = 2, MOD. N-R")"_layout,
      BETOK, ITERTY);
  Trace& TR = u.TR;
  TR.structure(b, s, NV, QFI, IBC, true);
  trace_increment_controls(TR, controls);
  TR.constant("BETOK", BETOK);
  TR.constant("ITERTY", ITERTY);

  double AN = b.ANIT;
  double FLAM = 0.0;
  Vec DT{}, RHS{}, QF{}, DQ{}, FI{}, REAC{}, PIV{};
  Mat5 K;

  // 3. Increments: tangent predictor at the last converged state, then iterations.
  for (const int INC : Increments(NINC, u.limits)) {
    FLAM = FLAM + DLAM;
    IW.write(R"(/ / 1X "INC = " I5 " LD. FACTOR = " G12.5)"_layout, INC, FLAM);
    if (TR.on()) TR.start_increment(INC, FLAM);
    for (int i = 0; i < NV; ++i) {
      QF[i] = QFI[i] * FLAM;
      DQ[i] = QFI[i] * DLAM;
    }
    factor_tangent<LargeBar>({b, s}, AN, DT, {IBC, NV, DQ}, {K, PIV}, {IWRIT, IW});
    int NNEG = 0;
    for (int i = 0; i < NV; ++i)
      if (PIV[i] < 0.0) ++NNEG;
    if (NNEG > 0) IW.write(R"(/ 1X "*** WARNING, NO. OF NEG. PIVOTS = " I5)"_layout, NNEG);
    SUBST(K, PIV, DQ, NV, IWRIT, IW);
    // Restrained variables go straight to their prescribed totals.
    advance(DT, DQ, QF, IBC, NV);
    IW.write(R"(/ 1X "TOTAL DISPS. AFTER TAN. SOLN ARE" / 1X 7G13.5)"_layout, first(DT, NV));

    // Modified Newton-Raphson keeps the factors of the predictor throughout the increment.
    iterate_load_level<LargeBar, kMaxPasses>({QF, IBC, NV, BETOK, newton_of(ITERTY)},
                                             {DT, AN, RHS, FI, REAC}, {K, PIV}, {b, s}, {IWRIT, IW},
                                             TR);

    write_results(IW, DT, REAC, AN, NV);
    if (TR.on()) trace_increment(TR, {FLAM, DT, first(REAC, NV), AN, NV}, NNEG, "converged");
  }
}

}  // namespace nlbar
