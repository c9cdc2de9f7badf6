// The cells of a trace's rows for the bar programs and for bartruss (trace_layout.h).
#include "common/trace/trace_layout.h"

#include <stdexcept>
#include <utility>

namespace nlbar {

std::string monitor_column(int node, int DIR) {
  if (node < 1 || DIR < 1 || DIR > 3)
    throw std::invalid_argument("a monitored displacement at node " + std::to_string(node) +
                                ", DIR " + std::to_string(DIR));
  // The check above keeps DIR - 1 inside "xyz": node 13 with DIR 3 gives "u13z".
  return "u" + std::to_string(node) + "xyz"[DIR - 1];
}

TraceLayout::TraceLayout() {
  lay_out();
}

TraceLayout::TraceLayout(std::vector<std::string> monitors)
    : truss_(true), monitors_(std::move(monitors)) {
  for (const std::string& m : monitors_) {
    if (m.empty() || m.find_first_of(",\"\r\n") != std::string::npos)
      throw std::invalid_argument("the trace column name \"" + m + "\"");
  }
  for (const TraceColumn& c : kTraceColumns) {
    if (!has(c.col)) continue;
    // The group is one declared column but takes one header cell per name, and none when the list
    // is empty.
    if (c.col != TraceCol::monitors) {
      header_ += c.name;
      header_ += ',';
      continue;
    }
    for (const std::string& m : monitors_) {
      header_ += m;
      header_ += ',';
    }
  }
  // Each cell was added with a comma after it, so the last comma becomes the row's line end.
  header_.back() = '\n';
  // Has to follow the setting of truss_ and monitors_, since the counts are taken from both.
  lay_out();
}

int TraceLayout::index(TraceCol c) const {
  if (!has(c)) return -1;
  // between() includes c itself, so its own width is taken off again, leaving the cells before it:
  // kind gives 1 - 1 = 0, and the monitors' group gives its first cell.
  return between(TraceCol::kind, c) - between(c, c);
}

void TraceLayout::lay_out() {
  cells_ = between(TraceCol::kind, TraceCol::message);
  shape_.dt = truss() ? between(TraceCol::monitors, TraceCol::monitors)
                      : between(TraceCol::dt1, TraceCol::dt5);
  shape_.reac = between(TraceCol::reac1, TraceCol::reac5);
  shape_.axial = has(TraceCol::axial_force);
  shape_.bifurcation = has(TraceCol::bifurcation);
  shape_.pass_cut = between(TraceCol::load_factor, TraceCol::message);
  shape_.pass_tail = between(TraceCol::load_step, TraceCol::message);
  shape_.status = index(TraceCol::status);
  shape_.message = index(TraceCol::message);
}

}  // namespace nlbar
