// The report scanner that extract.cpp and extract_lines.cpp share: the state of one scan of a
// report (the echo held until the program is known, the increment being read, the value line a
// heading announces) and the label tests both halves use. extract.cpp frames the scan (the
// echo, the program's identification, the end of the report); extract_lines.cpp reads the
// lines one at a time into the path and its increments.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/barpath/extract.h"
#include "tools/barpath/kinds.h"

namespace barpath::scan {

// Where `label` stands in `line` (npos when nowhere). Labels open with a blank, of which a
// line has many: the search is for the rest, which is rare, and then checks the blank.
inline size_t find_label(std::string_view line, std::string_view label) {
  const std::string_view rest = label.substr(1);
  for (size_t at = line.find(rest, 1); at != std::string_view::npos; at = line.find(rest, at + 1))
    if (line[at - 1] == label[0]) return at - 1;
  return std::string_view::npos;
}

// Every label is two characters long at least; most lines differ from a label in its second.
inline bool starts(std::string_view line, std::string_view label) {
  return line.size() >= label.size() && line[1] == label[1] &&
         line.compare(0, label.size(), label) == 0;
}

// The value line that follows a heading line.
enum class Pending {
  none,
  qfi,
  ibc,
  spring_var,
  inc_disps,
  final_disps,
  final_reacs,
  monitor_heading,  // a truss's list of monitored directions
  monitor_echo,
  monitor_values,  // a truss's monitored displacements after an increment
};

class Scanner {
 public:
  Scanner(LineReader& in, Path& p, RowSink* rows) : in_(in), p_(p), feed_(p, rows) {}
  void run(const std::string& first);

 private:
  [[noreturn]] void fail(long long line, const std::string& what) const {
    throw ReportError(in_.name() + ", line " + std::to_string(line) + ": " + what);
  }
  // The text of the line after `label`, up to `next` (to the end when `next` is empty).
  std::string_view after(std::string_view l, std::string_view label,
                         std::string_view next = {}) const;
  double real(std::string_view l, std::string_view label, std::string_view next = {}) const;
  // Empty for a field that overflowed its width (asterisks).
  std::optional<int> integer(std::string_view l, std::string_view label,
                             std::string_view next = {}) const;
  void values(std::string_view l, int w, std::array<std::optional<double>, 5>& v) const;
  bool identify(std::string_view l);
  // bararc and a truss write the arc-length program's increment lines.
  bool arc() const { return p_.program == Program::bararc || p_.program == Program::bartruss; }
  void line(std::string_view l);
  void announced(std::string_view l, Pending pending);
  // Each reads the line and says so when one of its labels opens it.
  bool structure_line(std::string_view l);
  bool control_line(std::string_view l);
  bool bounds_line(std::string_view l);
  bool state_line(std::string_view l);
  void progress_line(std::string_view l);
  void begin(std::optional<int> inc, double lf);
  void finish();
  void note_early();
  void monitor_line(std::string_view l, Pending pending);

  LineReader& in_;
  Path& p_;
  RowFeed feed_;
  long long at_ = 0;  // number of the line being read
  bool shallow_ = false, large_ = false, truss_ = false, known_ = false;
  size_t monitor_lines_ = 0;  // of the monitors' list or values being read
  // The lines of the programs detected by a line seen so far (Signature::When::so_far).
  std::array<bool, kKindCount> seen_{};  // by Program
  std::optional<int> ninc_;              // increments the run was asked for, when the echo says
  bool ninc_line_ = false;  // the echo's NINC line has been read (NINC may have overflowed)
  int iauto_ = 0, itemx_ = 0, iarc_ = 0, iswch_ = 0;
  Pending pending_ = Pending::none;
  std::optional<Row> cur_;                     // the increment being read
  int last_inc_ = 0;                           // number of the last increment begun
  bool ended_ = false;                         // bararc's end-of-run block seen
  std::optional<std::string_view> last_stop_;  // the last line that is not blank, when a stop line
  void note_text(std::string_view l);
};

}  // namespace barpath::scan
