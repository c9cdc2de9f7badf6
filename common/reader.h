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
// before a read is complete throws InputError naming the file, the unit, the line, the text
// found and the quantity expected.
//
// Usage:
//   auto r = IR.read();
//   r(NV, "NV"); r(EA, "EA");
//   for (int i = 0; i < NV; ++i) r(QFI[i], "QFI", i + 1);
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace nlbar {

class Reader {
 public:
  // `file` names the input in messages; `unit` is its unit number (5).
  Reader(std::istream& in, std::string file, int unit = 5);

  class Read {
   public:
    // Reads the next value of this read into v (unchanged for a null value or after a slash).
    // `name` and `index` name the quantity in messages: ("IBC", 3) is "IBC(3)".
    void operator()(int& v, std::string_view name, int index = 0);
    void operator()(double& v, std::string_view name, int index = 0);

   private:
    friend class Reader;
    explicit Read(Reader& r) : r_(r) {}
    Reader& r_;
  };

  // Starts the next read: skips what is left of the line of the previous read.
  Read read();

  const std::string& file() const { return file_; }
  int unit() const { return unit_; }
  // Line number (from 1) and text of the last value taken, for the messages of input checks.
  int last_line() const { return last_line_; }
  const std::string& last_text() const { return last_text_; }

 private:
  friend class Read;
  enum class Tok { kValue, kNull, kSlash, kEnd };
  struct Item;
  // Implementation state (reader.cpp).
  int next_char();
  int peek_char();
  Tok next_item(std::string_view name, int index);

  std::istream& in_;
  std::string file_;
  int unit_;
  int line_ = 1;          // line of the next character
  bool at_line_start_ = true;
  bool read_ended_ = false;  // a slash ended the current read
  int repeat_left_ = 0;      // values still to come from an r*value
  bool repeat_null_ = false;
  std::string token_;        // text of the current value
  std::string repeat_text_;
  int last_line_ = 0;
  std::string last_text_;
  char buf_[65536];
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

}  // namespace nlbar
