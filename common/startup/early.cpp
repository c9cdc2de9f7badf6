// Linked into the four programs only: out of memory before main() (the usage texts and input
// record tables are built then) or where not even an exception can be made ends the process
// with one line and exit code 2 instead of an abort. The handler is installed by the first
// initializer that runs, before any that allocates.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

[[noreturn]] void on_terminate() {
  // A terminate with no exception at all comes from a throw that found no memory for its
  // exception; a bad_alloc nobody caught can only come from start-up or shutdown.
  bool memory = true;
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      memory = false;
    }
  }
  if (!memory) std::abort();
  const char* name = program_invocation_short_name;
  const char tail[] = ": out of memory\n";
  ssize_t ignored = ::write(2, name, std::strlen(name));
  ignored = ::write(2, tail, sizeof tail - 1);
  static_cast<void>(ignored);
  ::_exit(2);
}

struct InstallEarly {
  InstallEarly() { std::set_terminate(on_terminate); }
};
// GCC and Clang run initializers of a lower priority number first, before those of the
// default priority in every file of the program and its static runtime.
__attribute__((init_priority(101))) InstallEarly install_early;

}  // namespace
