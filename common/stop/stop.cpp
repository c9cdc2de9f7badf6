// The one line of an input error.
#include "common/stop/stop.h"

namespace nlbar {

// Builds the line that reports an input error and spells out unprintable bytes as visible text.
// The formatter inserts its parts as they are, so control characters must be escaped before they
// reach it.
std::string format_input_error(const std::string& file, int line, const std::string& quantity,
                               const std::string& value, const std::string& reason) {
  std::string m = file;
  if (line != 0) m += ", line " + std::to_string(line);
  if (!value.empty()) m += ": " + quantity + " = " + value;
  return m + ": " + reason;
}

void append_escaped_byte(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
    return;
  }
  out += "\\x";
  // High four bits first, then the low four: 0x1B picks digits 1 and 11, giving \x1B.
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

std::string escape_controls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole; the unsigned cast stops
    // them comparing as negative.
    if (c >= 0x20 && c != 0x7F) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      append_escaped_byte(out, c);
    }
  }
  return out;
}

// The base formats its line before the members move the strings away.
InputError::InputError(std::string file, int line, std::string quantity, std::string value,
                       std::string reason)
    : std::runtime_error(format_input_error(file, line, quantity, value, reason)),
      file_(std::move(file)),
      line_(line),
      quantity_(std::move(quantity)),
      value_(std::move(value)),
      reason_(std::move(reason)) {}

}  // namespace nlbar
