// The truss quantities a call asks for (--x, --y) as a bartruss fields file gives them: per state
// its increment, load factor and the value of each quantity asked for, and nothing else, so that
// a run of any size costs memory by its states times the quantities asked for. They join the
// run the fields file is given beside (its trace or report), or make a run of their own.
#pragma once

#include <string>
#include <vector>

#include "tools/barpath/extract.h"
#include "tools/barpath/fields_rows.h"
#include "tools/barpath/quantity.h"

namespace barpath {

// A quantity asked for, and the option that asked ("--x").
struct Asked {
  std::string option;
  Quantity q;
};

struct FieldsPick {
  std::string file;
  FieldsHead head;
  std::vector<std::string> names;  // field_name of each quantity asked for, once each
  struct State {
    int inc = 0;
    double load = 0.0;
    std::vector<std::optional<double>> values;  // in the order of `names`
  };
  std::vector<State> states;  // in the file's order
  bool taken = false;         // joined to a run given beside it
  // The state of increment `inc`; null when the file holds none.
  const State* at(int inc) const;
};

// Reads `file` for the truss quantities among `asked`. Throws UsageError (the option, the
// quantity and why) for a node or bar beyond the structure, a y direction of a plane truss or a
// reaction where nothing holds the node, and ReportError for a file that is not a fields file.
FieldsPick pick_fields(const std::string& file, const std::vector<Asked>& asked);

// The run a fields file given alone makes: its states as increments with their load factors and
// the quantities picked; no passes, no monitored displacements.
Path fields_path(const FieldsPick& pick);

// Joins a pick to the runs of its input as they are read: a truss run takes the pick of its
// input (a trace names it), a report of a truss the one pick of a call that has one. Each row
// then carries the values of the pick's quantities that the run does not monitor itself.
class FieldsJoin {
 public:
  explicit FieldsJoin(std::vector<FieldsPick>& picks) : picks_(picks) {}
  // Called for every row of `p` as read, before the row goes on.
  void join(Path& p, Row& r);

 private:
  void begin(Path& p);
  std::vector<FieldsPick>& picks_;
  std::string run_;             // the run last begun
  FieldsPick* pick_ = nullptr;  // its pick, if any
  std::vector<size_t> from_;    // per entry of its Path::fields, the pick's value index
};

}  // namespace barpath
