// Reading a text file one line at a time in bounded memory: a report or a trace of any size
// needs no more than one line held at once, and a file that is not text (a device that never
// ends a line) is refused at its first overlong line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace barpath {

// A file that cannot be read as a report or trace, with the whole message line (without
// "barpath: ").
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for a file that is neither.
extern const char* const kNotARun;  // "not a report or trace of " and the programs

// No line of a report or a trace comes near this length.
constexpr size_t kMaxLine = 4096;

class LineReader {
 public:
  // Opens `file`; throws ReportError when it cannot be opened.
  explicit LineReader(const std::string& file);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its LF and a CR before it; false at the end. A last line without
  // its line end is not returned: a report cut off by a stopped program may end in the middle
  // of a line, and a number cut short would read as another number. Throws ReportError on a
  // read error or a line longer than kMaxLine.
  bool next(std::string& line);
  // The same as a view of the reader's buffer, valid until the next call.
  bool next(std::string_view& line);
  // After next() returned false: whether the file ended inside a line (the bytes of a line
  // without its line end were left unread).
  bool cut() const { return at_ < end_; }
  // Number of the line last returned, from 1.
  long long number() const { return number_; }
  const std::string& name() const { return name_; }

 private:
  // Read in blocks far longer than a line: a line is found with one memchr and copied once.
  static constexpr size_t kBlock = 1 << 16;
  bool fill();

  std::string name_;
  int fd_ = -1;
  std::vector<char> buf_;
  size_t at_ = 0, end_ = 0;  // the unread bytes
  long long number_ = 0;
};

}  // namespace barpath
