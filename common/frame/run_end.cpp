// The ending of a program's run: the body's stop, error or normal end as console lines and an
// exit code, and the outputs that were lost.
#include "common/frame/run_end.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include "common/output/outfile.h"
#include "common/report/report.h"
#include "common/stop/interrupt.h"
#include "common/trace/trace.h"

namespace nlbar {

void print_error(Console& console, const std::string& prog, const std::string& text) {
  console.err << prog << ": " << escape_controls(text) << "\n";
}

InputError report_write_error(const std::string& report_name, const std::ostream& report) {
  return {report_name, "error writing the report file" + write_error_reason(report.rdbuf())};
}

InputError trace_write_error(const TraceFile& trace) {
  return {trace.name, "error writing the trace file" +
                          (trace.out ? write_error_reason(trace.out->rdbuf()) : std::string())};
}

void RunEnd::report_lost() {
  if (report_said_) return;
  report_said_ = true;
  const InputError e = report_write_error(names_.report, report_);
  ended_ = escape_controls(e.what());
  print_error(console_, prog_, e.what());
  code = kExitInput;
}

void RunEnd::trace_lost() {
  if (trace_said_) return;
  trace_said_ = true;
  const InputError e = trace_write_error(names_.trace);
  ended_ = escape_controls(e.what());
  print_error(console_, prog_, e.what());
  code = kExitInput;
}

void RunEnd::error(const InputError& e) {
  ended_ = escape_controls(e.what());
  print_error(console_, prog_, e.what());
  code = kExitInput;
}

void RunEnd::show(const std::string& stop) {
  shown_ = stop;
  errno = 0;
  console_.out << stop << "\n";
  if (!console_.out && out_errno_ == 0) out_errno_ = errno;
}

void RunEnd::console_written() {
  errno = 0;
  console_.out.flush();
  if (console_.out) return;
  if (out_errno_ == 0) out_errno_ = errno;
  // Standard output takes nothing but the stop message and the prompts for file names.
  const std::string what =
      shown_ ? "the stop message \"" + *shown_ + "\"" : std::string("the file-name prompt");
  print_error(console_, prog_,
              "standard output: error writing " + what +
                  (out_errno_ != 0 ? std::string(": ") + std::strerror(out_errno_) : ""));
  code = kExitInput;
}

// A stop: its message and what explains it are shown only once the report that leads up to
// them is out; a report that cannot be written is then the one error of the run.
void RunEnd::stopped(const Stop& stop, Units& u) {
  code = stop.code;
  try {
    u.IW.flush();
    if (!stop.explanation.empty()) console_.err << prog_ << ": " << stop.explanation << "\n";
    show(stop.message.empty() ? "Stop - Program terminated." : stop.message);
  } catch (const ReportWriteError&) {
    report_lost();
  }
}

void RunEnd::run(const std::function<void(Units&)>& body, Units& u) {
  std::optional<std::string> stop_row;
  try {
    check_interrupt();
    body(u);
    // The run has ended normally only once its whole report and trace are out.
    u.IW.flush();
    u.TR.end(u.ending.code, info_.name);
    u.TR.flush();
    show(info_.name);
    if (!u.ending.warning.empty()) print_error(console_, prog_, u.ending.warning);
    if (!u.ending.note.empty()) print_error(console_, prog_, u.ending.note);
    code = u.ending.code;
  } catch (const Stop& stop) {
    stop_row = stop.message.empty() ? "Stop - Program terminated." : stop.message;
    ended_ = *stop_row;
    stopped(stop, u);
  } catch (const RunRefused& e) {
    error(e);
    untouched = true;
  } catch (const InputError& e) {
    error(e);
  } catch (const ReportWriteError&) {
    report_lost();
  } catch (const TraceWriteError&) {
    trace_lost();
  } catch (const Interrupted& i) {
    // The report ends with the last statement written whole; it and the trace are flushed
    // and closed below as at any other end.
    ended_ = std::string("interrupted by ") + (i.signal == SIGINT ? "SIGINT" : "SIGTERM");
    print_error(console_, prog_, ended_);
    code = 128 + i.signal;
  } catch (const std::bad_alloc&) {
    // The reader and the restart files take fixed memory, so only a run with little memory
    // to start with gets here: a message naming the run's input, not a crash.
    error({names_.input, "out of memory"});
  }
  // Whatever the ending, the trace keeps the whole rows it has, a stop and the end last.
  try {
    if (!untouched) {
      if (stop_row) u.TR.stop(*stop_row);
      u.TR.end(code, ended_);
      u.TR.flush();
    }
  } catch (const TraceWriteError&) {
    trace_lost();
  }
}

}  // namespace nlbar
