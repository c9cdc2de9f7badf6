// The report writer. Every line of a report is written by one statement whose layout is given
// in the layout notation of the report format:
//   "text"   text written as it stands, trailing blanks included
//   nX       n blanks
//   /        ends the current line (a leading / gives an empty line)
//   Iw       integer right-justified in w columns (w asterisks when it does not fit)
//   Gw.d     real in w columns with d significant digits (see gfield.h)
//   kIw kGw.d  up to k values, one field each
//   ( ... )  a parenthesised group, optionally with a repeat count: k( ... )
// A statement uses its layout from the left, one value per value field, and stops at the first
// value field with no value left (or at the end of the layout); the line in progress is then
// ended, even if empty. When values remain at the end of the layout the line is ended and the
// layout is used again from its beginning, or from its last top-level parenthesised group
// when it has one. Every line ends with CR LF.
//
// Example:  IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, ITE - 1, BETA);
//
// A statement's fields are appended straight into the report's output buffer, which goes to
// the file in large blocks (kReportBlock for a program's report).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/report/gfield.h"
#include "common/report/layout.h"
#include "common/report/static_layout.h"

namespace nlbar {

// One entry of a statement's value list: a single integer or real, or a run of them (for
// example first(DT, NV)). Runs are expanded in order.
class ReportArg {
 public:
  ReportArg(int v) : kind_(kInt), i_(v) {}
  ReportArg(double v) : kind_(kReal), d_(v) {}
  ReportArg(std::span<const double> v) : kind_(kReals), n_(v.size()), reals_(v.data()) {}
  ReportArg(std::span<const int> v) : kind_(kInts), n_(v.size()), ints_(v.data()) {}

  enum Kind { kInt, kReal, kReals, kInts };
  Kind kind() const { return kind_; }
  int int_value() const { return i_; }
  double real_value() const { return d_; }
  const int& int_ref() const { return i_; }
  const double& real_ref() const { return d_; }
  std::span<const double> reals() const { return {reals_, n_}; }
  std::span<const int> ints() const { return {ints_, n_}; }

 private:
  // A statement builds one of these per value at its call site: only what the kind needs is
  // stored.
  Kind kind_;
  std::size_t n_ = 0;  // the length of a run
  union {
    int i_;
    double d_;
    const double* reals_;
    const int* ints_;
  };
};

class BlockWriter;

// The report stream failed (a full device, an I/O error): the report would be incomplete.
class ReportWriteError : public std::runtime_error {
 public:
  ReportWriteError() : std::runtime_error("error writing the report") {}
};

// The block a program's report goes to its file in: large writes keep the kernel's share of a
// long run small, and the buffer is the same size whatever the run's length.
inline constexpr std::size_t kReportBlock = std::size_t{1} << 20;

class Report {
 public:
  // Writes to `out`, which the caller opened in binary mode (lines end in CR LF as written).
  // With `block` = 0 each statement goes to `out` as one write at its end, so the stream holds
  // every statement written so far. Otherwise the statements collect in a buffer that goes to
  // `out` in writes of whole blocks of `block` bytes, and the rest at flush() or when the
  // report is destroyed; a failed write is found by the statement that makes it, by flush(),
  // or, after the report is destroyed, in the state of `out`.
  // With `background`, once a first block is full the blocks are written by a thread of the
  // report's own (common/output/block_writer.h) while the statements go on into a second buffer:
  // `out` is then not to be used by anyone else until flush() or the report's end, and a
  // failed write is found when the next block is handed over (one block later), by flush(),
  // or in the state of `out` after the report is destroyed.
  explicit Report(std::ostream& out, std::size_t block = 0, bool background = false);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // One output statement with a literal layout (R"(...)"_layout, common/report/static_layout.h): a
  // malformed layout, or a value of the wrong kind for its field, does not compile. Throws
  // ReportWriteError when the stream has failed.
  template <LayoutText S, class... V>
  void write(LiteralLayout<S> /*layout*/, const V&... values) {
    static_assert(LiteralLayout<S>::template takes<V...>());
    if constexpr (sizeof...(V) == 0) {
      write_items(LiteralLayout<S>::view, {});
    } else {
      const ReportArg args[] = {ReportArg(values)...};
      write_items(LiteralLayout<S>::view, args);
    }
  }
  // The same for a layout made while the program runs (tests), compiled at each statement.
  // Throws std::invalid_argument on a malformed layout, or on a value of the wrong type for its
  // field; nothing of that statement is written. A bare string literal is taken by neither
  // overload, so no literal layout escapes the compile-time check.
  template <class S>
  requires std::convertible_to<S, std::string_view> &&
      (!std::is_array_v<std::remove_reference_t<S>>)void write(
          S&& layout, std::initializer_list<ReportArg> values = {}) {
    const ParsedLayout parsed{std::string_view(layout)};
    write_items(parsed.view(), {values.begin(), values.size()});
  }

  // Pushes what the report holds to its file. Throws ReportWriteError when that fails: a
  // program calls it before it writes other files at the end of a run, so that a run whose
  // report is lost leaves those files as they were.
  void flush();

 private:
  void write_items(const LayoutView& layout, std::span<const ReportArg> values);
  void reserve(std::size_t more);
  void put(const char* data, std::size_t n);  // writes to `out_`, throws when it fails
  void send_blocks(std::size_t n);            // the whole blocks of the first n bytes of the buffer
  bool start_writer();
  [[noreturn]] void lost();  // a write failed: the report takes no more
  struct FieldCacheEntry;
  void put_real(char* at, double value, int w, int d);
  [[gnu::noinline]] void put_real_new(FieldCacheEntry& e, char* at, double value, int w, int d);
  void put_cached(char* at, const FieldCacheEntry& e, int w);

  std::ostream& out_;
  const std::size_t block_;
  // The bytes not yet written: [buf_, buf_ + len_) in a buffer of cap_ bytes. Each item of a
  // statement is appended in place; room for a whole pass of the layout is made before it.
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0, cap_ = 0;
  bool failed_ = false;
  // With a block writer: the buffer it may be writing from, and the writer once started.
  bool background_;
  std::unique_ptr<char[]> spare_;
  std::size_t spare_cap_ = 0;
  std::unique_ptr<BlockWriter> writer_;

  // Recently written real fields: a report writes the same values again and again (a matrix
  // after assembly, after the boundary conditions, the unit diagonals of restrained variables),
  // and a field is a pure function of value, width and digits, so a hit copies the text.
  static constexpr int kFieldCacheText = 32;  // widest field kept; copied whole on a hit
  struct FieldCacheEntry {
    std::uint64_t bits = 0;
    std::uint16_t d = 0;
    std::uint8_t len = 0;  // of the text, before it is right-justified; 0: empty
    char text[kFieldCacheText];
  };
  std::unique_ptr<FieldCacheEntry[]> field_cache_;
};

}  // namespace nlbar
