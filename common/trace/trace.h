// The run trace: beside the report, a CSV file of every pass and every increment of a run at
// full precision, for tables, plots and scripts. The run's constant data come first as
// "# name = value" lines, then one header row, then the rows in the order the run makes them:
// "pass" rows while an increment iterates, an "increment" row when it ends, a "stop" row when
// the run stops early, and an "end" row (exit code and message) last of every run that ends: a
// trace without it was cut short (the process killed). Every row has all the columns; a quantity
// the program or the row kind does not have is an empty cell. Reals are written in the shortest
// form that reads back to the same double. The columns are declared in trace_columns.h; a
// sink may take the rows as values beside their text (the Python tables). The bar programs'
// rows have one layout; bartruss's (use_monitors) have its monitored displacements in place
// of the bar's displacements, no reactions or axial force, and a bifurcation flag
// (trace_layout.h).
//
// A trace that is off (no file asked for) ignores every call; the programs test on() before
// they gather a row, so a run without a trace pays one branch per hook. A trace on a file
// writes its rows on a thread of its own (see trace_thread.cpp); on any other stream, at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace/trace_columns.h"
#include "common/trace/trace_digits.h"
#include "common/trace/trace_layout.h"
#include "common/types/types.h"

namespace nlbar {

// The trace file failed (a full device, an I/O error).
class TraceWriteError : public std::runtime_error {
 public:
  TraceWriteError() : std::runtime_error("error writing the trace") {}
};

// One pass of the iterations: the equilibrium test of the state the pass started from
// (conv_factor = oob_norm / ref_norm, as in the report's "ITERN. NO." line) and the state the
// pass's correction led to (load factor, displacements, axial force); a pass that converges
// corrects nothing, so both are then the same state. The line-search, acceleration and
// arc-length cells are the path-following programs'; empty ones are not written. The
// displacements are dt1..dt5 of the bar (cells past the last value empty), or bartruss's
// monitored ones in the monitors' order; the axial force is the bar's only.
struct PassRow {
  int pass = 0;
  double conv_factor = 0.0;
  double oob_norm = 0.0;
  double ref_norm = 0.0;
  std::optional<double> load_factor;  // none: the increment's (see start_increment)
  std::span<const double> dt;
  double axial_force = 0.0;
  std::optional<int> ls_trials;
  std::optional<double> ls_step;
  std::span<const double> ls_ratios;
  std::optional<double> acc_a;
  std::optional<double> acc_b;
  std::optional<double> arc_root;
};

// The end of an increment. The passes used and the last convergence factor are filled in by
// the trace from the pass rows of the increment (empty when it had none: no iterations). The
// displacements are as in PassRow; the reactions and the axial force are the bar's only.
struct IncrementRow {
  double load_factor = 0.0;
  std::span<const double> dt;
  std::span<const double> reac;  // empty: the program forms no reactions
  double axial_force = 0.0;
  std::optional<double> load_step;
  std::optional<double> arc_length;
  std::optional<double> stiff_factor;
  std::optional<int> neg_pivots;
  std::optional<int> bifurcation;  // bartruss: 1 when neg_pivots changed by more than one
  const char* status = nullptr;    // "converged", "failed", "last_pass"; null: not iterated
  std::optional<int> switched;
  std::optional<int> sign;
};

// A row's cells as values, for a reader of the trace in the same process (the Python tables),
// which takes them in place of the text: a real cell holds the double its text reads back to,
// an integer cell its number, a text cell and a cell of reals (the line-search ratios) the
// text the trace writes. A cell not given is empty in the text. The cells of the monitors'
// group of bartruss come as their own values, one per monitor (fewer when the row's cells end
// early, none in a pass cut short); the group's cell in `cells` is never given.
struct TraceCell {
  bool given = false;
  double real = 0.0;
  long long integer = 0;
  std::string_view text;
};
struct TraceValues {
  RowKind kind = kPassRow;
  std::array<TraceCell, kTraceCols> cells{};
  std::span<const double> monitors;
  const TraceCell& operator[](TraceCol c) const { return cells[at(c)]; }
  TraceCell& operator[](TraceCol c) { return cells[at(c)]; }
};

// What takes a trace's content as values, in the order the trace makes it, on the run's thread.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // A constant data line: its name and the text of its values.
  virtual void constant(std::string_view name, std::string_view value) = 0;
  // The rows to come are bartruss's, with these monitors' columns: at the start with none, and
  // again when the program knows its monitors (Trace::use_monitors), before its first row.
  virtual void monitors(std::span<const std::string> names) { static_cast<void>(names); }
  // A pass or an increment row (the views in it last until the call returns).
  virtual void row(const TraceValues& row) = 0;
  // The end row.
  virtual void end(int exit_code, std::string_view message) = 0;
};

class Trace {
 public:
  // A trace that is off.
  Trace();
  // A trace written to `out` (opened in binary mode by the caller), off when it is null. The
  // version, program (lower-case name) and input lines are the first constant data. A `sink`
  // also takes everything the trace holds, as values.
  Trace(std::ostream* out, std::string_view program, std::string_view input,
        TraceSink* sink = nullptr);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool on() const { return out_ != nullptr; }

  // The rows are bartruss's (trace_layout.h): its columns, with one per monitored
  // displacement, named `names` (monitor_column) in the order of the rows' dt values. Called
  // before the first row; a sink takes the names then. Throws std::invalid_argument for names
  // TraceLayout refuses, std::logic_error after the first row.
  void use_monitors(std::vector<std::string> names);
  const TraceLayout& layout() const { return layout_; }

  // One line of constant data. Constant data end at the first row.
  void constant(std::string_view name, double value);
  void constant(std::string_view name, int value);
  void constant(std::string_view name, std::span<const double> values);
  void constant(std::string_view name, std::span<const int> values);
  // The constant data of the bar structure, in their fixed order; `large` selects the names
  // of the large-strain bar (ITYPE, X, E, ARA, POISS) over those of the shallow one (AL, EA).
  void structure(const BARDAT& b, const BARSTA& s, int NV, const Vec& QFI, const IVec& IBC,
                 bool large);

  // The increment the following pass rows belong to, and the load factor of those that do not
  // give their own (a program that iterates at a fixed load level).
  void start_increment(int inc, double load_factor = 0.0);
  // The test of a pass, made as the report prints its "ITERN. NO." line: a run that ends
  // before the pass's row (a stop or an interrupt during its correction) still gets a row
  // for it, its test cells filled and those of the correction empty.
  void tested(int pass, double conv_factor, double oob_norm, double ref_norm);
  void pass(const PassRow& row);
  void increment(const IncrementRow& row);
  // The row of a run that stops early: the stop message as the console shows it.
  void stop(std::string_view message);
  // The last row of a run that ends, however it ends: its exit code and the message that
  // ended it (the stop message, or the line on standard error). Later calls add nothing.
  void end(int exit_code, std::string_view message);

  // Writes the rows held so far to the file (rows are written whole, never cut); throws
  // TraceWriteError when the file has failed. The frame calls it at every end of a run.
  void flush();

 private:
  // A row reduced to the values its cells show, with what the trace knew when it came (the
  // increment, its load factor, the passes so far): enough to write its text later, on
  // another thread. The run's thread writes each record and the writer's thread reads it, so
  // its size is what travels between the two processors' caches for every row: a row of
  // either kind fills the first three of its four cache lines (the fourth holds only the
  // ratios of a long line search).
  struct alignas(64) Rec {
    bool is_pass = false;
    std::uint8_t nmore = 0;  // values in more: a pass's ratios, an increment's reactions
    // The optional cells that hold a value, one bit each, and a bit for a pass cut short
    // (trace.cpp).
    std::uint8_t given = 0;
    int ndt = 0;  // displacements: in dt, or in the batch's side store
    int inc = 0;
    int n1 = 0;  // a pass: its number; an increment: its passes
    int n2 = 0;  // a pass: line-search trials; an increment: negative pivots
    int n3 = 0;  // an increment: switched
    int n4 = 0;  // an increment: sign
    int n5 = 0;  // an increment: bifurcation
    // A pass: the convergence factor, the two norms, the load factor, the axial force, the
    // line-search step, the acceleration's a and b, the arc-length root. An increment: the
    // last pass's convergence factor, the load factor, the axial force, the load step, the
    // arc length, the stiffness factor.
    std::array<double, 9> x{};
    std::array<double, 5> dt{};
    char status[16] = {};
    std::array<double, 10> more{};
  };
  // The optional cells of a pass row and of an increment row, as bits of Rec::given.
  // kCut: a pass cut short after its test, which has no correction to show.
  enum : std::uint8_t {
    kLsTrials = 1,
    kLsStep = 2,
    kAccA = 4,
    kAccB = 8,
    kArcRoot = 16,
    kCut = 32
  };
  enum : std::uint8_t {
    kLoadStep = 1,
    kArcLength = 2,
    kStiffFactor = 4,
    kNegPivots = 8,
    kSwitched = 16,
    kSign = 32,
    kBifurcation = 64
  };
  static constexpr int kBatchRows = 128;
  static constexpr int kBatches = 8;
  struct alignas(64) Batch {
    std::array<Rec, kBatchRows> rows;
    int n = 0;
    // The displacements of the rows when a row has more than a record holds (a truss with
    // many monitors): row i's from i * side_width_ on. Kept beside the records so that the
    // bar's rows stay the size they are.
    std::unique_ptr<double[]> side;
  };
  struct Writer;  // the thread that writes the rows of a file trace

  Rec& next_rec();
  int keep_dt(std::span<const double> dt, Rec& x);
  std::span<const double> dt_of(const Batch& b, int i) const;
  void commit();
  void hand_over();
  void drain();
  void put_batch(Batch& b);
  void writer_loop(int tail);
  void to_sink(const Rec& r, std::span<const double> dt);
  void constant_to_sink(std::string_view name, std::size_t from);
  void put_pass(const Rec& r, std::span<const double> dt);
  void put_increment(const Rec& r, std::span<const double> dt);
  void cut_pass();
  void last_row(std::string_view kind, std::string_view status, std::string_view message);
  bool write_out();

  void begin_rows();
  void cell_real(double v);
  void cell_int(long long v);
  void cell_real_if(bool given, double v);  // an empty cell when not given
  void cell_int_if(bool given, long long v);
  void cell_reals(std::span<const double> v, std::size_t cells);
  void cell_empty(int n);
  void cell_text(std::string_view s);
  void end_row();

  std::ostream* out_ = nullptr;
  // Set before the first row, then only read (by both threads).
  TraceLayout layout_;
  int side_width_ = 0;  // 0: every row's displacements fit in its record
  // What writes the text (the writer thread, while it runs) uses alone; this group and the one
  // of the run's thread below start on cache lines of their own, so that the two threads never
  // write the same line.
  alignas(64) std::string buf_;  // constant data, and the stop and end rows, not yet written
  // Whole rows not yet written, [rows_, rows_ + rows_len_); the row being built follows them
  // and ends at p_.
  std::unique_ptr<char[]> rows_;
  std::size_t rows_len_ = 0;
  char* p_ = nullptr;
  struct Recent {
    std::uint64_t bits = 0;  // of the magnitude: a value and its negative share the text
    std::uint8_t len = 0;    // 0: empty
    char text[kShortestMax];
  };
  static constexpr int kRecentBits = 8;
  std::array<Recent, 1 << kRecentBits> recent_{};
  bool write_failed_ = false;  // the file has failed (set by whoever writes the text)
  // What the run's thread uses alone.
  alignas(64) bool rows_begun_ = false;
  int inc_ = 0;
  double load_factor_ = 0.0;
  int passes_ = 0;
  double last_conv_ = 0.0;
  // The test of the pass under way, until its row is made.
  bool pass_open_ = false;
  int open_pass_ = 0;
  std::array<double, 3> open_test_{};
  bool ended_ = false;
  TraceSink* sink_ = nullptr;
  std::string sink_text_;  // the text of the row's ratios and status, for the sink
  // Rows gathered and not yet written: the batch being filled is batches_[head_]. A file
  // trace hands full batches to its writer thread; any other stream's rows are written at once.
  std::unique_ptr<Batch[]> batches_;
  int head_ = 0;
  bool to_file_ = false;
  std::unique_ptr<Writer> writer_;
};

// Appends the shortest text that reads back to `v` ("nan", "inf", "-inf" when not finite).
void append_shortest(std::string& out, double v);

}  // namespace nlbar
