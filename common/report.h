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
// Example:  IW.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)", {ITE - 1, BETA});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nlbar {

// One entry of a statement's value list: a single integer or real, or a run of them (for
// example first(DT, NV)). Runs are expanded in order.
class ReportArg {
 public:
  ReportArg(int v) : kind_(kInt), i_(v) {}
  ReportArg(double v) : kind_(kReal), d_(v) {}
  ReportArg(std::span<const double> v) : kind_(kReals), reals_(v) {}
  ReportArg(std::span<const int> v) : kind_(kInts), ints_(v) {}

  enum Kind { kInt, kReal, kReals, kInts };
  Kind kind() const { return kind_; }
  int int_value() const { return i_; }
  double real_value() const { return d_; }
  std::span<const double> reals() const { return reals_; }
  std::span<const int> ints() const { return ints_; }

 private:
  Kind kind_;
  int i_ = 0;
  double d_ = 0.0;
  std::span<const double> reals_;
  std::span<const int> ints_;
};

struct ParsedLayout;  // a layout compiled once into its items (report.cpp)

// The report stream failed (a full device, an I/O error): the report would be incomplete.
class ReportWriteError : public std::runtime_error {
 public:
  ReportWriteError() : std::runtime_error("error writing the report") {}
};

class Report {
 public:
  // Writes to `out`, which the caller opened in binary mode (lines end in CR LF as written).
  explicit Report(std::ostream& out);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // One output statement. Throws std::invalid_argument on a malformed layout, or on a value
  // of the wrong type for its field (a programming error, never an input error). Throws
  // ReportWriteError when the stream has failed.
  void write(std::string_view layout, std::initializer_list<ReportArg> values = {});

  // Pushes what the stream holds to its file. Throws ReportWriteError when that fails: a
  // program calls it before it writes other files at the end of a run, so that a run whose
  // report is lost leaves those files as they were.
  void flush();

 private:
  const ParsedLayout& parsed(std::string_view layout);
  const ParsedLayout& parsed_by_text(std::string_view layout);

  std::ostream& out_;
  std::string line_;  // the statement's lines in progress, written whole at its end
  // Layouts are string literals: compiled once per distinct text. A statement usually
  // passes the same literal every time, so its address finds the compiled layout without
  // hashing the text (the text is still compared before the entry is used).
  std::unordered_map<std::string_view, std::unique_ptr<ParsedLayout>> cache_;
  std::unordered_map<const char*, const ParsedLayout*> by_address_;

  // Recently written real fields: a report writes the same values again and again (a matrix
  // after assembly, after the boundary conditions, the unit diagonals of restrained variables),
  // and a field is a pure function of value, width and digits, so a hit copies the text.
  struct FieldCacheEntry {
    std::uint64_t bits = 0;
    std::int16_t w = -1, d = -1;
    std::uint8_t len = 0;
    char text[46];
  };
  void append_real(double value, int w, int d);
  std::unique_ptr<FieldCacheEntry[]> field_cache_;
};

}  // namespace nlbar
