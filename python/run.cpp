// One run of a program in memory, and many runs on a pool of threads.
#include "python/run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bararc/bararc.h"
#include "barinc/barinc.h"
#include "baritr/baritr.h"
#include "barnew/barnew.h"
#include "common/frame.h"
#include "common/stop.h"

namespace nlbar::inmem {

namespace {

struct Program {
  const char* name;
  const ProgramInfo* info;
  void (*body)(Units&);
};

const Program& find_program(const std::string& name) {
  static const Program programs[] = {{"barinc", &kBARINC, BARINC},
                                     {"barnew", &kBARNEW, BARNEW},
                                     {"baritr", &kBARITR, BARITR},
                                     {"bararc", &kBARARC, BARARC}};
  for (const Program& p : programs)
    if (name == p.name) return p;
  throw std::invalid_argument("unknown program \"" + name +
                              "\": one of barinc, barnew, baritr, bararc");
}

ErrorInfo error_info(const std::string& program, const InputError& e) {
  return {program + ": " + e.what(), e.file(), e.line(), e.quantity(), e.value(), e.reason()};
}

// The console line of an error found before the body runs, as the frame writes it.
RunOutcome refused(const std::string& program, const InputError& e) {
  RunOutcome o;
  o.error = error_info(program, e);
  o.err = o.error->message + "\n";
  o.exit_code = kExitInput;
  return o;
}

}  // namespace

const std::vector<std::string>& program_names() {
  static const std::vector<std::string> names{"barinc", "barnew", "baritr", "bararc"};
  return names;
}

RunOutcome run_in_memory(const RunRequest& request) {
  const Program& program = find_program(request.program);
  const std::string& name = request.name;

  // The input: the text itself, or the file opened as the command opens it.
  std::istringstream text_input;
  std::ifstream file_input;
  std::istream* input = &text_input;
  if (request.from_path) {
    std::error_code ec;
    if (std::filesystem::is_directory(request.input, ec))
      return refused(program.name, {name, "cannot open the input file: it is a directory"});
    file_input.open(request.input, std::ios::binary);
    if (!file_input)
      return refused(program.name,
                     {name, std::string("cannot open the input file: ") + std::strerror(errno)});
    input = &file_input;
  } else {
    text_input.str(request.input);
  }

  RunOutcome o;
  std::ostringstream report, out, err, trace, warnings;
  std::istringstream keyboard;
  Console console{keyboard, out, err, &warnings};
  RunLimits limits;
  limits.max_increments = request.max_increments;
  // The restart files in memory: the run touches no file.
  arc::RestartMemory restart{request.resin, std::nullopt};
  // The body's input error is kept whole, for the exception the module raises.
  auto body = [&](Units& u) {
    try {
      if (program.info == &kBARARC)
        bararc_in_memory(u, restart);
      else
        program.body(u);
    } catch (const InputError& e) {
      o.error = error_info(program.name, e);
      throw;
    }
  };
  o.exit_code = run_streams(*program.info, *input, name, report, "report", console, body, limits,
                            {&trace, "trace"}, program.info->fixed_files, request.strict);
  o.resout = std::move(restart.resout);
  o.report = std::move(report).str();
  o.out = std::move(out).str();
  // The command writes warnings among its error lines, in the order they come; every warning
  // comes before the first error line, which ends the run.
  o.warnings = std::move(warnings).str();
  o.err = o.warnings + std::move(err).str();
  o.trace = std::move(trace).str();
  // An error the frame found itself (memory ran out) has its line only: the last on standard
  // error, after any warnings. A stop, which explains itself there too, keeps its message.
  if (o.exit_code == kExitInput && !o.error && !o.err.empty() && o.out.empty()) {
    ErrorInfo e;
    const std::size_t from = o.err.rfind('\n', o.err.size() - 2);
    e.message = o.err.substr(from == std::string::npos ? 0 : from + 1);
    e.message.pop_back();
    e.file = name;
    e.reason = e.message;
    o.error = e;
  }
  return o;
}

std::vector<RunOutcome> run_all(const std::vector<RunRequest>& requests, int threads) {
  for (const RunRequest& r : requests) find_program(r.program);
  std::vector<RunOutcome> outcomes(requests.size());
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads),
                                                    std::max<std::size_t>(1, requests.size()));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k = next++; k < requests.size(); k = next++) {
      // Nothing may leave a worker: a failure outside the frame (memory for the outcome's
      // strings) becomes that run's error.
      try {
        outcomes[k] = run_in_memory(requests[k]);
      } catch (const std::exception& e) {
        outcomes[k] = refused(requests[k].program, {requests[k].name, e.what()});
      }
    }
  };
  if (workers == 1) {
    work();
    return outcomes;
  }
  std::vector<std::jthread> pool;
  pool.reserve(workers);
  for (std::size_t t = 0; t < workers; ++t) pool.emplace_back(work);
  pool.clear();  // joins
  return outcomes;
}

}  // namespace nlbar::inmem
