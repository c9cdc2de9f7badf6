// An interrupt (SIGINT, SIGTERM) of a program run from the command line. The handler that
// program_main installs only notes the signal; the run notices it between two report
// statements or two increments, so that the report ends with a whole line, its files are
// flushed and closed and a restart file is left as it was. Before the run has opened its
// outputs there is nothing to keep whole, and the handler ends the process at once.
//
// A run inside a test or a fuzzer installs no handler and is never interrupted. A host that
// runs programs in its own process (the Python module) may stop the runs of one thread by a
// poll of its own, asked at the same boundaries.
#pragma once

namespace nlbar {

// A run stopped by a signal; the frame turns it into "interrupted" and exit code 128 + signal.
struct Interrupted {
  int signal;
};

// Throws Interrupted when a signal has been noted.
void check_interrupt();
// The signal noted so far, or 0.
int interrupt_signal();

// Installs the handler for SIGINT and SIGTERM; `program` (lower case) prefixes the message
// written when the signal ends the process before its run has begun.
void install_interrupt_handler(const char* program);
// From here on the handler only notes a signal: the run has outputs to close.
void defer_interrupts();

// A host's poll: returns the signal to stop the run with, or 0 to go on.
struct InterruptPoll {
  int (*poll)(void* context) = nullptr;
  void* context = nullptr;
};

// Makes check_interrupt ask `poll` in this thread while the object lives.
class ScopedInterruptPoll {
 public:
  explicit ScopedInterruptPoll(InterruptPoll poll);
  ~ScopedInterruptPoll();
  ScopedInterruptPoll(const ScopedInterruptPoll&) = delete;
  ScopedInterruptPoll& operator=(const ScopedInterruptPoll&) = delete;

 private:
  InterruptPoll outer_;
};

}  // namespace nlbar
