// The rows of a bartruss fields file (fields_rows.h).
#include "tools/barpath/fields_rows.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "common/stop/stop.h"
#include "tools/barpath/lines.h"

namespace barpath {

namespace {

constexpr std::string_view kColumns = "inc,kind,id,ux,uy,uz,force";

// Takes the file through three phases: head lines fill head_, the column line triggers the check
// of head_ and hands it to the visitor, and each later line is a row tested against a few counters
// before its visitor call. No row is stored, so memory does not grow with the number of states.
class RowsReader {
 public:
  RowsReader(const std::string& file, FieldsVisitor& v) : in_(file), v_(v) {}
  void read();

 private:
  // The message quotes cells of the file: their control bytes are escaped, so that a forged
  // file cannot break the line or reach a terminal.
  [[noreturn]] void bad(const std::string& why) const {
    throw ReportError(in_.name() + ": line " + std::to_string(in_.number()) + ": " +
                      nlbar::escape_controls(why));
  }
  void head_line(std::string_view line);
  void row(std::string_view line);
  void state_row(std::string_view kind, int id, const std::vector<std::string_view>& c);
  double real(std::string_view cell) const;
  std::optional<double> maybe_real(std::string_view cell) const {
    if (cell.empty()) return std::nullopt;
    return real(cell);
  }
  int whole(std::string_view cell) const;
  // Reactions are not counted, as a state may hold any number of them up to NN, or none.
  bool whole_state() const { return nodes_ == head_.NN && bars_ == head_.NB; }

  LineReader in_;
  FieldsVisitor& v_;
  FieldsHead head_;
  bool in_state_ = false;
  // Ids run from 1 without gaps, so nodes_ and bars_ are both the last id accepted and the count
  // so far.
  int inc_ = 0, nodes_ = 0, bars_ = 0, last_reac_ = 0;  // of the state being read
};

// The whole cell must parse: an empty cell, "1.5x" or a number out of double's range is refused.
double RowsReader::real(std::string_view c) const {
  if (c == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (c == "inf") return std::numeric_limits<double>::infinity();
  if (c == "-inf") return -std::numeric_limits<double>::infinity();
  double v = 0.0;
  const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
  if (c.empty() || ec != std::errc() || end != c.data() + c.size())
    bad("not a real: " + std::string(c));
  return v;
}

int RowsReader::whole(std::string_view c) const {
  int v = 0;
  const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
  if (c.empty() || ec != std::errc() || end != c.data() + c.size())
    bad("not an integer: " + std::string(c));
  return v;
}

void RowsReader::head_line(std::string_view line) {
  const std::size_t eq = line.find(" = ");
  if (eq == std::string_view::npos) return;  // a comment of another kind
  // For "# NN = 12", eq is 4, so the key is the 2 characters from index 2 and the value starts at
  // index 7.
  const std::string_view key = line.substr(2, eq - 2), value = line.substr(eq + 3);
  if (key == "program") head_.program = value;
  if (key == "input") head_.input = value;
  if (key == "NN") head_.NN = whole(value);
  if (key == "NB") head_.NB = whole(value);
  if (key == "NDIM") head_.NDIM = whole(value);
}

void RowsReader::row(std::string_view line) {
  std::vector<std::string_view> c;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    // At the last cell comma is npos, and the oversized length makes substr take the rest; a
    // trailing comma thus gives an empty last cell, which a reaction row may need.
    c.push_back(line.substr(at, comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (c.size() != 7) bad("a row of " + std::to_string(c.size()) + " cells, not 7");
  const int inc = whole(c[0]);
  if (c[1] == "load") {
    // A state has no end row, so the next load row closes it; read() does the same for the last
    // one.
    if (in_state_ && !whole_state()) bad("the state before is not whole");
    in_state_ = true;
    inc_ = inc, nodes_ = bars_ = last_reac_ = 0;
    // The load factor stands in the force column.
    v_.load(inc, real(c[6]));
    return;
  }
  if (!in_state_ || inc != inc_) bad("a row outside its state's rows");
  state_row(c[1], whole(c[2]), c);
}

void RowsReader::state_row(std::string_view kind, int id, const std::vector<std::string_view>& c) {
  const std::string n(c[2]);
  if (kind == "node") {
    // With NN = 3 only the ids 1, 2, 3 pass, in that order; a node after the first bar is refused
    // too.
    if (bars_ != 0 || id != ++nodes_ || nodes_ > head_.NN) bad("node " + n + " out of order");
    v_.node(id, {real(c[3]), head_.NDIM == 3 ? std::optional<double>(real(c[4])) : std::nullopt,
                 real(c[5])});
  } else if (kind == "bar") {
    if (nodes_ != head_.NN || id != ++bars_ || bars_ > head_.NB) bad("bar " + n + " out of order");
    v_.bar(id, real(c[6]));
  } else if (kind == "reac") {
    // Gaps are allowed, but ids must rise strictly, so a repeated node is refused, and so is id 0,
    // since last_reac_ starts at 0.
    if (!whole_state() || id <= last_reac_ || id > head_.NN)
      bad("the reactions of node " + n + " out of order");
    last_reac_ = id;
    v_.reac(id, {maybe_real(c[3]), maybe_real(c[4]), maybe_real(c[5])});
  } else {
    bad("a row of kind " + std::string(kind) + ", not load, node, bar or reac");
  }
}

void RowsReader::read() {
  bool columns = false;
  std::string_view line;
  while (in_.next(line)) {
    if (!columns && line.substr(0, 2) == "# ") {
      head_line(line);
    } else if (!columns) {
      if (head_.program != "bartruss" || line != kColumns) bad("not a fields file of bartruss");
      // A size missing from the head is still -1 and fails here, before any row is compared with
      // it.
      if (head_.NN < 1 || head_.NB < 1 || (head_.NDIM != 2 && head_.NDIM != 3))
        bad("the head does not give NN, NB and NDIM");
      columns = true;
      v_.head(head_);
    } else {
      row(line);
    }
  }
  // Tested first, so that a cut line is reported as such and not as an incomplete state.
  if (in_.cut())  // the line after the last whole one lost its end
    throw ReportError(in_.name() + ": line " + std::to_string(in_.number() + 1) +
                      ": the file ends inside a row (the run was interrupted?)");
  if (!columns) bad("not a fields file of bartruss");
  // A file without a single load row fails here as well.
  if (!in_state_ || !whole_state()) bad("the file ends inside a state (the run was interrupted?)");
}

}  // namespace

bool is_fields_file(const std::string& name) {
  // Only a regular file is looked at: the first lines of a pipe would be gone for its reader.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(name, std::ios::binary);
  std::string line;
  return std::getline(in, line) && line == "# program = bartruss" && std::getline(in, line) &&
         line.rfind("# input = ", 0) == 0;
}

// Rows reach v as they are checked, so when a later line throws, v already holds what came before
// it.
void read_fields_rows(const std::string& file, FieldsVisitor& v) {
  RowsReader(file, v).read();
}

}  // namespace barpath
