// The pass row of the run trace, written by every iteration loop at the end of each pass: the
// equilibrium test the pass made and the state its correction led to.
#pragma once

#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "common/structure/equilibrium.h"
#include "common/trace/trace.h"
#include "common/types/types.h"

namespace nlbar {

// `row` carries what the loop adds of its own (the path-following program's load factor, line
// search, acceleration and arc-length root). A pass that corrected DT (`corrected`) reports the
// axial force of the new DT, found by the bar model's state update without keeping its result
// and without diagnostics, so that the run itself is untouched; a converged pass corrects
// nothing and its force is AN.
// The pass as the loop leaves it: its number, its test, the displacements over NV variables and
// the axial force, and whether it corrected DT.
struct PassState {
  int pass;
  const ConvergenceParts& test;
  const Vec& DT;
  int NV;
  double AN;
  bool corrected;
};

template <BarModel Bar>
void trace_pass(Trace& TR, PassRow row, const PassState& st, BarView bar, Report& IW) {
  const int pass = st.pass;
  const ConvergenceParts& test = st.test;
  const Vec& DT = st.DT;
  const int NV = st.NV;
  const double AN = st.AN;
  const bool corrected = st.corrected;
  row.pass = pass;
  row.conv_factor = test.BETA;
  row.oob_norm = test.oob_norm;
  row.ref_norm = test.ref_norm;
  row.dt = first(DT, NV);
  row.axial_force = AN;
  if (corrected) {
    row.axial_force = Bar::update(bar, DT, {0, IW}).AN;
  }
  TR.pass(row);
}

}  // namespace nlbar
