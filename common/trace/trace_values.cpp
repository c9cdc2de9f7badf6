// The trace's records as values for a sink (trace.h): the same cells the text writer makes of
// a record (trace.cpp), so a reader in the same process takes the rows without their text.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/trace/trace.h"

namespace nlbar {

namespace {

void real(TraceCell& c, double v) {
  c.given = true;
  // The text of any not-a-number is "nan", which reads back as the quiet one.
  c.real = std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : v;
}

void integer(TraceCell& c, long long v) {
  c.given = true;
  c.integer = v;
}

// Fills n neighbouring columns from `first` on; the caller keeps n within the group.
void reals(TraceValues& row, TraceCol first, const double* v, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) real(row[nth(first, k)], v[k]);
}

}  // namespace

void Trace::constant_to_sink(std::string_view name, std::size_t from) {
  // The length leaves out the last character of buf_, the line end, so the constant's line must
  // already be complete and still be the last one there. With 30 characters and `from` 20, the
  // value is characters 20 to 28.
  if (sink_) sink_->constant(name, std::string_view(buf_).substr(from, buf_.size() - 1 - from));
}

// commit() calls this in the run's own thread before the record is counted or handed over, so the
// sink gets rows in order without waiting for their text. Cells not set here stay as TraceValues
// makes them.
void Trace::to_sink(const Rec& x, std::span<const double> dt) {
  const TraceLayout::Shape& shape = layout_.shape();
  TraceValues row;
  sink_text_.clear();
  // The displacements: dt1..dt5, or the monitors' own values.
  const auto displacements = [&] {
    if (layout_.truss())
      row.monitors = dt;
    else
      reals(row, TraceCol::dt1, dt.data(), dt.size());
  };
  integer(row[TraceCol::inc], x.inc);
  row[TraceCol::kind] = {true, 0.0, 0, x.is_pass ? "pass" : "increment"};
  if (x.is_pass) {
    row.kind = kPassRow;
    integer(row[TraceCol::pass], x.n1);
    reals(row, TraceCol::conv_factor, x.x.data(), 3);
    // A cut pass has only its three test values: cut_pass() does not set the others, which may be
    // left from an earlier row in the same record.
    if (!(x.given & kCut)) {
      real(row[TraceCol::load_factor], x.x[3]);
      displacements();
      if (shape.axial) real(row[TraceCol::axial_force], x.x[4]);
      if (x.given & kLsTrials) integer(row[TraceCol::ls_trials], x.n2);
      if (x.given & kLsStep) real(row[TraceCol::ls_step], x.x[5]);
      // Ratios 0.5 and 0.25 become the one text "0.5;0.25"; without ratios the cell is not given.
      for (std::size_t k = 0; k < x.nmore; ++k) {
        if (k > 0) sink_text_ += ';';
        append_shortest(sink_text_, x.more[k]);
      }
      row[TraceCol::ls_ratios] = {x.nmore > 0, 0.0, 0, sink_text_};
      if (x.given & kAccA) real(row[TraceCol::acc_a], x.x[6]);
      if (x.given & kAccB) real(row[TraceCol::acc_b], x.x[7]);
      if (x.given & kArcRoot) real(row[TraceCol::arc_root], x.x[8]);
    }
  } else {
    row.kind = kIncrementRow;
    // With no passes in this increment, x[0] still holds the factor of an earlier one, so it is
    // left out.
    if (x.n1 > 0) real(row[TraceCol::conv_factor], x.x[0]);
    real(row[TraceCol::load_factor], x.x[1]);
    displacements();
    if (shape.axial) {
      // increment() has already limited nmore to the layout's reaction cells.
      reals(row, TraceCol::reac1, x.more.data(), x.nmore);
      real(row[TraceCol::axial_force], x.x[2]);
    }
    if (x.given & kLoadStep) real(row[TraceCol::load_step], x.x[3]);
    if (x.given & kArcLength) real(row[TraceCol::arc_length], x.x[4]);
    if (x.n1 > 0) integer(row[TraceCol::passes], x.n1);
    if (x.given & kStiffFactor) real(row[TraceCol::stiff_factor], x.x[5]);
    if (x.given & kNegPivots) integer(row[TraceCol::neg_pivots], x.n2);
    // A record may carry this value although the layout has no such column, so both are asked.
    if (shape.bifurcation && (x.given & kBifurcation)) integer(row[TraceCol::bifurcation], x.n5);
    const std::string_view status(x.status);
    row[TraceCol::status] = {!status.empty(), 0.0, 0, status};
    if (x.given & kSwitched) integer(row[TraceCol::switched], x.n3);
    if (x.given & kSign) integer(row[TraceCol::sign], x.n4);
  }
  sink_->row(row);
}

}  // namespace nlbar
