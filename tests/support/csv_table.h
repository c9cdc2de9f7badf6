// Test support: a CSV file of the trace's dialect (LF lines, "# name = value" lines first, then
// a header row and the rows) read into named columns of text cells.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nlbar::test {

struct CsvTable {
  std::map<std::string, std::string> constants;  // "# name = value" lines
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  // The column of `name`; -1 when the header has none.
  int column(const std::string& name) const {
    for (std::size_t k = 0; k < header.size(); ++k)
      if (header[k] == name) return static_cast<int>(k);
    return -1;
  }
  // The cell of row r in column `name` (empty when the column is missing).
  std::string at(std::size_t r, const std::string& name) const {
    const int k = column(name);
    return k < 0 || static_cast<std::size_t>(k) >= rows[r].size() ? std::string() : rows[r][k];
  }
};

inline std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> c;
  std::string cell;
  bool quoted = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      c.push_back(cell);
      cell.clear();
    } else {
      cell += ch;
    }
  }
  c.push_back(cell);
  return c;
}

inline CsvTable read_csv(const std::string& text) {
  CsvTable t;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      const auto eq = line.find(" = ");
      if (eq != std::string::npos) t.constants[line.substr(2, eq - 2)] = line.substr(eq + 3);
      continue;
    }
    if (t.header.empty())
      t.header = csv_cells(line);
    else
      t.rows.push_back(csv_cells(line));
  }
  return t;
}

}  // namespace nlbar::test
