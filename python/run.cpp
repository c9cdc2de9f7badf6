// One run of a program in memory, and many runs on a pool of threads.
#include "python/run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/frame/frame.h"
#include "common/stop/interrupt.h"
#include "common/stop/stop.h"
#include "programs/registry.h"

namespace nlbar::inmem {

namespace {

using programs::Program;

const Program& find_program(const std::string& name) {
  if (const Program* p = programs::find(name)) return *p;
  throw std::invalid_argument("unknown program \"" + name + "\": one of " +
                              std::string(programs::kNamesList.view()));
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

// A report or trace held in a string, or only counted: memory that runs out fails the write
// as a full disk would (the run then ends with its write error) and is noted.
class MemorySink : public std::streambuf {
 public:
  explicit MemorySink(bool keep) : keep_(keep) {}
  std::string take() { return std::move(text_); }
  bool out_of_memory() const { return out_of_memory_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (!keep_ || n <= 0) return n;
    try {
      text_.append(s, static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
      return 0;
    }
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  bool keep_;
  bool out_of_memory_ = false;
  std::string text_;
};

// What check_interrupt asks in a run's thread: the batch's stop, then, at one boundary in
// kHostEvery, the host's poll (whose own clock would cost a tenth of a small statement's time).
struct PollContext {
  const StopControl* control;
  bool ask_host;
  unsigned calls = 0;
};

constexpr unsigned kHostEvery = 64;

int poll_run(void* context) {
  auto& p = *static_cast<PollContext*>(context);
  const StopControl& c = *p.control;
  if (c.stop != nullptr)
    if (const int sig = c.stop->load(std::memory_order_relaxed); sig != 0) return sig;
  if (!p.ask_host || !c.poll || ++p.calls % kHostEvery != 0) return 0;
  const int sig = c.poll();
  if (sig != 0 && c.stop != nullptr) c.stop->store(sig);
  return sig;
}

bool stopped(const StopControl& c) {
  return c.stop != nullptr && c.stop->load() != 0;
}

RunOutcome run_one(const RunRequest& request, const StopControl& control, bool ask_host);

}  // namespace

const std::vector<std::string>& program_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Program& p : programs::kPrograms) n.emplace_back(p.name);
    return n;
  }();
  return names;
}

RunOutcome run_in_memory(const RunRequest& request, const StopControl& control) {
  return run_one(request, control, true);
}

namespace {

RunOutcome run_one(const RunRequest& request, const StopControl& control, bool ask_host) {
  const Program& program = find_program(request.program);
  // Named as the commands name files in messages: a control character (a NUL among them, which
  // would end a message) is escaped.
  const std::string name = escape_controls(request.name);

  // The input: the text itself, or the file opened as the command opens it.
  std::istringstream text_input;
  std::ifstream file_input;
  std::istream* input = &text_input;
  if (request.from_path) {
    std::error_code ec;
    if (std::filesystem::is_directory(request.input, ec))
      return refused(std::string(program.name),
                     {name, "cannot open the input file: it is a directory"});
    file_input.open(request.input, std::ios::binary);
    if (!file_input) {
      const int os_error = errno;
      RunOutcome o =
          refused(std::string(program.name),
                  {name, std::string("cannot open the input file: ") + std::strerror(os_error)});
      o.error->os_error = os_error;
      return o;
    }
    input = &file_input;
  } else {
    text_input.str(request.input);
  }

  RunOutcome o;
  MemorySink report_sink(request.keep_report), trace_sink(true);
  TableSink tables;
  std::ostream report(&report_sink), trace(&trace_sink);
  std::ostringstream out, err, warnings;
  std::istringstream keyboard;
  Console console{keyboard, out, err, &warnings};
  RunLimits limits;
  limits.max_increments = request.max_increments;
  // The restart files in memory: the run touches no file.
  arc::RestartMemory restart{request.resin, std::nullopt};
  // The states of a program with fields, when asked for, in memory too.
  FieldsKeeper fields;
  const bool keep_fields = request.keep_fields && program.fields_in_memory != nullptr;
  // The body's input error is kept whole, for the exception the module raises.
  auto body = [&](Units& u) {
    try {
      if (keep_fields)
        program.fields_in_memory(u, restart, fields);
      else if (program.in_memory != nullptr)
        program.in_memory(u, restart);
      else
        program.body(u);
    } catch (const InputError& e) {
      o.error = error_info(std::string(program.name), e);
      throw;
    } catch (const std::bad_alloc&) {
      o.out_of_memory = true;
      throw;
    }
  };
  PollContext poll{&control, ask_host};
  const ScopedInterruptPoll polled({poll_run, &poll});
  o.exit_code = run_streams(*program.info, *input, name, report, "report", console, body, limits,
                            {&trace, "trace", &tables}, program.info->fixed_files, request.strict);
  o.out_of_memory = o.out_of_memory || report_sink.out_of_memory() || trace_sink.out_of_memory();
  o.resout = std::move(restart.resout);
  if (keep_fields && !o.out_of_memory) o.fields.fields = fields.take();
  if (request.keep_report) o.report = report_sink.take();
  o.out = std::move(out).str();
  // The command writes warnings among its error lines, in the order they come; every warning
  // comes before the first error line, which ends the run.
  o.warnings = std::move(warnings).str();
  o.err = o.warnings + std::move(err).str();
  o.trace = trace_sink.take();
  // A trace whose text is not whole (a run refused before its trace began) has the tables of
  // the text there is, read when they are asked for; a run that memory cut short has none.
  if (tables.ended() && !o.out_of_memory) {
    try {
      auto t = std::make_shared<Tables>();
      *t = tables.take();
      o.tables.tables = std::move(t);
    } catch (const std::bad_alloc&) {
      o.out_of_memory = true;
    }
  }
  // An error the frame found itself (memory ran out, a write failed) has its line only: the
  // last on standard error, after any warnings. A stop, which explains itself there too, keeps
  // its message.
  if (o.exit_code == kExitInput && !o.error && !o.err.empty() && o.out.empty()) {
    ErrorInfo e;
    const std::size_t from = o.err.rfind('\n', o.err.size() - 2);
    e.message = o.err.substr(from == std::string::npos ? 0 : from + 1);
    e.message.pop_back();
    e.file = name;
    e.reason = e.message;
    // The frame's own "out of memory" (the run's first memory) names no quantity.
    const std::string oom = ": out of memory";
    if (e.message.size() >= oom.size() &&
        e.message.compare(e.message.size() - oom.size(), oom.size(), oom) == 0)
      o.out_of_memory = true;
    o.error = e;
  }
  return o;
}

// One worker of a batch: takes the next request until none is left or the batch is stopped.
// Nothing may leave it: memory that runs out outside the frame (for the outcome's strings)
// becomes that run's error.
void work(const std::vector<RunRequest>& requests, std::vector<RunOutcome>& outcomes,
          std::atomic<std::size_t>& next, const StopControl& control, bool ask_host) {
  for (std::size_t k = next++; k < requests.size() && !stopped(control); k = next++) {
    try {
      outcomes[k] = run_one(requests[k], control, ask_host);
    } catch (const std::bad_alloc&) {
      outcomes[k] = refused(requests[k].program, {requests[k].name, "out of memory"});
      outcomes[k].out_of_memory = true;
    } catch (const std::exception& e) {
      outcomes[k] = refused(requests[k].program, {requests[k].name, e.what()});
    }
  }
}

// How often the calling thread asks the host while it waits for the workers.
constexpr std::chrono::milliseconds kWaitPoll{10};

}  // namespace

std::vector<RunOutcome> run_all(const std::vector<RunRequest>& requests, int threads,
                                const StopControl& control) {
  for (const RunRequest& r : requests) find_program(r.program);
  std::vector<RunOutcome> outcomes(requests.size());
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(threads),
                                                    std::max<std::size_t>(1, requests.size()));
  std::atomic<int> own_stop{0};
  StopControl shared{control.stop != nullptr ? control.stop : &own_stop, control.poll};
  std::atomic<std::size_t> next{0};
  if (workers == 1) {
    work(requests, outcomes, next, shared, true);
    return outcomes;
  }
  // The workers only look at the shared stop; this thread waits, asking the host meanwhile.
  std::mutex m;
  std::condition_variable ended;
  std::size_t finished = 0;
  std::vector<std::jthread> pool;
  try {
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t)
      pool.emplace_back([&] {
        work(requests, outcomes, next, shared, false);
        const std::lock_guard lock(m);
        ++finished;
        ended.notify_one();
      });
  } catch (const std::exception& e) {  // std::system_error, or std::bad_alloc for its state
    const std::size_t started = pool.size();
    shared.stop->store(SIGINT);
    pool.clear();  // joins
    throw ThreadStartError("cannot start thread " + std::to_string(started + 1) + " of " +
                           std::to_string(workers) + " for the runs: " + e.what() +
                           " (ask for fewer threads)");
  }
  std::unique_lock lock(m);
  for (;;) {
    if (ended.wait_for(lock, kWaitPoll, [&] { return finished == pool.size(); })) break;
    if (!shared.poll || stopped(shared)) continue;
    lock.unlock();
    if (const int sig = shared.poll(); sig != 0) shared.stop->store(sig);
    lock.lock();
  }
  lock.unlock();
  pool.clear();  // joins
  return outcomes;
}

}  // namespace nlbar::inmem
