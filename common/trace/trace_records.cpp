// The trace's records of passes and increments (trace.h): each row the solution routines
// report is copied into a record of values of its own (the caller's spans are not kept), which
// either goes to the trace's thread or is put as the cells of its row here. The cells
// themselves, the header and the end of the trace are written in trace.cpp.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/trace/trace.h"
#include "common/trace/trace_thread.h"

namespace nlbar {

namespace {

// The empty cells of an increment row between its axial force and its load step: the same in
// both layouts.
constexpr int kIncrementGap = cells_between(TraceCol::ls_trials, TraceCol::arc_root);
static_assert(kIncrementGap == cells_between(TraceCol::ls_trials, TraceCol::arc_root, kBartruss));

// The values a row's span points to, copied into the record's own array (as many as it
// holds, and no more than `most`): the record then no longer depends on the caller's
// storage. Returns how many.
template <std::size_t N>
std::uint8_t kept(std::span<const double> from, std::array<double, N>& into, std::size_t most = N) {
  const std::size_t n = std::min({from.size(), N, most});
  std::copy_n(from.begin(), n, into.begin());
  return static_cast<std::uint8_t>(n);
}

// The value of an optional cell, its bit set in `bits` when it has one.
template <class T>
T given(std::uint8_t& bits, std::uint8_t bit, const std::optional<T>& v) {
  if (!v) return T{};
  bits |= bit;
  return *v;
}

}  // namespace

void Trace::start_increment(int inc, double load_factor) {
  inc_ = inc;
  load_factor_ = load_factor;
  passes_ = 0;
}

void Trace::tested(int pass, double conv_factor, double oob_norm, double ref_norm) {
  if (!out_) return;
  pass_open_ = true;
  open_pass_ = pass;
  open_test_ = {conv_factor, oob_norm, ref_norm};
}

void Trace::pass(const PassRow& r) {
  if (!out_) return;
  pass_open_ = false;
  Rec& x = next_rec();
  x.is_pass = true;
  x.inc = inc_;
  x.n1 = r.pass;
  std::uint8_t g = 0;
  x.n2 = given(g, kLsTrials, r.ls_trials);
  x.x[0] = r.conv_factor;
  x.x[1] = r.oob_norm;
  x.x[2] = r.ref_norm;
  x.x[3] = r.load_factor ? *r.load_factor : load_factor_;
  x.x[4] = r.axial_force;
  x.x[5] = given(g, kLsStep, r.ls_step);
  x.x[6] = given(g, kAccA, r.acc_a);
  x.x[7] = given(g, kAccB, r.acc_b);
  x.x[8] = given(g, kArcRoot, r.arc_root);
  x.given = g;
  x.ndt = keep_dt(r.dt, x);
  x.nmore = kept(r.ls_ratios, x.more);
  ++passes_;
  last_conv_ = r.conv_factor;
  commit();
}

void Trace::put_pass(const Rec& x, std::span<const double> dt) {
  const TraceLayout::Shape& shape = layout_.shape();
  p_ = std::copy_n("pass", 4, rows_.get() + rows_len_);
  cell_int(x.inc);
  cell_int(x.n1);
  cell_real(x.x[0]);
  cell_real(x.x[1]);
  cell_real(x.x[2]);
  if (x.given & kCut) {
    cell_empty(shape.pass_cut);
    end_row();
    return;
  }
  cell_real(x.x[3]);
  cell_reals(dt, static_cast<std::size_t>(shape.dt));
  if (shape.axial) {
    cell_empty(shape.reac);
    cell_real(x.x[4]);
  }
  cell_int_if(x.given & kLsTrials, x.n2);
  cell_real_if(x.given & kLsStep, x.x[5]);
  // The ratios share one cell: the first one's comma opens it, the others are joined by ';'.
  if (x.nmore == 0) cell_empty(1);
  for (std::size_t i = 0; i < x.nmore; ++i) {
    char* const start = p_;
    cell_real(x.more[i]);
    if (i > 0) *start = ';';
  }
  cell_real_if(x.given & kAccA, x.x[6]);
  cell_real_if(x.given & kAccB, x.x[7]);
  cell_real_if(x.given & kArcRoot, x.x[8]);
  cell_empty(shape.pass_tail);
  end_row();
}

// The row of a pass that was tested and then cut short.
void Trace::cut_pass() {
  if (!pass_open_) return;
  pass_open_ = false;
  Rec& x = next_rec();
  x.is_pass = true;
  x.inc = inc_;
  x.n1 = open_pass_;
  x.x[0] = open_test_[0];
  x.x[1] = open_test_[1];
  x.x[2] = open_test_[2];
  x.given = kCut;
  x.ndt = 0;
  x.nmore = 0;
  ++passes_;
  commit();
}

void Trace::increment(const IncrementRow& r) {
  if (!out_) return;
  pass_open_ = false;
  Rec& x = next_rec();
  x.is_pass = false;
  x.inc = inc_;
  x.n1 = passes_;
  std::uint8_t g = 0;
  x.n2 = given(g, kNegPivots, r.neg_pivots);
  x.n3 = given(g, kSwitched, r.switched);
  x.n4 = given(g, kSign, r.sign);
  x.n5 = given(g, kBifurcation, r.bifurcation);
  x.x[0] = last_conv_;
  x.x[1] = r.load_factor;
  x.x[2] = r.axial_force;
  x.x[3] = given(g, kLoadStep, r.load_step);
  x.x[4] = given(g, kArcLength, r.arc_length);
  x.x[5] = given(g, kStiffFactor, r.stiff_factor);
  x.given = g;
  x.ndt = keep_dt(r.dt, x);
  x.nmore = kept(r.reac, x.more, static_cast<std::size_t>(layout_.shape().reac));
  const std::string_view st = r.status ? r.status : "";
  const std::size_t ns = std::min(st.size(), sizeof x.status - 1);
  std::copy_n(st.begin(), ns, x.status);
  x.status[ns] = '\0';
  passes_ = 0;
  commit();
}

void Trace::put_increment(const Rec& x, std::span<const double> dt) {
  const TraceLayout::Shape& shape = layout_.shape();
  p_ = std::copy_n("increment", 9, rows_.get() + rows_len_);
  cell_int(x.inc);
  cell_empty(1);                   // pass
  cell_real_if(x.n1 > 0, x.x[0]);  // the last pass's convergence factor
  cell_empty(cells_between(TraceCol::oob_norm, TraceCol::ref_norm));
  cell_real(x.x[1]);
  cell_reals(dt, static_cast<std::size_t>(shape.dt));
  if (shape.axial) {
    cell_reals({x.more.data(), x.nmore}, static_cast<std::size_t>(shape.reac));
    cell_real(x.x[2]);
  }
  cell_empty(kIncrementGap);
  cell_real_if(x.given & kLoadStep, x.x[3]);
  cell_real_if(x.given & kArcLength, x.x[4]);
  cell_int_if(x.n1 > 0, x.n1);
  cell_real_if(x.given & kStiffFactor, x.x[5]);
  cell_int_if(x.given & kNegPivots, x.n2);
  if (shape.bifurcation) cell_int_if(x.given & kBifurcation, x.n5);
  cell_text(x.status);  // empty when the increment was not iterated
  cell_int_if(x.given & kSwitched, x.n3);
  cell_int_if(x.given & kSign, x.n4);
  cell_empty(1);  // message
  end_row();
}

}  // namespace nlbar
