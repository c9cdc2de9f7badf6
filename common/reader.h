// The free-form (list-directed) reader of the input file.
//
// Each read starts at the beginning of the next line; values are separated by blanks, tabs,
// commas or line ends; a read goes on over as many lines as it needs and the rest of its last
// line is skipped, so text after the values is a comment. r*value repeats a value r times, r*
// alone gives r null values; a null value (two commas in a row, or r*) leaves its variable
// unchanged; a slash ends the read and leaves its remaining variables unchanged.
// Integers are whole numbers; reals take any ordinary form (1, 1., .5, -2.5E3, 1.5d-3, +4).
//
// A value that is not of its type, a number out of range for its type, or the end of the file
// before a read is complete throws InputError naming the file, the line, the quantity and the
// text found: `in.dat, line 3: EA = "1,5e3x": not a real number`.
//
// Usage:
//   auto r = IR.read();
//   r(NV, "NV"); r(EA, "EA");
//   for (int i = 0; i < NV; ++i) r(QFI[i], "QFI", i + 1);
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace nlbar {

class Reader {
 public:
  // `file` names the input in messages.
  Reader(std::istream& in, std::string file);

  class Read {
   public:
    // Reads the next value of this read into v (unchanged for a null value or after a slash).
    // `name` and `index` name the quantity in messages: ("IBC", 3) is "IBC(3)".
    void operator()(int& v, std::string_view name, int index = 0);
    void operator()(double& v, std::string_view name, int index = 0);

   private:
    friend class Reader;
    explicit Read(Reader& r) : r_(&r) {}
    Reader* r_;
  };

  // Starts the next read: skips what is left of the line of the previous read.
  Read read();

  const std::string& file() const { return file_; }
  // Line number (from 1) and text of the last value taken, for the messages of input checks.
  int last_line() const { return last_line_; }
  const std::string& last_text() const { return last_text_; }

 private:
  friend class Read;
  // Longest value text accepted; a longer one is an error, so no value is ever stored in a
  // buffer that grows with the input.
  static constexpr std::size_t kMaxToken = 100;
  static constexpr std::size_t kBufSize = 65536;
  // Characters of a too-long value that its message shows.
  static constexpr std::size_t kShownOfLong = 16;
  enum class Tok { kValue, kNull, kSlash, kEnd };

  void refill();
  int peek();
  void skip_line();
  void count_line();
  Tok next_item(std::string_view name, int index, bool is_int);
  bool next_value(std::string_view name, int index, bool is_int);
  void take(int& v, std::string_view name, int index);
  void take(double& v, std::string_view name, int index);
  void keep(int v);
  void keep(double v);
  [[noreturn]] void fail(int line, std::string value, const std::string& reason,
                         std::string_view name, int index) const;
  [[noreturn]] void fail_control(int c, std::string_view name, int index, bool is_int) const;
  [[noreturn]] void fail_cr_only() const;
  std::string quoted_token() const;
  std::string quoted(std::size_t from, std::size_t n) const;
  int eof_line() const;

  std::istream& in_;
  std::string file_;
  std::unique_ptr<char[]> buf_;  // fixed window on the stream
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool filled_ = false;       // the stream has been read from (a byte-order mark is skipped)
  bool cr_only_ = false;      // a CR passed on line 1 in a stretch with no line feed
  char last_byte_ = 0;        // last byte of the stream so far, for the line of an end of file
  int line_ = 1;              // line of the next character
  bool started_ = false;      // a read has been started, so the next one skips a line
  bool read_ended_ = false;   // a slash ended the current read
  bool sep_pending_ = false;  // a value was taken and its separating comma is not yet seen
  int repeat_left_ = 0;       // values still to come from an r*value or r*
  bool repeat_null_ = false;
  char tok_[kMaxToken];  // text of the current item as written, r* included
  std::size_t tok_len_ = 0;
  std::size_t val_off_ = 0;  // start of the value after an r*
  int tok_line_ = 0;
  int last_line_ = 0;
  std::string last_text_;
};

}  // namespace nlbar
