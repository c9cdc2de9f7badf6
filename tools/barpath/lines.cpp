// Bounded line reading (lines.h).
#include "tools/barpath/lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace barpath {

LineReader::LineReader(const std::string& file) : name_(file), buf_(kBlock) {
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw ReportError(file + ": cannot open the file (" + std::strerror(errno) + ")");
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Moves the unread bytes to the front of the buffer and reads more after them; false at the
// end of the file.
bool LineReader::fill() {
  if (at_ > 0) {
    std::memmove(buf_.data(), buf_.data() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ReportError(name_ + ": cannot read the file (" + std::strerror(errno) + ")");
    end_ += static_cast<size_t>(n);
    return n > 0;
  }
}

bool LineReader::next(std::string& line) {
  std::string_view v;
  const bool got = next(v);
  line.assign(v);
  return got;
}

bool LineReader::next(std::string_view& line) {
  size_t scanned = 0;  // bytes after at_ known to hold no line end
  for (;;) {
    const char* from = buf_.data() + at_ + scanned;
    const void* lf = std::memchr(from, '\n', end_ - at_ - scanned);
    if (lf != nullptr) {
      const size_t len = static_cast<size_t>(static_cast<const char*>(lf) - buf_.data()) - at_;
      if (len > kMaxLine) break;
      line = std::string_view(buf_.data() + at_, len);
      at_ += len + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ++number_;
      return true;
    }
    scanned = end_ - at_;
    if (scanned > kMaxLine) break;
    if (!fill()) {
      line = {};
      return false;  // a last line without its line end is not returned
    }
  }
  throw ReportError(name_ + ", line " + std::to_string(number_ + 1) + ": longer than " +
                    std::to_string(kMaxLine) +
                    " characters, which no line of a report or trace is");
}

}  // namespace barpath
