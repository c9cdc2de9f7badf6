// The run trace writer: constant data, the header row and the rows, held in a buffer of whole
// lines that goes to the file when it grows large and at the end of the run, so the memory a
// trace takes does not grow with the run and a failed file never holds half a row.

#include "common/trace/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "common/trace/trace_digits.h"
#include "common/trace/trace_thread.h"

namespace nlbar {

namespace {

// The empty cells of an increment row between its axial force and its load step: the same in
// both layouts.
constexpr int kIncrementGap = cells_between(TraceCol::ls_trials, TraceCol::arc_root);
static_assert(kIncrementGap == cells_between(TraceCol::ls_trials, TraceCol::arc_root, kBartruss));

void append_int(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

void append_shortest(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  char buf[kShortestMax];
  out.append(buf, put_shortest(buf, v));
}

void Trace::constant(std::string_view name, double value) {
  constant(name, std::span<const double>(&value, 1));
}

void Trace::constant(std::string_view name, int value) {
  constant(name, std::span<const int>(&value, 1));
}

void Trace::constant(std::string_view name, std::span<const double> values) {
  if (!out_ || rows_begun_) return;
  buf_ += "# ";
  buf_ += name;
  buf_ += " =";
  const std::size_t from = buf_.size() + 1;
  for (double v : values) {
    buf_ += ' ';
    append_shortest(buf_, v);
  }
  buf_ += '\n';
  if (!values.empty()) constant_to_sink(name, from);
}

void Trace::constant(std::string_view name, std::span<const int> values) {
  if (!out_ || rows_begun_) return;
  buf_ += "# ";
  buf_ += name;
  buf_ += " =";
  const std::size_t from = buf_.size() + 1;
  for (int v : values) {
    buf_ += ' ';
    append_int(buf_, v);
  }
  buf_ += '\n';
  if (!values.empty()) constant_to_sink(name, from);
}

void Trace::structure(const BARDAT& b, const BARSTA& s, int NV, const Vec& QFI, const IVec& IBC,
                      bool large) {
  if (!out_) return;
  constant("NV", NV);
  if (large) {
    constant("ITYPE", s.ITYPE);
    constant("X", std::span<const double>(b.X));
  } else {
    // The shallow bar keeps its length in ALEN and EA in E.
    constant("AL", b.ALEN);
  }
  constant("Z", std::span<const double>(b.Z));
  if (large) {
    constant("E", b.E);
    constant("ARA", b.ARA);
    constant("POISS", s.POISS);
  } else {
    constant("EA", b.E);
  }
  constant("ANIT", b.ANIT);
  constant("QFI", first(QFI, NV));
  constant("IBC", first(IBC, NV));
  constant("NSPR", b.NSPR);
  if (b.NSPR > 0) {
    const auto n = static_cast<std::size_t>(b.NSPR > 4 ? 4 : b.NSPR);
    constant("IVSPR", std::span<const int>(b.IVSPR.data(), n));
    constant("SPRK", std::span<const double>(b.SPRK.data(), n));
  }
  if (NV == 5) constant("K15", b.K15);
}

void Trace::begin_rows() {
  if (rows_begun_) return;
  rows_begun_ = true;
  buf_ += layout_.header();
}

// A row is built in place after the whole rows held, and counted as held when it is complete.
void Trace::cell_real(double v) {
  *p_++ = ',';
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if (bits >> 63) *p_++ = '-';
  bits &= ~(std::uint64_t{1} << 63);
  if (bits < 0x7FF0000000000000u) {
    // The rows of one increment repeat many values (the state of the converged pass is the
    // increment's, reactions mirror the load): recent texts are kept by the magnitude's bits,
    // and copied whole (the row has room beyond its end).
    Recent& e = recent_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits)];
    if (e.len == 0 || e.bits != bits) {
      double m;
      std::memcpy(&m, &bits, sizeof m);
      e.bits = bits;
      e.len = static_cast<std::uint8_t>(put_shortest(e.text, m) - e.text);
    }
    std::memcpy(p_, e.text, sizeof e.text);
    p_ += e.len;
  } else if (bits == 0x7FF0000000000000u) {
    p_ = std::copy_n("inf", 3, p_);
  } else {
    if (p_[-1] == '-') --p_;  // nan has no sign in the trace
    p_ = std::copy_n("nan", 3, p_);
  }
}

void Trace::cell_int(long long v) {
  *p_++ = ',';
  p_ = std::to_chars(p_, p_ + 24, v).ptr;
}

// `cells` cells from the values, empty ones after the last value.
void Trace::cell_real_if(bool given, double v) {
  if (given) {
    cell_real(v);
  } else {
    cell_empty(1);
  }
}

void Trace::cell_int_if(bool given, long long v) {
  if (given) {
    cell_int(v);
  } else {
    cell_empty(1);
  }
}

void Trace::cell_reals(std::span<const double> v, std::size_t cells) {
  for (std::size_t i = 0; i < cells; ++i) {
    if (i < v.size()) {
      cell_real(v[i]);
    } else {
      *p_++ = ',';
    }
  }
}

// Fixed copies of 16 commas, the row has room: the bar's runs take one (the longest is that
// of a pass cut short), a truss's may take more.
void Trace::cell_empty(int n) {
  static constexpr char kCommas[] = ",,,,,,,,,,,,,,,,";
  for (; n > 16; n -= 16) {
    std::memcpy(p_, kCommas, 16);
    p_ += 16;
  }
  std::memcpy(p_, kCommas, 16);
  p_ += n;
}

void Trace::cell_text(std::string_view s) {
  *p_++ = ',';
  p_ = std::copy(s.begin(), s.end(), p_);
}

void Trace::end_row() {
  *p_++ = '\n';
  rows_len_ = static_cast<std::size_t>(p_ - rows_.get());
  if (rows_len_ >= kTraceFlushSize) write_failed_ = !write_out() || write_failed_;
}

void Trace::start_increment(int inc, double load_factor) {
  inc_ = inc;
  load_factor_ = load_factor;
  passes_ = 0;
}

namespace {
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

void Trace::stop(std::string_view message) {
  if (!out_) return;
  last_row("stop", "", message);
}

void Trace::end(int exit_code, std::string_view message) {
  if (!out_ || ended_) return;
  ended_ = true;
  char code[16];
  const auto r = std::to_chars(code, code + sizeof code, exit_code);
  last_row("end", std::string_view(code, static_cast<std::size_t>(r.ptr - code)), message);
  if (sink_) sink_->end(exit_code, message);
}

// A stop or end row, with `status` in its status cell (none when empty) and the message in the
// last one. The row of a pass cut short and the rows held go before it, in one buffer.
void Trace::last_row(std::string_view kind, std::string_view status, std::string_view message) {
  cut_pass();
  begin_rows();
  drain();
  buf_.append(rows_.get(), rows_len_);
  rows_len_ = 0;
  const TraceLayout::Shape& shape = layout_.shape();
  buf_ += kind;
  if (status.empty()) {
    buf_.append(static_cast<std::size_t>(shape.message), ',');
  } else {
    buf_.append(static_cast<std::size_t>(shape.status), ',');
    buf_ += status;
    buf_.append(static_cast<std::size_t>(shape.message - shape.status), ',');
  }
  // A message holding a comma or a quote is quoted, its quotes doubled.
  if (message.find_first_of(",\"") == std::string_view::npos) {
    buf_ += message;
  } else {
    buf_ += '"';
    for (char c : message) {
      if (c == '"') buf_ += '"';
      buf_ += c;
    }
    buf_ += '"';
  }
  buf_ += '\n';
  if (buf_.size() >= kTraceFlushSize) flush();
}

bool Trace::write_out() {
  // The constant data and the first rows go out in one write (a short run's whole trace), so
  // that an earlier trace of the same length is written over at once rather than emptied.
  if (!buf_.empty() && rows_len_ > 0 && rows_len_ <= kTraceFlushSize) {
    buf_.append(rows_.get(), rows_len_);
    rows_len_ = 0;
  }
  if (!buf_.empty()) out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
  if (rows_len_ > 0) out_->write(rows_.get(), static_cast<std::streamsize>(rows_len_));
  rows_len_ = 0;
  out_->flush();
  return static_cast<bool>(*out_);
}

void Trace::flush() {
  if (!out_) return;
  begin_rows();
  drain();
  if (!write_out()) throw TraceWriteError();
}

}  // namespace nlbar
