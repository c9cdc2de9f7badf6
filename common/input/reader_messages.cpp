// The messages of the free-form reader: its warnings, the joined place of a read and how it is
// told, the quoting of the text it could not take, and the refusal of a control character.
#include <cstring>
#include <string>

#include "common/input/reader.h"
#include "common/input/reader_text.h"
#include "common/stop/stop.h"

namespace nlbar {

using reader_text::quantity;

namespace {

const char* kind(bool is_int) {
  return is_int ? "an integer" : "a real number";
}

std::string hex_byte(int c) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[(c >> 4) & 15] + kHex[c & 15];
}

}  // namespace

std::string joined_text(const Joined& j) {
  return j.first + " and " + j.second + " were written `" + j.written + "`: a decimal comma?";
}

void Reader::warn(int line, const std::string& quantity, const std::string& value,
                  const std::string& what) const {
  if (warnings_.strict)
    throw InputError(file_, line, quantity, value + " " + what, "refused under --strict");
  if (warnings_.err == nullptr) return;
  *warnings_.err << warnings_.program << ": "
                 << format_input_error(file_, line, "", "", quantity + " = " + value + " " + what)
                 << "\n";
}

void Reader::warn_joined(const Joined& j) const {
  if (warnings_.strict)
    throw InputError(file_, j.line, joined_text(j) + ": refused under --strict");
  if (warnings_.err == nullptr) return;
  *warnings_.err << warnings_.program << ": "
                 << format_input_error(file_, j.line, "", "", joined_text(j)) << "\n";
}

void Reader::warn_in_read(int line, const std::string& quantity, const std::string& value,
                          const std::string& what) {
  if (joined().empty()) return warn(line, quantity, value, what);
  if (joined_told_) return;
  joined_told_ = true;
  warn_joined(joined_);
}

void Reader::fail_cr_only() const {
  throw InputError(file_, "line ends are CR only; save it with LF or CR LF line ends");
}

// A byte that is not printable ASCII is shown as \xHH: the message stays one line of plain
// text whatever the file holds.
std::string Reader::quoted_token() const {
  return quoted(0, tok_len_);
}

std::string Reader::quoted(std::size_t from, std::size_t n) const {
  std::string q;
  q.reserve(n + 2);
  q += '"';
  for (std::size_t i = from; i < from + n; ++i)
    append_escaped_byte(q, static_cast<unsigned char>(tok_[i]));
  q += '"';
  return q;
}

// The value after a joined comma has been taken as quantity (name, index) with text `value`;
// the read keeps its first joined place.
void Reader::complete_join(std::string_view name, int index, const std::string& value) {
  join_pending_ = false;
  if (!joined_.empty()) return;
  joined_ = pending_;
  joined_.second = quantity(name, index) + " = " + value;
  joined_.written += ',';
  for (std::size_t i = 0; i < tok_len_; ++i)
    append_escaped_byte(joined_.written, static_cast<unsigned char>(tok_[i]));
}

void Reader::fail_control(int c, std::string_view name, int index, bool is_int) {
  // A CR that ends no line, with no line feed after it either: the lines end in CR alone.
  if (c == '\r' && line_ == 1 && std::memchr(buf_.get() + pos_, '\n', len_ - pos_) == nullptr)
    fail_cr_only();
  fail(line_, "byte " + hex_byte(c), std::string("a control character, not ") + kind(is_int), name,
       index);
}

}  // namespace nlbar
