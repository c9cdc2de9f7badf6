// The output files of a run: an unbuffered stream buffer on a locked descriptor.
#include "common/output/outfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/stop/stop.h"

namespace nlbar {

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::open(const std::string& name, const std::string& what) {
  // No O_TRUNC: a file that another run holds, or that this run never starts on, keeps what
  // it has. Opened before it is locked, so a refusal changes nothing but the access time.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) throw InputError(name, "cannot create the " + what + ": " + std::strerror(errno));
  struct stat st {};
  regular_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // Only a regular file is locked: two runs may well both write to /dev/null or a terminal.
  // A file system without locks (some network mounts) is written unlocked, as before.
  if (regular_ && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    throw InputError(name, "the " + what +
                               " is being written by another run (it is locked); refusing to "
                               "write it too");
  }
  fd_ = fd;
}

// Before the first `first` bytes go to the file. Old text that those bytes cover entirely is
// simply written over, from the start of the file: a truncation costs the file system far
// more than the write (on ext4 a tenth to half a millisecond for a small file written a moment
// before, as in a study that runs the same input again, against a few microseconds; and even
// of an empty file it has all its data flushed at the close). A longer old text is emptied.
bool OutputFile::start(std::size_t first) {
  if (started_) return error_ == 0;
  started_ = true;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  if (!regular_) return true;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) > first) {
    if (::ftruncate(fd_, 0) != 0) error_ = errno;
  } else {
    old_size_ = static_cast<std::size_t>(st.st_size);
  }
  return error_ == 0;
}

bool OutputFile::put(const char* s, std::size_t n) {
  if (!start(n)) return false;
  while (n > 0) {
    const ssize_t w = ::write(fd_, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      error_ = w < 0 ? errno : EIO;
      // A write that stopped inside the old text it was to cover leaves none of it behind.
      if (old_size_ > written_ && regular_) {
        static_cast<void>(::ftruncate(fd_, static_cast<off_t>(written_)));
      }
      return false;
    }
    s += w;
    n -= static_cast<std::size_t>(w);
    written_ += static_cast<std::size_t>(w);
  }
  return true;
}

OutputFile::int_type OutputFile::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : traits_type::eof();
  const char ch = traits_type::to_char_type(c);
  return put(&ch, 1) ? c : traits_type::eof();
}

std::streamsize OutputFile::xsputn(const char* s, std::streamsize n) {
  return put(s, static_cast<std::size_t>(n)) ? n : 0;
}

int OutputFile::sync() {
  return start(0) ? 0 : -1;
}

bool OutputFile::close() {
  if (fd_ < 0) return error_ == 0;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && error_ == 0) error_ = errno;
  return error_ == 0;
}

std::string write_error_reason(const std::streambuf* out) {
  const auto* f = dynamic_cast<const OutputFile*>(out);
  if (f == nullptr || f->error() == 0) return "";
  return std::string(": ") + std::strerror(f->error());
}

}  // namespace nlbar
