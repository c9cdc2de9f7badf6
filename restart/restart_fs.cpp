// The file-system side of the restart files: the lock on RESOUT, non-blocking opens, the
// replacement of RESOUT through an unnamed or randomly named temporary, and the test hook.
#include "restart/restart_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "common/stop/interrupt.h"
#include "common/stop/stop.h"

namespace nlbar::arc {

namespace {

namespace fs = std::filesystem;

std::string directory_of(const std::string& file) {
  const fs::path dir = fs::path(file).parent_path();
  return dir.empty() ? "." : dir.string();
}

// ".<name>." + 16 hexadecimal digits + ".tmp": the only names this program's temporaries have.
std::string temporary_prefix(const std::string& file) {
  return "." + fs::path(file).filename().string() + ".";
}
constexpr std::size_t kRandomDigits = 16;
constexpr const char* kTemporarySuffix = ".tmp";

bool is_temporary_name(const std::string& entry, const std::string& prefix) {
  const std::size_t suffix = std::strlen(kTemporarySuffix);
  if (entry.size() != prefix.size() + kRandomDigits + suffix) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  if (entry.compare(entry.size() - suffix, suffix, kTemporarySuffix) != 0) return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + kRandomDigits; ++i)
    if (std::strchr("0123456789abcdef", entry[i]) == nullptr || entry[i] == '\0') return false;
  return true;
}

std::string random_digits() {
  std::random_device rd;
  const unsigned long long v = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  char s[kRandomDigits + 1];
  std::snprintf(s, sizeof s, "%016llx", v);
  return s;
}

std::string what_it_is(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is a device, not a regular file";
}

// Writes all of `bytes` to `fd`; false with errno set when a write fails.
bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file that replacing `name` replaces: a symbolic link is followed to its target, which
// the user keeps the restart file in; any other name is the file itself.
std::string replaced_file(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  std::error_code ec;
  const fs::path target = fs::canonical(name, ec);
  return ec ? name : target.string();
}

// What the user set on the file `old` that the new file `fd` replaces: its permissions and,
// where the system lets this process give them, its owner and group. Set before anything is
// written, so the state is never readable under wider permissions than the old file's.
void keep_attributes(int fd, const std::string& old) {
  struct stat was {};
  struct stat now {};
  if (::stat(old.c_str(), &was) != 0 || !S_ISREG(was.st_mode) || ::fstat(fd, &now) != 0) return;
  if (was.st_uid != now.st_uid || was.st_gid != now.st_gid)
    static_cast<void>(::fchown(fd, was.st_uid, was.st_gid));
  static_cast<void>(::fchmod(fd, was.st_mode & 0777));
}

}  // namespace

RestartLock::~RestartLock() {
  if (fd_ >= 0) ::close(fd_);
}

void RestartLock::take(const std::string& file, const std::string& program) {
  // O_NONBLOCK: the file was found to be a regular file, but may have been swapped since.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // the later open of the file itself says what is wrong
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK)
      throw RunRefused(file, "another " + program +
                                 " is running with this restart file (it holds its lock); "
                                 "refusing to start");
    return;
  }
  fd_ = fd;
}

bool open_restart_file(const std::string& name) {
  // O_NONBLOCK: opening a FIFO that no process writes would wait forever.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  bool existed = true;
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    existed = false;
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  }
  if (fd < 0)
    throw RunRefused(name, std::string("cannot ") + (existed ? "open" : "create") +
                               " the restart file: " + std::strerror(errno));
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  const int err = errno;
  ::close(fd);
  if (!stated)
    throw RunRefused(name, std::string("cannot open the restart file: ") + std::strerror(err));
  if (!S_ISREG(st.st_mode))
    throw RunRefused(name, "cannot open the restart file: " + what_it_is(st.st_mode));
  return existed;
}

void refuse_read_only(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return;  // the replacement says what is wrong
  // No write permission for anyone is the user's mark of a file to keep, which a process
  // allowed to write it all the same (the superuser) respects as well.
  if ((st.st_mode & 0222) == 0)
    throw RunRefused(name, "cannot replace the restart file: it is read-only");
  if (::access(name.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS))
    throw RunRefused(name, std::string("cannot replace the restart file: ") + std::strerror(errno));
}

void remove_stale_temporaries(const std::string& name) {
  const std::string file = replaced_file(name);
  const std::string dir = directory_of(file);
  const std::string prefix = temporary_prefix(file);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (!is_temporary_name(entry, prefix)) continue;
    struct stat st {};
    if (::fstatat(dfd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dfd, entry.c_str(), 0);
  }
  ::closedir(d);
}

void replace_file(const std::string& name, std::string_view bytes, std::string_view what) {
  // Messages name the file as the user gave it; the work is done beside the file it reaches.
  const std::string file = replaced_file(name);
  const std::string dir = directory_of(file);
  std::string tmp;  // the name of our temporary once it has one
  auto fail = [&](const std::string& step, int fd) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!tmp.empty()) ::unlink(tmp.c_str());
    throw InputError(name, "cannot write the " + std::string(what) + " (" + step + "): " + why);
  };
  // An unnamed file: nothing to collide with, nothing left behind by a run killed before it
  // is complete. Once whole it gets a fresh random name (linkat never replaces a file), which
  // the rename then moves over RESOUT.
  const std::string prefix = (fs::path(dir) / temporary_prefix(file)).string();
  bool linked = false;
  if (int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); fd >= 0) {
    keep_attributes(fd, file);
    if (!write_all(fd, bytes)) fail("writing", fd);
    if (::fsync(fd) != 0) fail("flushing", fd);
    test_hold("temporary");
    const std::string from = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
      tmp = prefix + random_digits() + kTemporarySuffix;
      linked = ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!linked) {
        const bool taken = errno == EEXIST;
        tmp.clear();
        if (!taken) break;  // no /proc to link through: written again under a name below
      }
    }
    if (::close(fd) != 0) fail("closing", -1);
  }
  // Where the file system has no unnamed files: a fresh name with a random part, opened
  // exclusively, so that it can be no other process's file.
  if (!linked) {
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      tmp = prefix + random_digits() + kTemporarySuffix;
      fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int err = errno;
        tmp.clear();
        errno = err;
        if (err != EEXIST) break;
      }
    }
    if (fd < 0) fail("creating a temporary file in " + dir, -1);
    keep_attributes(fd, file);
    if (!write_all(fd, bytes)) fail("writing " + tmp, fd);
    if (::fsync(fd) != 0) fail("flushing " + tmp, fd);
    test_hold("temporary");
    if (::close(fd) != 0) fail("closing " + tmp, -1);
  }
  // The last moment at which an interrupt leaves RESOUT as it was.
  try {
    check_interrupt();
  } catch (const Interrupted&) {
    ::unlink(tmp.c_str());
    throw;
  }
  if (std::rename(tmp.c_str(), file.c_str()) != 0) fail("renaming", -1);
  tmp.clear();
  // The rename is in the directory: flushing it keeps the new RESOUT over a power loss. Some
  // file systems cannot flush a directory (EINVAL), which they do not need.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    if (::fsync(dfd) != 0 && errno != EINVAL && errno != EROFS) fail("flushing " + dir, dfd);
    ::close(dfd);
  }
}

#ifdef NLBAR_TEST_HOOKS
void test_hold(std::string_view point) {
  const char* hold = std::getenv("NLBAR_TEST_HOLD");
  if (hold == nullptr) return;
  const std::string_view h(hold);
  if (h.size() <= point.size() || h.substr(0, point.size()) != point || h[point.size()] != ':')
    return;
  const std::string file(h.substr(point.size() + 1));
  if (std::FILE* f = std::fopen(file.c_str(), "w")) std::fclose(f);
  for (int i = 0; i < 6000 && ::access(file.c_str(), F_OK) == 0 && interrupt_signal() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
#else
void test_hold(std::string_view) {}
#endif

}  // namespace nlbar::arc
