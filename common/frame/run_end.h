// How a program's run ends, for the frame: the body run with every way it can end turned into
// the stop message on standard output, the lines on standard error and the exit code, and
// each output that was lost said once, whatever else ended the run.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "common/frame/frame.h"
#include "common/stop/stop.h"

namespace nlbar {

// One error line "<prog>: <text>" on standard error. A file name may hold any byte but the
// NUL: its control characters are written escaped, so that the message stays one line that a
// terminal shows as it is.
void print_error(Console& console, const std::string& prog, const std::string& text);

// The write errors of the report and the trace; they name the system's reason when the file is
// one the frame opened.
InputError report_write_error(const std::string& report_name, const std::ostream& report);
InputError trace_write_error(const TraceFile& trace);

// The ending of one run of a body. A report or trace that failed is said after the run's own
// message (a failed block is found only at the next hand-over or at the end, when the run may
// have ended for a reason of its own), and a stop message that standard output lost ends the
// run with exit code 2: no run whose output was lost ends as a success.
class RunEnd {
 public:
  struct Names {
    const std::string& input;
    const std::string& report;
    const TraceFile& trace;
  };
  // `prog` is the program's name as its messages begin ("bararc").
  RunEnd(const ProgramInfo& info, std::string prog, Console& console, std::ostream& report,
         Names names)
      : info_(info), prog_(std::move(prog)), console_(console), report_(report), names_(names) {}

  int code = kExitNormal;
  bool untouched = false;  // refused before it began: the outputs stay as they were

  // Runs the body and turns its ending into messages and the exit code.
  void run(const std::function<void(Units&)>& body, Units& u);
  // The report (or the trace) could not be written completely: said once, exit code 2.
  void report_lost();
  void trace_lost();
  // Flushes standard output; a stop message (or prompt) it lost is said, with exit code 2.
  void console_written();

 private:
  void error(const InputError& e);
  void show(const std::string& stop);
  void stopped(const Stop& stop, Units& u);

  const ProgramInfo& info_;
  const std::string prog_;
  Console& console_;
  std::ostream& report_;
  Names names_;
  bool report_said_ = false;
  bool trace_said_ = false;
  std::optional<std::string> shown_;  // the stop message written to standard output
  std::string ended_;                 // what ended the run, for the trace's end row
  int out_errno_ = 0;                 // why standard output failed, when known
};

}  // namespace nlbar
