// Messages of the input checks.
#include "common/stop.h"

namespace nlbar {

std::string input_problem(const std::string& file, int line, const std::string& quantity,
                          const std::string& value, const std::string& problem) {
  return file + ", line " + std::to_string(line) + ": " + quantity + " = " + value + " " + problem;
}

}  // namespace nlbar
