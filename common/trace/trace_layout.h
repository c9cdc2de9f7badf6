// The cells of one program's trace rows, made from the declared columns (trace_columns.h): the
// bar programs' fixed header, or bartruss's, whose monitored displacements are a group of
// columns as many as the truss has monitors, named after them (u13z, u2x), where the bar's
// dt1..dt5 stand.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace/trace_columns.h"

namespace nlbar {

// The name of the column of a monitored displacement: "u", the node, the direction (DIR 1, 2, 3:
// x, y, z), as in u13z. Throws std::invalid_argument for a node below 1 or another DIR.
std::string monitor_column(int node, int DIR);

class TraceLayout {
 public:
  // The bar programs' layout: their header is kTraceHeader.
  TraceLayout();
  // bartruss's layout, one column per name in the monitors' order; none before the monitors
  // are known (a run that ends while it reads its input). Throws std::invalid_argument when a
  // name is empty or holds a comma, a quote or a line end (it would break the rows' cells).
  explicit TraceLayout(std::vector<std::string> monitors);

  bool truss() const { return truss_; }
  // The program bits whose declared columns the rows have.
  std::uint8_t programs() const { return truss() ? std::uint8_t{kBartruss} : kBarPrograms; }
  const std::vector<std::string>& monitors() const { return monitors_; }
  // The header row, ended by a line end.
  std::string_view header() const { return truss_ ? std::string_view(header_) : kTraceHeader; }
  // The cells of a row.
  int cells() const { return cells_; }
  // Whether the rows have the column; the index of its cell (for the monitors' group, that of
  // the first monitor), -1 when they have none.
  bool has(TraceCol c) const { return in_layout(column(c), programs()); }
  int index(TraceCol c) const;
  // The cells from `from` up to and including `to`.
  int between(TraceCol from, TraceCol to) const {
    return cells_between(from, to, programs(), static_cast<int>(monitors_.size()));
  }

  // The cells the writer makes of a row, worked out once for the layout.
  struct Shape {
    int dt = 0;          // the displacements' cells: dt1..dt5, or the monitors
    int reac = 0;        // the reactions' cells (0: none)
    bool axial = false;  // an axial-force cell
    bool bifurcation = false;
    int pass_cut = 0;   // the empty cells of a pass cut short after its test
    int pass_tail = 0;  // the empty cells after a pass's arc-length root
    int status = 0;     // the index of the status cell
    int message = 0;    // the index of the message cell (the last)
  };
  const Shape& shape() const { return shape_; }

 private:
  void lay_out();

  bool truss_ = false;
  std::vector<std::string> monitors_;
  std::string header_;  // bartruss's (the bar programs' is kTraceHeader)
  int cells_ = 0;
  Shape shape_;
};

}  // namespace nlbar
