// The rows of a run trace as columns: one table of the pass rows and one of the increment
// rows, each column a contiguous array the module hands to Python without a copy. Their
// columns are the trace's declared ones (common/trace/trace_columns.h), those of its layout:
// a truss trace's monitored displacements are a column each, named as in its header.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace/trace.h"

namespace nlbar::inmem {

struct Column {
  std::string name;
  // A column of integers is held as such while every row has its cell; a column with an empty
  // cell is held as reals, the empty cells not-a-number.
  bool integer = false;
  std::vector<long long> ints;
  std::vector<double> reals;
  // Text columns (status, the line-search ratios): the cells as written.
  bool text = false;
  std::vector<std::string> texts;
};

struct Table {
  std::vector<Column> columns;
  std::size_t rows = 0;
};

struct Tables {
  Table passes;
  Table increments;
  // The "# name = value" lines at the head of the trace, in order.
  std::vector<std::pair<std::string, std::string>> constants;
  // The end row: the run's exit code and the message that ended it. A trace without one was
  // cut short, and `early` says so.
  bool ended = false;
  long long exit_code = 0;
  std::string message;
  std::string early;
};

// The note of a trace that was cut short.
inline constexpr const char* kTraceEndsEarly = "the trace ends early (the run was interrupted?)";

// Splits a trace into its tables. A last line without its line end (a row cut short by a
// kill) is left out. Throws std::runtime_error when a row does not have the cells of the
// header.
Tables parse_trace(std::string_view trace);

// The tables of a run made from its trace's records as they come (see Trace's sink): the same
// tables parse_trace makes of the trace's text.
class TableSink : public TraceSink {
 public:
  TableSink();
  ~TableSink() override;
  void constant(std::string_view name, std::string_view value) override;
  void monitors(std::span<const std::string> names) override;
  void row(const TraceValues& row) override;
  void end(int exit_code, std::string_view message) override;
  // The end row came.
  bool ended() const { return t_.ended; }
  // The tables (once).
  Tables take();

 private:
  struct Builders;
  std::unique_ptr<Builders> b_;
  Tables t_;
};

}  // namespace nlbar::inmem
