// Standard output or standard error found to be one of the run's files, by device and inode.
#include "common/frame/console_alias.h"

#include <sys/stat.h>

namespace nlbar {

namespace {

// Whether descriptor `fd` is the regular file `name` names (any name or link of it).
bool is_file(int fd, const std::string& name) {
  struct stat at_fd {};
  struct stat at_name {};
  if (fd < 0 || ::fstat(fd, &at_fd) != 0 || !S_ISREG(at_fd.st_mode)) return false;
  return ::stat(name.c_str(), &at_name) == 0 && at_name.st_dev == at_fd.st_dev &&
         at_name.st_ino == at_fd.st_ino;
}

}  // namespace

std::optional<InputError> console_alias(ConsoleFds fds, const std::vector<RunFile>& files) {
  struct Stream {
    int fd;
    const char* name;
    const char* lines;  // what the program writes to it
  };
  const Stream streams[] = {{fds.out, "standard output", "the stop message"},
                            {fds.err, "standard error", "error lines"}};
  for (const Stream& c : streams)
    for (const RunFile& f : files)
      if (is_file(c.fd, f.name))
        return InputError(f.name, std::string(c.name) + " is " + f.what + "; refusing to write " +
                                      c.lines + " into it");
  return std::nullopt;
}

}  // namespace nlbar
