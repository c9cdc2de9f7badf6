// The one line of an input error.
#include "common/stop.h"

namespace nlbar {

// Composes the one-line text of an input error and stores the parts it was made from in the
// exception.
std::string format_input_error(const std::string& file, int line, const std::string& quantity,
                               const std::string& value, const std::string& reason) {
  std::string m = file;
  if (line != 0) m += ", line " + std::to_string(line);
  if (!value.empty()) m += ": " + quantity + " = " + value;
  return m + ": " + reason;
}

// The base class is initialised before the members, so the line is built while the strings are
// still whole; the moves come after.
InputError::InputError(std::string file, int line, std::string quantity, std::string value,
                       std::string reason)
    : std::runtime_error(format_input_error(file, line, quantity, value, reason)),
      file_(std::move(file)),
      line_(line),
      quantity_(std::move(quantity)),
      value_(std::move(value)),
      reason_(std::move(reason)) {}

}  // namespace nlbar
