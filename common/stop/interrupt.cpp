// The interrupt flag. It is the one piece of state the programs share process-wide: a signal
// handler can reach nothing else. Lock-free atomics are safe to touch from a handler, and a
// run that installs no handler only ever reads 0.
#include "common/stop/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace nlbar {

namespace {

std::atomic<int> g_signal{0};     // the signal noted, 0 for none
std::atomic<bool> g_deferred{0};  // the run has begun: note, do not end the process
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// A host's poll for the runs of this thread: per thread, since runs of one process go on side
// by side in threads and each host call stops only its own.
thread_local InterruptPoll t_poll;

// "<program>: interrupted by SIGINT\n" and the same for SIGTERM, made before any signal can
// come, for the handler to write as it stands.
char g_message_int[96];
char g_message_term[96];

void make_message(char* out, const char* program, const char* signal) {
  out[0] = '\0';
  std::strncat(out, program, 48);
  std::strcat(out, ": interrupted by ");
  std::strcat(out, signal);
  std::strcat(out, "\n");
}

extern "C" void on_signal(int sig) {
  if (!g_deferred.load()) {
    const char* m = sig == SIGINT ? g_message_int : g_message_term;
    const ssize_t ignored = ::write(2, m, std::strlen(m));
    static_cast<void>(ignored);
    ::_exit(128 + sig);
  }
  int none = 0;
  g_signal.compare_exchange_strong(none, sig);
}

}  // namespace

void check_interrupt() {
  if (const int sig = g_signal.load(std::memory_order_relaxed); sig != 0) throw Interrupted{sig};
  if (t_poll.poll != nullptr)
    if (const int sig = t_poll.poll(t_poll.context); sig != 0) throw Interrupted{sig};
}

ScopedInterruptPoll::ScopedInterruptPoll(InterruptPoll poll) : outer_(t_poll) {
  t_poll = poll;
}

ScopedInterruptPoll::~ScopedInterruptPoll() {
  t_poll = outer_;
}

int interrupt_signal() {
  return g_signal.load(std::memory_order_relaxed);
}

void install_interrupt_handler(const char* program) {
  make_message(g_message_int, program, "SIGINT");
  make_message(g_message_term, program, "SIGTERM");
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  // Interrupted system calls are restarted: the writes of the run go on whole, and the flag
  // is seen at the next statement.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void defer_interrupts() {
  g_deferred.store(true);
}

}  // namespace nlbar
