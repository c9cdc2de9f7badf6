// Shared by the tests of the parameter study in examples/study: the scripts' paths, whether a
// command is installed, and the lines of a text.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace nlbar::test {

inline std::string study_script(const std::string& name) {
  return source_path("examples/study/" + name);
}

inline bool installed(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace nlbar::test
