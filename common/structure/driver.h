// What every increment driver shares: the bar set-up, the increment controls and their echo,
// the loop over the increments, the tangent system of a predictor and the results block.
// Written against the bar-model interface (common/structure/bar_model.h, met by ShallowBar and
// LargeBar), so that a driver's own file holds only the steps of its method.
#pragma once

#include <optional>
#include <span>

#include "common/frame/frame.h"
#include "common/input/reader.h"
#include "common/input/record.h"
#include "common/report/report.h"
#include "common/stop/interrupt.h"
#include "common/structure/bar_model.h"
#include "common/structure/structure.h"
#include "common/trace/trace.h"
#include "common/types/types.h"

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

// Its declaration, shared by the usage texts, the README's tables and the tests; built on
// first use, not at the start-up of every program and tool that includes this header.
inline const Record& increment_controls_record() {
  static const Record record{
      {{.name = "DLAM", .kind = Kind::kReal},
       {.name = "NINC", .kind = Kind::kInteger, .usual = "at least 0", .unusual = kNincUnusual},
       {.name = "IWRIT", .kind = Kind::kInteger, .usual = "0 or 1", .unusual = kIwritUnusual}},
      "always",
      "load-factor increment, increments, 0 limited / 1 "
      "full diagnostic output"};
  return record;
}

inline IncrementControls read_increment_controls(Reader& IR, Report& IW) {
  IncrementControls c;
  const RecordRead r(IR, increment_controls_record(), {c.DLAM, c.NINC, c.IWRIT}, {});
  IW.write(
      R"(/ 1X "INCREMENTAL LOAD FACTOR = " G13.5 / 1X "NO. OF INCS. (NINC) = " I5 / 1X "WRITE CONTROL (IWRIT) = " I5 / 3X "0 = LIMITED ; 1 = FULL")"_layout,
      c.DLAM, c.NINC, c.IWRIT);
  return c;
}

// The increment controls as constant data of the trace.
inline void trace_increment_controls(Trace& TR, const IncrementControls& c) {
  TR.constant("DLAM", c.DLAM);
  TR.constant("NINC", c.NINC);
  TR.constant("IWRIT", c.IWRIT);
}

// The increments INC = 1 to NINC as a range for a plain loop, whose body (unlike a lambda's,
// for clang before 16) may use the structured bindings of the structure it works on. The loop
// checks for an interrupt before each increment starts. A harness may cap the increments so
// that every input it tries stays fast. The counter is wider than INC so that
// NINC = 2147483647 ends instead of overflowing.
class Increments {
 public:
  class Iterator {
   public:
    explicit Iterator(long long inc) : inc_(inc) {}
    int operator*() const { return static_cast<int>(inc_); }
    Iterator& operator++() {
      ++inc_;
      return *this;
    }
    // Asked once before every increment, so the place where an interrupt is noticed.
    bool operator!=(const Iterator& end) const {
      if (inc_ >= end.inc_) return false;
      check_interrupt();
      return true;
    }

   private:
    long long inc_;
  };

  Increments(int NINC, const RunLimits& limits)
      : last_(NINC < limits.max_increments ? NINC : limits.max_increments) {}
  Iterator begin() const { return Iterator(1); }
  Iterator end() const { return Iterator(last_ < 1 ? 1 : static_cast<long long>(last_) + 1); }

 private:
  int last_;
};

// The boundary conditions of NV variables and the right-hand side they are imposed on.
struct Constrained {
  const IVec& IBC;
  int NV;
  Vec& R;
};

// The tangent stiffness of the bar at the axial force AN and displacements DT, with the
// boundary conditions imposed on it and on the right-hand side, factorised: what a predictor's
// SUBST then solves.
template <BarModel Bar>
void factor_tangent(BarView bar, double AN, const Vec& DT, const Constrained& c, const Factors& f,
                    Writes w) {
  const BARDAT& b = bar.data;
  const IVec& IBC = c.IBC;
  const int NV = c.NV;
  Vec& R = c.R;
  Mat5& K = f.K;
  Vec& PIV = f.PIV;
  const int IWRIT = w.IWRIT;
  Report& IW = w.IW;
  // The stiffness alone is formed, so the force vector is neither read nor written; ELEMNT
  // writes the whole upper triangle of ESTIF, which is all ASSEMB reads.
  Vec FI{};
  Mat4 ESTIF;
  Bar::form_element(bar, {AN, DT, kStiffnessOnly}, {FI, ESTIF}, w);
  ASSEMB(ESTIF, springs_of(b), DT, {FI, K, NV, kStiffnessOnly}, IWRIT, IW);
  BCON(K, IBC, NV, R, IWRIT, IW);
  FACTOR(K, PIV, NV, IWRIT, IW);
}

// The results of a converged state. NV is at most 5, so one line of five fields holds every
// variable.
inline void write_results(Report& IW, const Vec& DT, const Vec& REAC, double AN, int NV) {
  IW.write(R"(/ 1X "FINAL TOTAL DISPLACEMENTS ARE" / 1X 5G12.5)"_layout, first(DT, NV));
  IW.write(R"(/ 1X "FINAL REACTIONS ARE" / 1X 5G12.5)"_layout, first(REAC, NV));
  IW.write(R"(/ 1X "AXIAL FORCE IN BAR IS " G12.5)"_layout, AN);
}

// A converged state as the results block reports it: the load factor, the displacements, the
// reactions (empty for a method that forms none) and the axial force, over NV variables.
struct ConvergedState {
  double load_factor;
  const Vec& DT;
  std::span<const double> REAC;
  double AN;
  int NV;
};

// The trace's row for the end of an increment of a driver with fixed load levels: NNEG where
// the predictor counts negative pivots, status where the method iterates (it returns
// converged).
inline void trace_increment(Trace& TR, const ConvergedState& c, std::optional<int> NNEG,
                            const char* status) {
  IncrementRow r;
  r.load_factor = c.load_factor;
  r.dt = first(c.DT, c.NV);
  r.reac = c.REAC;
  r.axial_force = c.AN;
  r.neg_pivots = NNEG;
  r.status = status;
  TR.increment(r);
}

}  // namespace nlbar
