// The program frame: file names from the command line or the keyboard, opening the input and
// the report, and turning a stop or an error into console output and an exit code.
#include "common/frame/frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <new>
#include <optional>

#include "common/frame/command_line.h"
#include "common/frame/console_alias.h"
#include "common/frame/run_end.h"
#include "common/output/outfile.h"
#include "common/stop/interrupt.h"
#include "common/stop/stop.h"

namespace nlbar {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What a message about a file name not yet known names: the unit it is asked for.
std::string unit_name(int unit) {
  return "unit " + std::to_string(unit);
}

// Longest file name taken from the keyboard; no system takes a longer path, and the reply is
// read into a buffer that never grows beyond it.
constexpr std::size_t kMaxTypedName = 4096;

// One line from the keyboard, without its line end. Nothing at the end of the keyboard. A
// line too long to be a file name, or one holding a NUL byte (the name would open the file
// named by the text before it), is refused with InputError.
std::optional<std::string> keyboard_line(int unit, std::istream& in) {
  std::string line;
  bool any = false;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    any = true;
    if (c == '\n') break;
    if (line.size() == kMaxTypedName)
      throw InputError(unit_name(unit), "the file name typed is longer than " +
                                            std::to_string(kMaxTypedName) + " characters");
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  if (line.find('\0') != std::string::npos)
    throw InputError(unit_name(unit), "the file name typed holds a NUL byte");
  return line;
}

// A file-name request for one unit: the next command-line argument if one is left, otherwise
// the keyboard, asking again while the reply is blank. A name is used in full: cutting it
// short could open some other file. Returns nothing at the end of the keyboard.
std::optional<std::string> file_name(int unit, const std::vector<std::string>& args,
                                     std::size_t& next_arg, Console& console) {
  if (next_arg < args.size()) {
    const std::string name = trim_blanks(args[next_arg++]);
    if (!name.empty()) return name;
  }
  for (;;) {
    console.out << "File name missing or blank - please enter file name\n"
                << "UNIT " << unit << "? " << std::flush;
    const auto reply = keyboard_line(unit, console.in);
    if (!reply) return std::nullopt;
    const std::string name = trim_blanks(*reply);
    if (!name.empty()) return name;
  }
}

// The run after the options: the file names, the checks on them, the files opened, the body
// run. `input_name` is set as soon as it is known.
int open_and_run(const ProgramInfo& info, const CommandLine& cl, Console& console,
                 const std::function<void(Units&)>& body, std::optional<std::string>& input_name) {
  const std::string prog = lower(info.name);
  auto fail = [&](const InputError& e) {
    print_error(console, prog, e.what());
    return static_cast<int>(kExitInput);
  };

  // 1. Unit 5, the input file, then unit 6, the report, then the trace.
  if (const auto e = own_files_apart(info, cl)) return fail(*e);
  const std::vector<std::string>& names = cl.names;
  // Two file names at most: a third is a slip (a name with a blank not quoted, say) that
  // would otherwise be ignored.
  if (names.size() > 2) {
    const std::string usage = info.usage();
    return fail({names[2], "a third file name; " + usage.substr(0, usage.find('\n'))});
  }
  std::size_t next_arg = 0;
  std::optional<std::string> report_name;
  try {
    input_name = file_name(5, names, next_arg, console);
  } catch (const InputError& e) {
    return fail(e);
  }
  if (!input_name)
    return fail({unit_name(5), "end of standard input while asking for the input file name"});
  if (const auto k = own_file(cl, *input_name))
    return fail({*input_name, "the input file is " + cl.files[*k] + ", " +
                                  own_file_text(info, cl, *k) +
                                  "; refusing to use it as the input"});
  std::error_code ec;
  if (fs::is_directory(*input_name, ec))
    return fail({*input_name, "cannot open the input file: it is a directory"});
  std::ifstream input(*input_name, std::ios::binary);
  if (!input)
    return fail({*input_name, std::string("cannot open the input file: ") + std::strerror(errno)});

  try {
    report_name = file_name(6, names, next_arg, console);
  } catch (const InputError& e) {
    return fail(e);
  }
  if (!report_name)
    return fail({unit_name(6), "end of standard input while asking for the report file name"});
  // Opening the report replaces its content: never let that be the input. Both outputs are
  // checked before either is created, so a refused trace leaves the report as it was.
  if (const auto why =
          refusal(info, cl, "report file", *report_name, {{"input file", *input_name}}))
    return fail(*why);
  if (cl.trace) {
    if (const auto why = refusal(info, cl, "trace file", *cl.trace,
                                 {{"input file", *input_name}, {"report file", *report_name}}))
      return fail(*why);
  }
  // Nor may the console's lines go into a file of the run.
  std::vector<RunFile> run_files{{"the input file", *input_name},
                                 {"the report file", *report_name}};
  if (cl.trace) run_files.push_back({"the trace file", *cl.trace});
  for (std::size_t k = 0; k < cl.files.size(); ++k)
    if (!cl.files[k].empty())
      run_files.push_back({cl.files[k] + ", " + own_file_text(info, cl, k), cl.files[k]});
  if (const auto why = console_alias({console.out_fd, console.err_fd}, run_files))
    return fail(*why);
  // Opening an output changes nothing yet (see OutputFile): a run refused after this point,
  // or one without the memory it needs, leaves an earlier report as it was.
  OutputFile report_buf;
  OutputFile trace_buf;
  try {
    report_buf.open(*report_name, "report file");
    if (cl.trace) trace_buf.open(*cl.trace, "trace file");
  } catch (const InputError& e) {
    return fail(e);
  }
  std::ostream report_file(&report_buf);
  std::ostream trace_file(&trace_buf);
  TraceFile trace;
  if (cl.trace) trace = {&trace_file, *cl.trace};

  // From here an interrupt lets the run close its files.
  defer_interrupts();
  int code = run_streams(info, input, *input_name, report_file, *report_name, console, body, {},
                         trace, cl.files, cl.strict);
  // A write that failed is said by run_streams, which sees it in the state of the stream; a
  // close that fails on its own (a file system that reports a lost write only then) is said
  // here. Either is an error, whatever the analysis did.
  if (!report_buf.close() && report_file.good())
    code = fail(report_write_error(*report_name, report_file));
  if (cl.trace && !trace_buf.close() && trace_file.good()) code = fail(trace_write_error(trace));
  return code;
}

}  // namespace

int run_program(const ProgramInfo& info, const std::vector<std::string>& args, Console& console,
                const std::function<void(Units&)>& body) {
  const std::string prog = lower(info.name);
  CommandLine cl;
  try {
    cl = split_command_line(info, args);
  } catch (const InputError& e) {
    console.err << prog << ": " << e.what() << "\n";
    return kExitInput;
  } catch (const NotAnOption& e) {
    const std::string usage = info.usage();
    console.err << prog << ": " << e.arg << ": not an option"
                << (e.suggestion.empty() ? "" : "; did you mean " + e.suggestion + "?")
                << " (a file of this name goes after \"--\")\n"
                << usage.substr(0, usage.find("\n\n") + 1);
    return kExitInput;
  }
  if (cl.help || cl.version) {
    errno = 0;
    if (cl.help)
      console.out << info.usage() << std::flush;
    else
      console.out << prog << " (nlbar) " << NLBAR_VERSION << "\n" << std::flush;
    if (console.out) return kExitNormal;
    const int err = errno;
    print_error(console, prog,
                std::string("standard output: error writing ") +
                    (cl.help ? "the usage text" : "the version") +
                    (err != 0 ? std::string(": ") + std::strerror(err) : ""));
    return kExitInput;
  }
  std::optional<std::string> input_name;
  try {
    return open_and_run(info, cl, console, body, input_name);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the body (which has its own message for it), while the names
    // were taken or the files opened.
    print_error(console, prog, (input_name ? *input_name : unit_name(5)) + ": out of memory");
    return kExitInput;
  }
}

int run_streams(const ProgramInfo& info, std::istream& input, const std::string& input_name,
                std::ostream& report, const std::string& report_name, Console& console,
                const std::function<void(Units&)>& body, RunLimits limits, const TraceFile& trace,
                std::vector<std::string> files, bool strict) {
  const std::string prog = lower(info.name);
  // The memory the run needs from the start, taken before anything reaches the report or the
  // trace: without it the run ends leaving both as they were.
  std::optional<Reader> reader;
  std::optional<Report> writer;
  std::optional<Trace> tracer;
  try {
    reader.emplace(input, input_name);
    // A report on a file has its blocks written beside the run; one in memory (the Python
    // module's, the tests') may be read by its owner, and is written in the run's thread.
    writer.emplace(report, kReportBlock,
                   dynamic_cast<const OutputFile*>(report.rdbuf()) != nullptr);
    // The name stands in a "# input = ..." line: a line end in it would start a row of its own.
    tracer.emplace(trace.out, prog, escape_controls(input_name), trace.sink);
  } catch (const std::bad_alloc&) {
    print_error(console, prog, InputError(input_name, "out of memory").what());
    return kExitInput;
  }
  RunEnd end{info, prog, console, report, {input_name, report_name, trace}};
  {
    Reader& IR = *reader;
    IR.set_warnings({console.warnings ? console.warnings : &console.err, prog, strict});
    Units units{*reader, *writer, *tracer, limits,
                files.empty() ? info.fixed_files : std::move(files)};
    end.run(body, units);
  }
  if (end.untouched) return end.code;
  // What the report and the trace still hold goes out; a write that failed, now or while it
  // was pending in a block, is said whatever else ended the run.
  tracer.reset();
  writer.reset();
  reader.reset();
  report.flush();
  if (!report) end.report_lost();
  if (trace.out != nullptr && !*trace.out) end.trace_lost();
  end.console_written();
  return end.code;
}

}  // namespace nlbar
