// One run of a program held wholly in memory, for the Python module: the input from a text or
// a file, the report, the console lines, the trace and the restart records as strings. Nothing
// here touches the interpreter, so a run may go on in any thread with the lock released; two
// runs share no state.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/fields.h"
#include "python/tables.h"

namespace nlbar::inmem {

struct RunRequest {
  std::string program;               // "barinc", "barnew", "baritr" or "bararc"
  std::string input;                 // the input text, or the path when `from_path`
  bool from_path = false;            // `input` names a file to read
  std::string name;                  // the input's name in messages and in the trace
  std::optional<std::string> resin;  // the bytes of RESIN; none: no RESIN
  bool strict = false;
  int max_increments = 2147483647;
  bool keep_report = true;   // false: the report is written nowhere, and costs no memory
  bool keep_fields = false;  // a program with fields (bartruss) keeps its states in memory
};

// The input error that ended a run, as the program found it.
struct ErrorInfo {
  std::string message;  // the standard-error line without its line end
  std::string file;
  int line = 0;
  std::string quantity;
  std::string value;
  std::string reason;
  int os_error = 0;  // errno when the input file could not be opened
  bool operator==(const ErrorInfo&) const = default;
};

// The tables of a run's trace, made from its records during the run; none: to be read from the
// text (an outcome that came back from a pickle). Made from the same rows as the trace's text,
// which the outcomes' equality compares, they add nothing to it.
struct RunTables {
  std::shared_ptr<const Tables> tables;
  bool operator==(const RunTables&) const { return true; }
};

struct RunOutcome {
  std::optional<std::string> report;  // none when not kept
  std::string out;                    // standard output: the stop line
  std::string err;                    // standard error, warnings included, as the command writes it
  std::string warnings;               // the warning lines of the input among them
  int exit_code = 0;
  std::string trace;
  std::optional<std::string> resout;
  std::optional<ErrorInfo> error;
  // The run ended for want of memory (its report, its trace or its own); `error` says where.
  bool out_of_memory = false;
  RunTables tables;
  RunFields fields;  // none unless asked for and the program has them
  bool operator==(const RunOutcome&) const = default;
};

// How a host stops runs. `stop`, shared by the runs of a batch, holds the signal they end
// with once set (0: go on). `poll`, when set, is asked by the runs in the calling thread at
// their statement and increment boundaries, and by that thread while it waits for workers:
// a signal it returns is put into `stop`.
struct StopControl {
  std::atomic<int>* stop = nullptr;
  std::function<int()> poll;
};

// Thread-start failures of run_all.
class ThreadStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws std::invalid_argument for a program name that is none of the four. A run that
// `control` stops ends as the command ends on that signal (exit code 128 + signal).
RunOutcome run_in_memory(const RunRequest& request, const StopControl& control = {});

// Runs every request, `threads` at a time (0: one per core), in order of the results. Once
// `control` stops them, the runs going on end at their next boundary and no more start (their
// outcomes are left empty); every worker has ended when this returns. Throws ThreadStartError
// when a worker thread cannot be started, the ones started having been stopped and joined.
std::vector<RunOutcome> run_all(const std::vector<RunRequest>& requests, int threads,
                                const StopControl& control = {});

// The program names, in order.
const std::vector<std::string>& program_names();

}  // namespace nlbar::inmem
