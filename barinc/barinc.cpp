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

#include "common/frame/frame.h"
#include "common/structure/driver.h"
#include "common/structure/structure.h"
#include "common/types/types.h"
#include "shallow/shallow.h"

namespace {

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
std::string usage() {
  return std::string(R"(usage: barinc [--strict] [--trace FILE] [--] [INPUT [REPORT]]
       barinc --help | --version

Incremental analysis of a shallow bar: NINC fixed load increments, one tangent
solution each, no equilibrium iterations. File names missing from the command
line are asked for on the console (unit 5 input, unit 6 report).

)") + nlbar::shallow::kInputRecords +
         nlbar::usage_lines(nlbar::barinc::control_records(), 9) + R"(
)" + std::string(nlbar::kOptionsHelp) +
         R"(
Exit codes: 0 normal end (BARINC), 1 analysis stopped (FACTOR 1: singular
structure), 2 bad input or files (INPUT 1000, reader and file errors), or an
output that could not be written (the report, the trace, standard output).
)" + std::string(nlbar::kInterruptHelp) +
         R"(
Example:  barinc examples/barinc/spring.dat spring.txt
)";
}

}  // namespace

namespace nlbar {

const ProgramInfo kBARINC{"BARINC", usage};

void BARINC(Units& u) {
  Reader& IR = u.IR;
  Report& IW = u.IW;

  // 1. Structure and bar data, with their echo.
  auto [b, s, NV, QFI, IBC] = read_structure<ShallowBar>(IR, IW);

  // 2. Increment controls.
  const IncrementControls controls = read_increment_controls(IR, IW);
  const double DLAM = controls.DLAM;
  const int NINC = controls.NINC;
  const int IWRIT = controls.IWRIT;
  Trace& TR = u.TR;
  TR.structure(b, s, NV, QFI, IBC, false);
  trace_increment_controls(TR, controls);

  // 3. Increments: one tangent solution each, at the axial force of the last step.
  double AN = b.ANIT;
  double FLAM = 0.0;
  Vec DT{}, DQ{}, PIV{};
  Mat5 K;
  for (const int INC : Increments(NINC, u.limits)) {
    FLAM = DLAM + FLAM;
    IW.write(R"(/ / 1X "INC = " I5 " LD. FACTOR = " G13.5)"_layout, INC, FLAM);
    if (TR.on()) TR.start_increment(INC, FLAM);
    for (int i = 0; i < NV; ++i) DQ[i] = QFI[i] * DLAM;
    factor_tangent<ShallowBar>({b, s}, AN, DT, {IBC, NV, DQ}, {K, PIV}, {IWRIT, IW});
    SUBST(K, PIV, DQ, NV, IWRIT, IW);
    // Restrained variables move too: by their share QFI x DLAM of the prescribed value.
    for (int i = 0; i < NV; ++i) DT[i] = DQ[i] + DT[i];
    IW.write(R"(/ 1X "TOTAL DISPS. ARE" / 1X 5G13.5)"_layout, first(DT, NV));
    update_bar<ShallowBar>(b, s, AN, DT, {IWRIT, IW});
    // No iterations and no reactions: the row holds the load factor, DT and the axial force.
    if (TR.on()) trace_increment(TR, {FLAM, DT, {}, AN, NV}, {}, nullptr);
  }
}

}  // namespace nlbar
