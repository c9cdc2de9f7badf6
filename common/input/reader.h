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
// When a read is complete, the text after its last value on the same line is looked at: if it
// begins like a number (a decimal comma, or one value more than the read takes) it is warned
// about, since it is read as a comment. A warning goes to the reader's Warnings; text that
// begins with a letter or any other mark is a comment as intended.
//
// A comma between a value that ends in a digit and one that begins with a digit, with no blank
// around it (`2,0E5`), separates two values like any comma, but is most likely a decimal comma.
// It draws nothing on its own; the first such place of a read is kept (joined()) so that any
// warning or refusal of the record names it instead of the values that merely shifted. A read
// whose values are all separated by bare commas (`4,1,2.0E5`) uses commas as its separators,
// and has no joined place.
//
// Usage:
//   auto r = IR.read();
//   r(NV, "NV"); r(EA, "EA");
//   for (int i = 0; i < NV; ++i) r(QFI[i], "QFI", i + 1);
//   r.finish();
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace nlbar {

// Where the warnings of a run go: values the programs accept but that are almost always a
// slip. Each is one line on `err` prefixed by "<program>: "; under `strict` it is an
// InputError instead, so the run is refused. Without `err` warnings are dropped.
struct Warnings {
  std::ostream* err = nullptr;
  std::string program;
  bool strict = false;
};

// A place where two values of a read were written joined by a comma: "E = 2" and "ARA = 0E5"
// on `line`, written `2,0E5`. Empty (line 0) when the read has none.
struct Joined {
  int line = 0;
  std::string first, second, written;
  bool empty() const { return line == 0; }
};

// "E = 2 and ARA = 0E5 were written `2,0E5`: a decimal comma?"
std::string joined_text(const Joined& j);

class Reader {
 public:
  // `file` names the input in messages.
  Reader(std::istream& in, std::string file);

  class Read {
   public:
    // A read is handed on, never shared: the one left behind no longer ends it.
    Read(Read&& o) noexcept : r_(o.r_), serial_(o.serial_) { o.r_ = nullptr; }
    Read& operator=(Read&& o) noexcept {
      r_ = o.r_;
      serial_ = o.serial_;
      o.r_ = nullptr;
      return *this;
    }
    // The read is complete: the text after its last value is looked at, which may warn or,
    // under --strict, throw InputError. A read left without it (an error unwinding it) is
    // looked at when the next read starts.
    void finish();
    // Reads the next value of this read into v (unchanged for a null value or after a slash).
    // `name` and `index` name the quantity in messages: ("IBC", 3) is "IBC(3)".
    void operator()(int& v, std::string_view name, int index = 0);
    void operator()(double& v, std::string_view name, int index = 0);

   private:
    friend class Reader;
    explicit Read(Reader& r);
    Reader* r_;
    int serial_;
  };

  // Starts the next read: skips what is left of the line of the previous read.
  Read read();

  const std::string& file() const { return file_; }
  // Line number (from 1) and text of the last value taken, for the messages of input checks.
  int last_line() const { return last_line_; }
  const std::string& last_text() const { return last_text_; }

  void set_warnings(Warnings w) { warnings_ = std::move(w); }
  // Warns about `value` of `quantity`, read on `line`, with `what` (the consequence) after
  // it: "<file>, line <n>: <quantity> = <value> <what>". Under --strict throws InputError.
  void warn(int line, const std::string& quantity, const std::string& value,
            const std::string& what) const;
  // Warns that the values of `j` were joined by a comma, in place of a warning of its record.
  void warn_joined(const Joined& j) const;
  // The joined place of the current read (or of the last one, once it is complete), and
  // whether a warning of that read has named it already.
  const Joined& joined() const { return spaced_ ? joined_ : kNoJoin; }
  bool joined_told() const { return joined_told_; }
  static inline const Joined kNoJoin{};
  // A warning on a value of the current read: the joined place once, when the read has one
  // (later warnings of the read follow from it and are dropped), else warn().
  void warn_in_read(int line, const std::string& quantity, const std::string& value,
                    const std::string& what);

 private:
  friend class Read;
  // Longest value text accepted; a longer one is an error, so no value is ever stored in a
  // buffer that grows with the input.
  static constexpr std::size_t kMaxToken = 100;
  static constexpr std::size_t kBufSize = 65536;
  // Characters of a too-long value that its message shows.
  static constexpr std::size_t kShownOfLong = 16;
  enum class Tok { kValue, kNull, kSlash, kEnd };

  void end_read(int serial);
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
                         std::string_view name, int index);
  void note_join();
  void complete_join(std::string_view name, int index, const std::string& value);
  [[noreturn]] void fail_control(int c, std::string_view name, int index, bool is_int);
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
  std::string_view last_name_;  // quantity of the last value taken (names are static text)
  int last_index_ = 0;
  std::string_view prev_name_;  // quantity of the value before the one being taken
  int prev_index_ = 0;
  bool adjacent_ = false;      // nothing lies between the last value's text and the next character
  bool join_pending_ = false;  // a comma joined the last value to the digits that follow
  Joined pending_;             // its first half, while the second is being taken
  Joined joined_;
  bool joined_told_ = false;
  bool spaced_ = false;     // two values of the current read are separated by a blank on one line
  int serial_ = 0;          // number of the current read
  bool unchecked_ = false;  // the current read's trailing text is not yet looked at
  Warnings warnings_;
};

}  // namespace nlbar
