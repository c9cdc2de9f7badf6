// One run of a program held wholly in memory, for the Python module: the input from a text or
// a file, the report, the console lines, the trace and the restart records as strings. Nothing
// here touches the interpreter, so a run may go on in any thread with the lock released; two
// runs share no state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nlbar::inmem {

struct RunRequest {
  std::string program;               // "barinc", "barnew", "baritr" or "bararc"
  std::string input;                 // the input text, or the path when `from_path`
  bool from_path = false;            // `input` names a file to read
  std::string name;                  // the input's name in messages and in the trace
  std::optional<std::string> resin;  // the bytes of RESIN; none: no RESIN
  bool strict = false;
  int max_increments = 2147483647;
};

// The input error that ended a run, as the program found it.
struct ErrorInfo {
  std::string message;  // the standard-error line without its line end
  std::string file;
  int line = 0;
  std::string quantity;
  std::string value;
  std::string reason;
};

struct RunOutcome {
  std::string report;
  std::string out;       // standard output: the stop line
  std::string err;       // standard error, warnings included, as the command writes it
  std::string warnings;  // the warning lines of the input among them
  int exit_code = 0;
  std::string trace;
  std::optional<std::string> resout;
  std::optional<ErrorInfo> error;
};

// Throws std::invalid_argument for a program name that is none of the four.
RunOutcome run_in_memory(const RunRequest& request);

// Runs every request, `threads` at a time (0: one per core), in order of the results.
std::vector<RunOutcome> run_all(const std::vector<RunRequest>& requests, int threads);

// The program names, in order.
const std::vector<std::string>& program_names();

}  // namespace nlbar::inmem
