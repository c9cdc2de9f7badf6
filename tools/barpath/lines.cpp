// Bounded line reading (lines.h).
#include "tools/barpath/lines.h"

#include <cerrno>
#include <cstring>

namespace barpath {

// Reads text through C stdio one byte at a time: the constructor opens the file in binary mode,
// and next() builds each line and counts it in number_ once its LF is seen.
LineReader::LineReader(const std::string& file) : name_(file) {
  f_ = std::fopen(file.c_str(), "rb");
  if (!f_) throw ReportError(file + ": cannot open the file (" + std::strerror(errno) + ")");
}

LineReader::~LineReader() {
  if (f_) std::fclose(f_);
}

bool LineReader::next(std::string& line) {
  line.clear();
  for (;;) {
    int c = std::getc(f_);
    if (c == EOF) {
      if (std::ferror(f_)) {
        throw ReportError(name_ + ": cannot read the file (" + std::strerror(errno) + ")");
      }
      return false;
    }
    if (c == '\n') break;
    // The limit counts a CR too, as it is dropped only after the LF: 4096 bytes pass, one more
    // throws.
    if (line.size() >= kMaxLine) {
      throw ReportError(name_ + ", line " + std::to_string(number_ + 1) + ": longer than " +
                        std::to_string(kMaxLine) +
                        " characters, which no line of a report or trace is");
    }
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++number_;
  return true;
}

}  // namespace barpath
