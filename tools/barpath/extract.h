// Reading a report of barinc, barnew, baritr or bararc: which program wrote it, and per
// increment the load factor, the final totals and the iteration counts that the report holds.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace barpath {

enum class Program { barinc, barnew, baritr, bararc };
const char* program_name(Program p);

// One increment of a report (barnew: its one load level). A value the program does not
// report stays empty.
struct Row {
  int inc = 0;
  double load_factor = 0.0;
  std::array<std::optional<double>, 5> dt;    // final total displacements, entries 1..NV
  std::array<std::optional<double>, 5> reac;  // final reactions
  std::optional<double> axial_force;
  std::optional<int> corrections;      // last pass number = corrections made
  std::optional<double> conv_factor;   // convergence factor of the last pass
  std::optional<double> stiff_factor;  // bararc: current stiffness parameter
  std::optional<int> neg_pivots;       // bararc, baritr: negative pivots of the tangent
  bool failed = false;                 // bararc: no convergence, state set back
};

struct Path {
  std::string name;  // the report's file name as given
  Program program = Program::barinc;
  int nv = 4;
  std::vector<Row> rows;  // complete increments, in report order
  std::string early;      // how far a report that ends early got; empty for a complete one
};

// A file that cannot be read as a report, with the whole message line (without "barpath: ").
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the report in `file`; throws ReportError when the file is missing, is not a report of
// the four programs, or holds a value that cannot be read.
Path read_report(const std::string& file);

// Reads a report's text; `name` names it in messages.
Path read_report_text(const std::string& text, const std::string& name);

}  // namespace barpath
