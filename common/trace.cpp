// The run trace writer: constant data, the header row and the rows, held in a buffer of whole
// lines that goes to the file when it grows large and at the end of the run, so the memory a
// trace takes does not grow with the run and a failed file never holds half a row.
#include "common/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/trace_digits.h"

namespace nlbar {

namespace {

constexpr std::string_view kHeader =
    "kind,inc,pass,conv_factor,oob_norm,ref_norm,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,"
    "reac3,reac4,reac5,axial_force,ls_trials,ls_step,ls_ratios,acc_a,acc_b,arc_root,load_step,"
    "arc_length,passes,stiff_factor,neg_pivots,status,switched,sign,message\n";

// Rows are handed to the file in pieces of about this size: large enough that a long run
// makes few writes, small enough that the trace's memory stays the same whatever its length.
constexpr std::size_t kFlushSize = 1 << 16;
// Room for the longest row beyond a full piece (every cell is bounded: a pass row with all
// its line-search ratios is under 1 KiB).
constexpr std::size_t kRowRoom = 4096;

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

Trace::Trace(std::ostream* out, std::string_view program, std::string_view input) : out_(out) {
  if (!out_) return;
  rows_.reset(new char[kFlushSize + kRowRoom]);
  buf_ += "# nlbar trace = 1\n# program = ";
  buf_ += program;
  buf_ += "\n# input = ";
  buf_ += input;
  buf_ += '\n';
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
  for (double v : values) {
    buf_ += ' ';
    append_shortest(buf_, v);
  }
  buf_ += '\n';
}

void Trace::constant(std::string_view name, std::span<const int> values) {
  if (!out_ || rows_begun_) return;
  buf_ += "# ";
  buf_ += name;
  buf_ += " =";
  for (int v : values) {
    buf_ += ' ';
    append_int(buf_, v);
  }
  buf_ += '\n';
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
  buf_ += kHeader;
}

// A row is built in place after the whole rows held, and counted as held when it is complete.
void Trace::cell_real(double v) {
  *p_++ = ',';
  if (std::isfinite(v)) {
    // The rows of one increment repeat many values (the state of the converged pass is the
    // increment's, reactions mirror the load): recent texts are kept by the value's bits.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Recent& e = recent_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits)];
    if (e.len == 0 || e.bits != bits) {
      e.bits = bits;
      e.len = static_cast<std::uint8_t>(put_shortest(e.text, v) - e.text);
    }
    p_ = std::copy_n(e.text, e.len, p_);
  } else {
    const std::string_view t = std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
    p_ = std::copy(t.begin(), t.end(), p_);
  }
}

void Trace::cell_int(long long v) {
  *p_++ = ',';
  p_ = std::to_chars(p_, p_ + 24, v).ptr;
}

// `cells` cells from the values, empty ones after the last value.
void Trace::cell_reals(std::span<const double> v, std::size_t cells) {
  for (std::size_t i = 0; i < cells; ++i) {
    if (i < v.size()) {
      cell_real(v[i]);
    } else {
      *p_++ = ',';
    }
  }
}

void Trace::cell_empty(int n) {
  for (int i = 0; i < n; ++i) *p_++ = ',';
}

void Trace::cell_text(std::string_view s) {
  *p_++ = ',';
  p_ = std::copy(s.begin(), s.end(), p_);
}

void Trace::end_row() {
  *p_++ = '\n';
  rows_len_ = static_cast<std::size_t>(p_ - rows_.get());
  if (rows_len_ >= kFlushSize) flush();
}

void Trace::start_increment(int inc, double load_factor) {
  inc_ = inc;
  load_factor_ = load_factor;
  passes_ = 0;
}

void Trace::pass(const PassRow& r) {
  if (!out_) return;
  begin_rows();
  ++passes_;
  last_conv_ = r.conv_factor;
  p_ = std::copy_n("pass", 4, rows_.get() + rows_len_);
  cell_int(inc_);
  cell_int(r.pass);
  cell_real(r.conv_factor);
  cell_real(r.oob_norm);
  cell_real(r.ref_norm);
  cell_real(r.load_factor ? *r.load_factor : load_factor_);
  cell_reals(r.dt, 5);
  cell_empty(5);  // reactions
  cell_real(r.axial_force);
  if (r.ls_trials) {
    cell_int(*r.ls_trials);
  } else {
    cell_empty(1);
  }
  if (r.ls_step) {
    cell_real(*r.ls_step);
  } else {
    cell_empty(1);
  }
  // The ratios share one cell: the first one's comma opens it, the others are joined by ';'.
  if (r.ls_ratios.empty()) cell_empty(1);
  for (std::size_t i = 0; i < r.ls_ratios.size() && i < 10; ++i) {
    char* const start = p_;
    cell_real(r.ls_ratios[i]);
    if (i > 0) *start = ';';
  }
  for (const auto& v : {r.acc_a, r.acc_b, r.arc_root}) {
    if (v) {
      cell_real(*v);
    } else {
      cell_empty(1);
    }
  }
  cell_empty(9);  // load_step .. message
  end_row();
}

void Trace::increment(const IncrementRow& r) {
  if (!out_) return;
  begin_rows();
  p_ = std::copy_n("increment", 9, rows_.get() + rows_len_);
  cell_int(inc_);
  cell_empty(1);  // pass
  if (passes_ > 0) {
    cell_real(last_conv_);
  } else {
    cell_empty(1);
  }
  cell_empty(2);  // norms
  cell_real(r.load_factor);
  cell_reals(r.dt, 5);
  cell_reals(r.reac, 5);
  cell_real(r.axial_force);
  cell_empty(6);  // line search, acceleration, arc-length root
  for (const auto& v : {r.load_step, r.arc_length}) {
    if (v) {
      cell_real(*v);
    } else {
      cell_empty(1);
    }
  }
  if (passes_ > 0) {
    cell_int(passes_);
  } else {
    cell_empty(1);
  }
  if (r.stiff_factor) {
    cell_real(*r.stiff_factor);
  } else {
    cell_empty(1);
  }
  if (r.neg_pivots) {
    cell_int(*r.neg_pivots);
  } else {
    cell_empty(1);
  }
  if (r.status) {
    cell_text(r.status);
  } else {
    cell_empty(1);
  }
  for (const auto& v : {r.switched, r.sign}) {
    if (v) {
      cell_int(*v);
    } else {
      cell_empty(1);
    }
  }
  cell_empty(1);  // message
  end_row();
  passes_ = 0;
}

void Trace::stop(std::string_view message) {
  if (!out_) return;
  begin_rows();
  // The last row: the rows held go before it, in one buffer.
  buf_.append(rows_.get(), rows_len_);
  rows_len_ = 0;
  buf_ += "stop";
  buf_.append(32, ',');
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
  if (buf_.size() >= kFlushSize) flush();
}

void Trace::flush() {
  if (!out_) return;
  begin_rows();
  if (!buf_.empty()) out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
  if (rows_len_ > 0) out_->write(rows_.get(), static_cast<std::streamsize>(rows_len_));
  rows_len_ = 0;
  out_->flush();
  if (!*out_) throw TraceWriteError();
}

}  // namespace nlbar
