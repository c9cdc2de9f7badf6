// What every increment driver shares: the bar set-up, the increment controls and their echo,
// the loop over the increments, the tangent system of a predictor and the results block.
// Written against the bar-model interface (common/bar_model.h, met by ShallowBar and
// LargeBar), so that a driver's own file holds only the steps of its method.
#pragma once

#include <optional>
#include <span>

#include "common/bar_model.h"
#include "common/frame.h"
#include "common/interrupt.h"
#include "common/reader.h"
#include "common/record.h"
#include "common/report.h"
#include "common/structure.h"
#include "common/trace.h"
#include "common/types.h"

namespace nlbar {

// The structure and bar data of the bar model, with their echo; the bar starts at its initial
// length and area.
template <BarModel Bar>
StructureData read_structure(Reader& IR, Report& IW) {
  StructureData d = Bar::read_input(IR, IW);
  d.s.ALN = d.b.ALEN;
  d.s.ARN = d.b.ARA;
  return d;
}

// The record of a driver with fixed load increments: the load-factor increment, the number
// of increments and the write control.
struct IncrementControls {
  double DLAM = 0.0;
  int NINC = 0;
  int IWRIT = 0;
};

// Its declaration, shared by the usage texts, the README's tables and the tests.
inline const Record kIncrementControlsRecord{
    {{.name = "DLAM", .kind = Kind::kReal},
     {.name = "NINC", .kind = Kind::kInteger, .usual = "at least 0", .unusual = kNincUnusual},
     {.name = "IWRIT", .kind = Kind::kInteger, .usual = "0 or 1", .unusual = kIwritUnusual}},
    "always",
    "load-factor increment, increments, 0 limited / 1 "
    "full diagnostic output"};

inline IncrementControls read_increment_controls(Reader& IR, Report& IW) {
  IncrementControls c;
  const RecordRead r(IR, kIncrementControlsRecord, {c.DLAM, c.NINC, c.IWRIT}, {});
  IW.write(
      R"(/ 1X "INCREMENTAL LOAD FACTOR = " G13.5 / 1X "NO. OF INCS. (NINC) = " I5 / 1X "WRITE CONTROL (IWRIT) = " I5 / 3X "0 = LIMITED ; 1 = FULL")",
      {c.DLAM, c.NINC, c.IWRIT});
  return c;
}

// The increment controls as constant data of the trace.
inline void trace_increment_controls(Trace& TR, const IncrementControls& c) {
  TR.constant("DLAM", c.DLAM);
  TR.constant("NINC", c.NINC);
  TR.constant("IWRIT", c.IWRIT);
}

// Calls increment(INC) for INC = 1 to NINC. A harness may cap the increments so that every
// input it tries stays fast. The counter is wider than INC so that NINC = 2147483647 ends
// instead of overflowing.
template <class Increment>
void for_each_increment(int NINC, const RunLimits& limits, Increment increment) {
  const int last = NINC < limits.max_increments ? NINC : limits.max_increments;
  for (long long inc = 1; inc <= last; ++inc) {
    check_interrupt();
    increment(static_cast<int>(inc));
  }
}

// The tangent stiffness at the state (AN, DT), with the boundary conditions imposed on it and
// on the right-hand side R, factorised into K and PIV: what a predictor's SUBST then solves.
template <BarModel Bar>
void factor_tangent(double AN, const Vec& DT, const IVec& IBC, int NV, const BARDAT& b,
                    const BARSTA& s, Vec& R, Mat5& K, Vec& PIV, int IWRIT, Report& IW) {
  // The stiffness alone is formed, so the force vector is neither read nor written; ELEMNT
  // writes the whole upper triangle of ESTIF, which is all ASSEMB reads.
  Vec FI{};
  Mat4 ESTIF;
  Bar::form_element({b, s}, {AN, DT, kStiffnessOnly}, {FI, ESTIF}, {IWRIT, IW});
  ASSEMB(ESTIF, springs_of(b), DT, {FI, K, NV, kStiffnessOnly}, IWRIT, IW);
  BCON(K, IBC, NV, R, IWRIT, IW);
  FACTOR(K, PIV, NV, IWRIT, IW);
}

// The results of a converged state. NV is at most 5, so one line of five fields holds every
// variable.
inline void write_results(Report& IW, const Vec& DT, const Vec& REAC, double AN, int NV) {
  IW.write(R"(/ 1X "FINAL TOTAL DISPLACEMENTS ARE" / 1X 5G12.5)", {first(DT, NV)});
  IW.write(R"(/ 1X "FINAL REACTIONS ARE" / 1X 5G12.5)", {first(REAC, NV)});
  IW.write(R"(/ 1X "AXIAL FORCE IN BAR IS " G12.5)", {AN});
}

// The trace's row for the end of an increment of a driver with fixed load levels, the state
// the results block reports: REAC empty for a method that forms no reactions, NNEG where the
// predictor counts negative pivots, status where the method iterates (it returns converged).
inline void trace_increment(Trace& TR, double load_factor, const Vec& DT,
                            std::span<const double> REAC, double AN, int NV,
                            std::optional<int> NNEG, const char* status) {
  IncrementRow r;
  r.load_factor = load_factor;
  r.dt = first(DT, NV);
  r.reac = REAC;
  r.axial_force = AN;
  r.neg_pivots = NNEG;
  r.status = status;
  TR.increment(r);
}

}  // namespace nlbar
