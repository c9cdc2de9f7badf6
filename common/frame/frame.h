// The frame every program runs in: --help and --version, the file names (command line or
// prompt), opening the input (unit 5) and the report (unit 6), and the one place where a stop
// or an error becomes console output and an exit code.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/trace/trace.h"

namespace nlbar {

struct ProgramInfo {
  std::string name;  // upper-case program name, also its normal stop message ("BARINC")
  // The text printed by --help, built when asked for: it is made of the record tables, and
  // a run that never prints it does not build it.
  std::string (*usage)() = nullptr;
  // Files the program opens by fixed name in the working directory (the restart files): the
  // input and the report may be neither, or the run would overwrite one with the other. An
  // empty name is a file the program writes only when its option names one (none otherwise).
  std::vector<std::string> fixed_files = {};
  // The options that name those files instead, one for each in the same order ("--resin" for
  // RESIN). A name given so takes the fixed one's place, with the same protections.
  std::vector<std::string> file_options = {};
};

// Console streams of a run; a test can run a program in-process with string streams.
struct Console {
  std::istream& in;   // keyboard, for file names the command line does not give
  std::ostream& out;  // prompts and stop messages
  std::ostream& err;  // error lines
  // Where the input's warnings go when a caller keeps them apart (the Python module); on the
  // command line they are error lines like the others.
  std::ostream* warnings = nullptr;
  // The descriptors behind `out` and `err` when they are the process's own (the command line),
  // so that the frame can tell when one of them is a file the run writes; -1: none.
  int out_fd = -1;
  int err_fd = -1;
};

// Bounds a harness may set on a run (a fuzzer keeps each input fast with them); a program
// run from the command line has none.
struct RunLimits {
  int max_increments = 2147483647;
};

// How a body that returns ends its run besides the normal stop message: an exit code and a
// line for standard error, when the run reached its end without the analysis succeeding.
struct Ending {
  int code = 0;
  std::string note;  // without the program name; empty: none
  // A line for standard error about what the run left (a restart record that is not finite),
  // without the program name, before the note; empty: none.
  std::string warning = {};
};

// What a program's body works with: the input reader on unit 5, the report on unit 6, the run
// trace (off unless one was asked for), the limits of the run, the names of the program's
// own files for this run (the fixed names, or those the command line gave in their place, in
// the order of ProgramInfo::fixed_files) and how the run ends.
struct Units {
  Reader& IR;
  Report& IW;
  Trace& TR;
  RunLimits limits;
  std::vector<std::string> files;
  Ending ending = {};
};

// The options every program takes, for the usage texts.
inline constexpr const char* kOptionsHelp =
    R"(Options (anywhere before a "--", which ends them; an option's file may also follow
an equals sign, as in --trace=FILE):
  --trace FILE  also write the run trace, a row per pass and increment, to FILE
  --strict      refuse (exit code 2) input values that are accepted but almost
                always a slip; without it each is warned about on standard error
  --help, -h    this text          --version  the version
Installed by "cmake --install", the examples are in share/nlbar/examples under
the install prefix, the directory above the bin directory of the programs.
)";

// The exit codes of an interrupted run, the same for every program, for the usage texts.
inline constexpr const char* kInterruptHelp =
    R"(Interrupted by SIGINT (Ctrl-C) or SIGTERM: exit code 130 or 143; the report and
the trace end with whole lines.
)";

// The trace file of a run, opened by the caller in binary mode; none when `out` is null.
struct TraceFile {
  std::ostream* out = nullptr;
  std::string name;
  TraceSink* sink = nullptr;  // also takes the trace as values (trace.h)
};

// Runs one program: `args` are the command-line arguments after the program name: at most two
// file names (input, report) and the options (--trace FILE, the program's file options,
// --strict, --help or -h, --version) anywhere among them; "--" ends the options, so the names
// after it are file names whatever they look like. Any other argument that starts with "-" is
// refused with the usage line. `body` reads, computes and
// writes the report; returning from it is the normal end (stop message = program name). A Stop or
// InputError thrown from it ends the run. Returns the exit code.
int run_program(const ProgramInfo& info, const std::vector<std::string>& args, Console& console,
                const std::function<void(Units&)>& body);

// Runs one program on streams already open: the part of run_program after the files are
// opened. `input_name` and `report_name` name them in messages. Under `strict` the input
// warnings are refusals.
int run_streams(const ProgramInfo& info, std::istream& input, const std::string& input_name,
                std::ostream& report, const std::string& report_name, Console& console,
                const std::function<void(Units&)>& body, RunLimits limits = {},
                const TraceFile& trace = {}, std::vector<std::string> files = {},
                bool strict = false);

// main() of a program: the real console and argv.
int program_main(const ProgramInfo& info, int argc, char** argv,
                 const std::function<void(Units&)>& body);

}  // namespace nlbar
