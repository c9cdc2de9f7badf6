// What barpath knows of one run, read from its report or its trace: which program made it,
// the structure data it needs to scale and choose axes, and per increment the load factor, the
// final totals, the passes and the controls of the increment.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/barpath/lines.h"

namespace barpath {

enum class Program { barinc, barnew, baritr, bararc, bartruss };
// The program's command name ("bararc"), from the program registry.
const char* program_name(Program p);
// The program of a command name; none for a name that is not a program's.
std::optional<Program> program_named(std::string_view name);

// One pass of the iterations of an increment (pass 0: the test after the predictor).
struct Pass {
  int pass = 0;
  double conv_factor = 0.0;
};

// One increment of a run (barnew: its one load level). A value the run does not give stays
// empty.
struct Row {
  int inc = 0;
  double load_factor = 0.0;
  std::array<std::optional<double>, 5> dt;    // final total displacements, entries 1..NV
  std::array<std::optional<double>, 5> reac;  // final reactions
  std::optional<double> axial_force;
  std::optional<int> corrections;      // last pass number = corrections made
  std::optional<double> conv_factor;   // convergence factor of the last pass
  std::optional<double> stiff_factor;  // bararc: current stiffness parameter
  std::optional<int> neg_pivots;       // bararc, baritr: negative pivots of the tangent
  bool failed = false;                 // no convergence (or only in the last pass), set back
  bool last_pass = false;              // of those, converged only in the last allowed pass
  std::vector<Pass> passes;            // the convergence factor of every pass
  std::optional<double> load_step;     // bararc: the increment's load-factor step
  std::optional<double> arc_length;    // bararc: the increment's arc length
  bool switched = false;               // bararc: load control switched to arc-length here
  bool sign_reversed = false;          // bararc: the sign rule made the load step negative
  // bartruss: the monitored displacements, in the order of Path::monitors (a truss has no dt,
  // reac or axial force of one bar), and whether the negative pivots changed by more than one
  // over the increment (a probable bifurcation point passed).
  std::vector<std::optional<double>> mon;
  bool bifurcation = false;
  // bartruss: the quantities read from the run's fields file, in the order of Path::fields
  // (empty at an increment the file does not hold: one that failed).
  std::vector<std::optional<double>> fields;
};

struct Path {
  std::string name;  // the file name as given
  Program program = Program::barinc;
  int nv = 4;
  std::array<std::optional<double>, 5> qfi;  // the fixed load (or displacement) vector
  std::array<int, 5> ibc{};                  // boundary conditions: 0 free, 1 zero, -1 given
  std::optional<double> betok;               // convergence tolerance, when the run has one
  bool from_trace = false;
  // The structure as the run echoes it, for drawing the bar: the node co-ordinates (a shallow
  // bar has its length AL only: node 1 at x = 0, node 2 at x = AL), the springs to ground as
  // (IVSPR, SPRK) and the spring K15 of NV = 5.
  std::string input;  // the input file as a trace names it; a report does not
  std::array<double, 2> x{0.0, 0.0}, z{0.0, 0.0};
  std::vector<std::pair<int, double>> springs;
  std::optional<double> k15;
  // What gives the state the run started from: ANIT as echoed, and for a restart (IRES = 1)
  // the record read from RESIN (AN, ALN, ARN, CSTIF0, FACTOT, DT(1..5)), which only a trace
  // names.
  std::optional<double> anit;
  bool restart = false;
  std::optional<std::array<double, 10>> resin;
  // bararc: load control that may switch to arc-length control (IAUTO = 1, IARC = 0 and
  // ISWCH = 1); no other run can switch.
  bool can_switch = false;
  bool arc_control = false;  // bararc: arc-length control from the first increment (IARC = 1)
  // Increment 0 (the start, see start_row), then the complete increments in order (those kept,
  // when read into a RowSink).
  std::vector<Row> rows;
  // The passes of an increment that the run stopped in (ITER 100 and the like): no point of
  // the path, but what the convergence plot shows of how the method failed.
  std::optional<Row> stopped;
  std::string early;  // how far a run that ends early got; empty for a complete one
  // The increments a run too long to be kept whole made (see thin.h; increment 0 is none of
  // them), of which `rows` holds only some; 0 when it holds them all.
  std::size_t thinned_from = 0;
  std::string stop;  // the stop message (a trace's stop row, a report's last stop line)
  // bartruss: the monitored displacements' names (u13z: node 13, z), in the order of the
  // rows' values; NV is 0, the bar's vectors stay empty.
  std::vector<std::string> monitors;
  // bartruss: the quantities asked for that the run's fields file gave (u5x, reac1x, force7),
  // in the order of the rows' `fields` values; `fields_file` names that file.
  std::vector<std::string> fields;
  std::string fields_file;
};

// Whether the run is of a truss (bartruss), whose displacements are its monitored ones.
inline bool is_truss(const Path& p) {
  return p.program == Program::bartruss;
}

// Increment 0: the state the run started from. A fresh run starts at load factor 0 with no
// displacement and the axial force ANIT (its reactions are 0 when ANIT is 0: nothing is
// stressed; otherwise left empty, as barinc's always are); a restart starts at the load
// factor, displacements and axial force of its RESIN record. Empty when the source does not
// give that state (the report of a restart run).
std::optional<Row> start_row(const Path& p);

// Where the complete increments of a run go as they are read, so that a caller can write each
// at once instead of holding the run (a table of a run of any length in bounded memory).
class RowSink {
 public:
  virtual ~RowSink() = default;
  // `r` is complete: no later line of the file changes it. `p` holds the run's constant data
  // read so far (all of the echo, or of a trace's "# name = value" lines).
  virtual void row(Path& p, Row&& r) = 0;
};

// The increments of a run as a reader finds them: the last one is held back until the next
// begins or the file ends (a report may add to it, as barinc's bar force after its
// displacements), then handed to the RowSink, or kept in the path's rows when there is none.
// Increment 0 goes first, made when the first increment is handed on (the constant data that
// give it come before any increment) or, for a run without one, when the file ends.
class RowFeed {
 public:
  RowFeed(Path& p, RowSink* sink) : p_(p), sink_(sink) {}
  void add(Row&& r) {
    hand_on();
    last_ = std::move(r);
    last_inc_ = last_->inc;
  }
  Row* last() { return last_ ? &*last_ : nullptr; }
  void finish();
  bool any() const { return last_inc_.has_value(); }
  int last_inc() const { return last_inc_.value_or(0); }  // of the last complete increment

 private:
  void begin();  // increment 0, once
  void hand_on();
  void give(Row&& r);
  Path& p_;
  RowSink* sink_;
  std::optional<Row> last_;
  std::optional<int> last_inc_;
  bool begun_ = false;
};

// Reads the report or trace in `file` (a trace opens with "# nlbar trace = 1"); throws
// ReportError when the file is missing, is neither, or holds a value that cannot be read. The
// increments, increment 0 first, go to `rows` as they are read, or, without it, into the
// path's rows.
Path read_run(const std::string& file, RowSink* rows = nullptr);

// Reads a report from `in`, whose first line `first` has been read already.
Path read_report(LineReader& in, const std::string& first, RowSink* rows = nullptr);

}  // namespace barpath
