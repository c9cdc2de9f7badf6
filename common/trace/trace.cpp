// The run trace writer: constant data, the header row and the rows, held in a buffer of whole
// lines that goes to the file when it grows large and at the end of the run, so the memory a
// trace takes does not grow with the run and a failed file never holds half a row.
//
// The records of passes and increments, which end in the rows written here, are made in
// trace_records.cpp.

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
