// barnew: one load level of a shallow bar (the fixed load vector itself, load factor 1) by full
// Newton-Raphson iterations from a starting predictor given in the input file. The predictor
// chooses the equilibrium the iterations find: on a path with several equilibria at one load,
// a predictor near another branch converges to that branch.
//
// Input: the shallow-bar records (as for barinc), then DT(1..NV) (the predictor) and
// BETOK IWRIT.   Run:  barnew examples/barnew/zero.dat zero.txt
#include "barnew/barnew.h"

#include <string>

#include "common/frame/frame.h"
#include "common/structure/driver.h"
#include "common/types/types.h"
#include "iter/iter.h"
#include "shallow/shallow.h"

namespace {

// The most Newton-Raphson passes at the one load level.
constexpr int kMaxPasses = 10;

// The usage text: what the program does, the input records (those of the bar model first),
// the exit codes and an example.
std::string usage() {
  return std::string(R"(usage: barnew [--strict] [--trace FILE] [--] [INPUT [REPORT]]
       barnew --help | --version

One load level of a shallow bar by full Newton-Raphson iterations (at most )") +
         std::to_string(kMaxPasses) + R"(
passes) from a starting predictor. File names missing from the command line
are asked for on the console (unit 5 input, unit 6 report).

)" + nlbar::shallow::kInputRecords +
         nlbar::usage_lines(nlbar::barnew::control_records(), 9) + R"(
)" + std::string(nlbar::kOptionsHelp) +
         R"(
Exit codes: 0 normal end (BARNEW), 1 analysis stopped (ITER 100: no
convergence; FACTOR 1: singular structure), 2 bad input or files, or an
output that could not be written (the report, the trace, standard output).
)" + std::string(nlbar::kInterruptHelp) +
         R"(
Example:  barnew examples/barnew/zero.dat zero.txt
)";
}

}  // namespace

namespace nlbar {

const ProgramInfo kBARNEW{"BARNEW", usage};

void BARNEW(Units& u) {
  Reader& IR = u.IR;
  Report& IW = u.IW;

  // 1. Structure and bar data, with their echo.
  auto [b, s, NV, QFI, IBC] = read_structure<ShallowBar>(IR, IW);

  // 2. The starting predictor and the iteration controls.
  Vec DT{};
  RecordRead(IR, barnew::control_records()[0], {DT}, {.NV = NV});
  IW.write(R"(/ 1X "STARTING PREDICTOR DISPS ARE" / 1X 6G12.5)"_layout, first(DT, NV));
  double BETOK = 0.0;
  int IWRIT = 0;
  RecordRead(IR, barnew::control_records()[1], {BETOK, IWRIT}, {});
  IW.write(
      R"(/ 1X "CONV. TOL FACTOR, BETOK = " G12.5 / 1X "DIAGNOSTIC WRITE CONTROL (IWRIT) = " I5 / 3X "0 = NO ; 1 = YES")"_layout,
      BETOK, IWRIT);
  // The one load level is the trace's increment 1, at load factor 1.
  Trace& TR = u.TR;
  TR.structure(b, s, NV, QFI, IBC, false);
  TR.constant("DT0", first(DT, NV));
  TR.constant("BETOK", BETOK);
  TR.constant("IWRIT", IWRIT);
  if (TR.on()) TR.start_increment(1, 1.0);

  // 3. Full Newton-Raphson from the predictor as read, restrained variables included.
  const int ITERTY = 1;
  double AN = 0.0;
  Mat5 K;
  Vec PIV{}, RHS{}, FI{}, REAC{};
  iterate_load_level<ShallowBar, kMaxPasses>({QFI, IBC, NV, BETOK, newton_of(ITERTY)},
                                             {DT, AN, RHS, FI, REAC}, {K, PIV}, {b, s}, {IWRIT, IW},
                                             TR);

  // 4. Results.
  write_results(IW, DT, REAC, AN, NV);
  if (TR.on()) trace_increment(TR, {1.0, DT, first(REAC, NV), AN, NV}, {}, "converged");
}

}  // namespace nlbar
