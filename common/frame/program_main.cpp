// main() of every program: the process-wide set-up a run from the command line needs and a
// run inside a test must not have (signals, standard descriptors), then the frame.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "common/frame/frame.h"
#include "common/stop/interrupt.h"

namespace nlbar {

int program_main(const ProgramInfo& info, int argc, char** argv,
                 const std::function<void(Units&)>& body) {
  // A standard descriptor that the caller closed would be taken by the first file the run
  // opens, and the console lines would land in the report: each is held by /dev/null instead.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (got >= 0 && got != fd) ::close(got);
    }
  // A console that has gone away (standard output a pipe whose reader has ended) must not
  // kill the run before its report is closed: the frame says the lost stop message instead,
  // with exit code 2, once the report is whole.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit makes the write that passes it fail ("File too large"), which ends the
  // run through its write error, the restart file's temporary removed, instead of killing it.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string prog = info.name;
  for (char& c : prog) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  install_interrupt_handler(prog.c_str());
  std::vector<std::string> args(argv + 1, argv + argc);
  Console console{std::cin, std::cout, std::cerr, nullptr, STDOUT_FILENO, STDERR_FILENO};
  return run_program(info, args, console, body);
}

}  // namespace nlbar
