// How a run ends early: a stop with a message (unwinds to main, which prints it and sets the
// exit code) and an input error found by nlbar's own checks or by the free-form reader.
#pragma once

#include <stdexcept>
#include <string>

namespace nlbar {

// Exit codes of every program.
enum ExitCode : int {
  kExitNormal = 0,    // the run reached its end (stop message = the program's name)
  kExitAnalysis = 1,  // the analysis ended early: no convergence, singular matrix, ...
  kExitInput = 2,     // bad input or files
};

// A program stop. The message goes to standard output exactly as given; an empty message
// prints "Stop - Program terminated." instead.
struct Stop {
  std::string message;
  int code;
};

// An error in the input or in a file, reported as one line on standard error. `what()` is the
// whole line without the program name; main prefixes "<program>: ".
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the message of a check on a value read from the input file:
// "<file>, line <n>: <quantity> = <value> <problem>".
std::string input_problem(const std::string& file, int line, const std::string& quantity,
                          const std::string& value, const std::string& problem);

}  // namespace nlbar
