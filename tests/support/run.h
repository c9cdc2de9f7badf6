// Test support: run a program's executable as a user would (arguments, standard input, a
// working directory) and read the files it leaves behind.
#pragma once

#include <string>
#include <vector>

#include "tests/support/tmpdir.h"

namespace nlbar::test {

struct RunResult {
  int code = -1;    // exit code, or -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Path of an executable built by this project ("barinc", ...).
std::string exe(const std::string& name);
// Path of a file in the source tree, relative to its root ("examples/barinc/snap.dat").
std::string source_path(const std::string& relative);

// Runs `program` (a path) with `args` in directory `dir`, feeding `input` to standard input.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::string& input = "");

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
// The lines of report text, each of which must end in CR LF (a line without it fails the test).
std::vector<std::string> split_lines(const std::string& text, const std::string& what = "report");
// The lines of a report file, as split_lines.
std::vector<std::string> report_lines(const std::string& path);

}  // namespace nlbar::test
