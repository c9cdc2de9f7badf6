// The free-form reader: a fixed window on the input stream and a tokenizer for values, nulls
// and slashes.
//
// Nothing here grows with the input: the stream is read through one 64 KiB buffer, a value's
// text is held in a fixed array of kMaxToken characters, and the rest of a line after a read is
// skipped by scanning the buffer for the line feed without storing what it passes.
//
// The conversion of a value's text to an integer or a real is in reader_values.cpp.
#include "common/input/reader.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "common/input/reader_text.h"
#include "common/stop/stop.h"

namespace nlbar {

using namespace reader_text;

Reader::Reader(std::istream& in, std::string file)
    : in_(in), file_(std::move(file)), buf_(new char[kBufSize]) {
  last_text_.reserve(kMaxToken);
}

void Reader::refill() {
  pos_ = 0;
  len_ = 0;
  if (eof_) return;
  in_.read(buf_.get(), static_cast<std::streamsize>(kBufSize));
  len_ = static_cast<std::size_t>(in_.gcount());
  if (len_ == 0) {
    eof_ = true;
    return;
  }
  last_byte_ = buf_[len_ - 1];
  // Editors on some systems open a file with the UTF-8 byte-order mark; it is no data.
  if (!filled_) {
    filled_ = true;
    if (len_ >= 3 && std::memcmp(buf_.get(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    if (pos_ == len_) refill();
  }
}

inline int Reader::peek() {
  if (pos_ == len_) refill();
  return pos_ < len_ ? static_cast<unsigned char>(buf_[pos_]) : -1;
}

// Line numbers are ints, as every integer of the programs; a file with more lines than an int
// counts is refused rather than numbered wrongly.
void Reader::count_line() {
  if (line_ == std::numeric_limits<int>::max())
    throw InputError(file_, line_, "the file has more lines than can be counted");
  ++line_;
}

void Reader::skip_line() {
  for (;;) {
    if (pos_ == len_) {
      refill();
      if (len_ == 0) return;
    }
    const char* from = buf_.get() + pos_;
    const void* lf = std::memchr(from, '\n', len_ - pos_);
    if (lf != nullptr) {
      pos_ += static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
      count_line();
      cr_only_ = false;
      return;
    }
    // A stretch without a line feed: in a file whose lines end in CR alone, everything after
    // the first read would be skipped as one comment. Noted while no line has ended, for the
    // message of the read that then fails.
    if (line_ == 1 && std::memchr(from, '\r', len_ - pos_) != nullptr) cr_only_ = true;
    pos_ = len_;
  }
}

// Looks at the text after the last value of read `serial`, on its line: the blanks and the
// comma that separate, then the first word. Only that much of the line is consumed, never its
// line end, so the next read still skips the rest as a comment.
void Reader::end_read(int serial) {
  if (serial != serial_ || !unchecked_) return;
  unchecked_ = false;
  if (read_ended_ || repeat_left_ > 0 || last_name_.empty()) return;
  bool comma = sep_pending_;
  bool blank = false;
  for (;;) {
    const int c = peek();
    if (c < 0) return;
    const unsigned char k = kClass[static_cast<unsigned>(c)];
    if (k == kBlank || (k == kComma && comma)) {
      comma = comma && k != kComma;
      blank = blank || k == kBlank;
      ++pos_;
      continue;
    }
    if (k != kText) return;
    break;
  }
  constexpr std::size_t kShown = 24;
  std::string word;
  bool cut = false;
  for (int c = peek(); c >= 0 && kClass[static_cast<unsigned>(c)] == kText; c = peek()) {
    if (word.size() < kShown)
      word.push_back(static_cast<char>(c));
    else
      cut = true;
    ++pos_;
  }
  // Like a number: a digit, or a sign or a point before one.
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i < word.size() && word[i] == '.') ++i;
  if (i == word.size() || !is_digit(word[i])) return;
  // A number set off by a blank: the line separates its values by blanks (see next_item).
  if (blank) spaced_ = true;
  warn_in_read(last_line_, quantity(last_name_, last_index_), last_text_,
               "is followed by \"" + word + (cut ? "...\"" : "\"") +
                   ", which is not read: a decimal comma, or one value too many?");
}

Reader::Read::Read(Reader& r) : r_(&r), serial_(r.serial_) {}

void Reader::Read::finish() {
  if (r_ == nullptr) return;
  Reader& r = *r_;
  r_ = nullptr;
  r.end_read(serial_);
}

Reader::Read Reader::read() {
  end_read(serial_);
  ++serial_;
  unchecked_ = true;
  // The previous read stopped right after its last item; its line is finished here, so text
  // after the values of a read is a comment.
  if (started_) skip_line();
  started_ = true;
  read_ended_ = false;
  sep_pending_ = false;
  repeat_left_ = 0;
  adjacent_ = false;
  join_pending_ = false;
  joined_ = {};
  joined_told_ = false;
  spaced_ = false;
  return Read(*this);
}

// The line an end of file is reported on: the last line of the file, also when that line has
// its line feed.
int Reader::eof_line() const {
  return (last_byte_ == '\n' && line_ > 1) ? line_ - 1 : line_;
}

// A value that cannot be taken in a read with a joined place is refused naming the place: the
// value at fault is most likely the second half of a decimal number.
void Reader::fail(int line, std::string value, const std::string& reason, std::string_view name,
                  int index) {
  if (join_pending_) {
    // The value after the joined comma is refused as soon as it is read: a blank after it
    // shows the line's style as well as one before it would.
    if (const int c = peek(); c >= 0 && kClass[static_cast<unsigned>(c)] == kBlank) spaced_ = true;
    std::string text;
    for (std::size_t i = 0; i < tok_len_; ++i)
      append_escaped_byte(text, static_cast<unsigned char>(tok_[i]));
    complete_join(name, index, text);
  }
  if (joined().empty())
    throw InputError(file_, line, quantity(name, index), std::move(value), reason);
  const std::string where = line == joined_.line ? "" : "line " + std::to_string(line) + ": ";
  throw InputError(file_, joined_.line,
                   joined_text(joined_) + " (" + where + quantity(name, index) + " = " + value +
                       ": " + reason + ")");
}

// A comma right after a value that ends in a digit, with a digit right after it: the value
// before it is the first half of a joined place.
void Reader::note_join() {
  if (tok_len_ == 0 || !is_digit(tok_[tok_len_ - 1])) return;
  const int c = peek();
  if (c < 0 || !is_digit(static_cast<char>(c))) return;
  join_pending_ = true;
  pending_.line = line_;
  pending_.first = quantity(prev_name_, prev_index_) + " = " + last_text_;
  pending_.written.clear();
  for (std::size_t i = 0; i < tok_len_; ++i)
    append_escaped_byte(pending_.written, static_cast<unsigned char>(tok_[i]));
}

// Moves to the next item of the current read. A comma right after a value (blanks and line
// ends around it allowed) only separates; any other comma stands for a null value, so ",,"
// after a value and a comma opening a read are nulls.
Reader::Tok Reader::next_item(std::string_view name, int index, bool is_int) {
  // A blank between the previous value and this one, with no line end: the read separates its
  // values by blanks, so a bare comma in it is no separator of its style.
  const bool after_value = sep_pending_;
  bool blank = false, line_end = false;
  for (;;) {
    const int c = peek();
    if (c < 0) return Tok::kEnd;
    switch (kClass[static_cast<unsigned>(c)]) {
      case kBlank:
        ++pos_;
        adjacent_ = false;
        blank = true;
        continue;
      case kLf:
        ++pos_;
        adjacent_ = false;
        line_end = true;
        count_line();
        continue;
      case kCr: {
        ++pos_;
        adjacent_ = false;
        const int n = peek();
        if (n == '\n' || n < 0) continue;
        fail_control('\r', name, index, is_int);
      }
      case kComma:
        ++pos_;
        if (sep_pending_) {
          if (adjacent_) note_join();
          sep_pending_ = false;
          adjacent_ = false;
          continue;
        }
        tok_line_ = line_;
        return Tok::kNull;
      case kSlash:
        ++pos_;
        tok_line_ = line_;
        return Tok::kSlash;
      case kControl:
        fail_control(c, name, index, is_int);
      default:
        break;
    }
    break;
  }
  if (after_value && blank && !line_end) spaced_ = true;
  tok_line_ = line_;
  tok_len_ = 0;
  for (;;) {
    const int c = peek();
    if (c < 0) break;
    const unsigned char k = kClass[static_cast<unsigned>(c)];
    if (k == kControl) fail_control(c, name, index, is_int);
    if (k != kText) break;
    if (tok_len_ == kMaxToken)
      fail(line_, quoted(0, kShownOfLong) + "...",
           "longer than " + std::to_string(kMaxToken) + " characters", name, index);
    tok_[tok_len_++] = static_cast<char>(c);
    ++pos_;
  }
  sep_pending_ = true;
  adjacent_ = true;
  return Tok::kValue;
}

// Finds the next value of the read. True: its text is tok_[val_off_, tok_len_). False: the
// variable keeps its value (a null, or the read was ended by a slash).
bool Reader::next_value(std::string_view name, int index, bool is_int) {
  if (read_ended_) return false;
  if (repeat_left_ > 0) {
    --repeat_left_;
    return !repeat_null_;
  }
  switch (next_item(name, index, is_int)) {
    case Tok::kEnd:
      if (cr_only_) fail_cr_only();
      throw InputError(file_, eof_line(),
                       std::string("end of file where the ") + (is_int ? "integer " : "real ") +
                           quantity(name, index) + " was expected");
    case Tok::kSlash:
      read_ended_ = true;
      return false;
    case Tok::kNull:
      return false;
    case Tok::kValue:
      break;
  }
  val_off_ = 0;
  const void* star = std::memchr(tok_, '*', tok_len_);
  if (star == nullptr) return true;
  const char* end = static_cast<const char*>(star);
  int r = 0;
  const auto [p, ec] = std::from_chars(tok_, end, r);
  if (ec == std::errc::result_out_of_range && p == end && is_digit(tok_[0]))
    fail(tok_line_, quoted_token(), "the repeat count is above 2147483647", name, index);
  if (end == tok_ || !is_digit(tok_[0]) || ec != std::errc{} || p != end || r < 1)
    fail(tok_line_, quoted_token(), "the repeat count must be a positive whole number", name,
         index);
  val_off_ = static_cast<std::size_t>(end - tok_) + 1;
  repeat_null_ = val_off_ == tok_len_;
  repeat_left_ = r - 1;
  return !repeat_null_;
}

}  // namespace nlbar
