// How a run ends early: a stop with a message (unwinds to main, which prints it and sets the
// exit code) and an input error found by nlbar's own checks or by the free-form reader.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace nlbar {

// Exit codes of every program.
enum ExitCode : int {
  kExitNormal = 0,    // the run reached its end (stop message = the program's name)
  kExitAnalysis = 1,  // the analysis ended early: no convergence, singular matrix, ...
  kExitInput = 2,     // bad input or files
};

// A program stop. The message goes to standard output exactly as given; an empty message
// prints "Stop - Program terminated." instead. A stop that bad input causes also carries the
// line that explains it in the form of an input error (see below), for standard error.
struct Stop {
  std::string message;
  int code;
  std::string explanation = {};
};

// An error in the input or in a file, reported as one line on standard error:
//   <file>[, line <n>][: <QUANTITY> = <value>]: <reason>
// The line is left out when it is 0 (a message about a file as a whole), the quantity and
// value when the value is empty. `value` is written as given: the reader quotes the text it
// could not take, a check on a value it took gives that value as written. `what()` is the
// whole line without the program name; the frame prefixes "<program>: ".
class InputError : public std::runtime_error {
 public:
  InputError(std::string file, int line, std::string quantity, std::string value,
             std::string reason);
  InputError(std::string file, int line, std::string reason)
      : InputError(std::move(file), line, "", "", std::move(reason)) {}
  InputError(std::string file, std::string reason)
      : InputError(std::move(file), 0, "", "", std::move(reason)) {}

  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& quantity() const { return quantity_; }
  const std::string& value() const { return value_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  int line_;
  std::string quantity_;
  std::string value_;
  std::string reason_;
};

// A refusal before the run has begun (another run holds a file it needs, or the file cannot
// serve): the frame prints it as an input error and leaves the report and the trace exactly as
// they were.
class RunRefused : public InputError {
 public:
  using InputError::InputError;
};

// The one line of an input error, without the program name.
std::string format_input_error(const std::string& file, int line, const std::string& quantity,
                               const std::string& value, const std::string& reason);

// `text` with its control characters (bytes 0x00 to 0x1F and 0x7F) written as \n, \r, \t or
// \xHH, so that a file name holding them prints as one line.
std::string escape_controls(const std::string& text);

// A byte of input data as a message shows it: as it is when printable ASCII, else \xHH.
void append_escaped_byte(std::string& out, unsigned char c);

}  // namespace nlbar
