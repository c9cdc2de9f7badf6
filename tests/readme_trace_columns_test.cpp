// The README's trace column table against the declared columns (common/trace/trace_columns.h), so
// the manual cannot drift from what the trace writes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/trace/trace_columns.h"
#include "tests/support/run.h"

namespace {

using nlbar::kTraceCols;
using nlbar::kTraceColumns;

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> c(1);
  for (char ch : s) {
    if (ch == sep)
      c.emplace_back();
    else
      c.back() += ch;
  }
  return c;
}

// The README's column table: a row names one column (bartruss's monitors' group by its pattern,
// `u<node><direction>`), a range (`dt1`..`dt5`) or a list (`acc_a`, `acc_b`), all of one type,
// unit and programs; together the rows name every declared column in the declaration's order
// (that of the bar programs' header and of bartruss's). A column's `pass` cell is filled when pass
// rows have it, its `increment` cell when increment rows do (or, for the columns of the stop and
// end rows, to say what those hold, naming `stop` or `end` exactly when those rows have it).
std::vector<std::string> readme_names(std::string cell) {
  std::vector<std::string> names;
  const std::size_t range = cell.find("`..`");
  if (range != std::string::npos) {
    // `x1`..`x5`: the common stem with the numbers between.
    const std::string first = cell.substr(1, range - 1);
    const std::string last = cell.substr(range + 4, cell.size() - range - 5);
    const std::string stem = first.substr(0, first.size() - 1);
    for (char n = first.back(); n <= last.back(); ++n) names.push_back(stem + n);
    return names;
  }
  for (std::string item : split(cell, ',')) {
    item.erase(0, item.find_first_not_of(' '));
    names.push_back(item.substr(1, item.size() - 2));
  }
  return names;
}

std::string trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string programs_text(std::uint8_t programs) {
  if (programs == nlbar::kAllPrograms) return "all";
  std::string t;
  for (std::size_t p = 0; p < nlbar::kTraceProgramNames.size(); ++p) {
    if (!(programs & (1u << p))) continue;
    if (!t.empty()) t += ", ";
    t += nlbar::kTraceProgramNames[p];
  }
  return t;
}

TEST(ReadmeTraceColumns, TableIsTheDeclaration) {
  const std::string readme = nlbar::test::read_file(nlbar::test::source_path("README.md"));
  const std::size_t section = readme.find("\n## Run trace\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t head = readme.find("\n| column |", section);
  ASSERT_NE(head, std::string::npos);
  std::istringstream in(readme.substr(head + 1));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "| column | type | unit | programs | `pass` row | `increment` row |");
  std::getline(in, line);  // the rule under the head
  const char* const kKinds[] = {"text", "integer", "real", "reals"};
  const char* const kUnits[] = {"none", "force", "length"};
  std::size_t next = 0;  // the declared column the next README name must be
  while (std::getline(in, line) && line.rfind("| ", 0) == 0) {
    std::vector<std::string> cells = split(line.substr(2, line.size() - 4), '|');
    ASSERT_EQ(cells.size(), 6u) << line;
    for (std::string& c : cells) c = trim(c);
    for (const std::string& name : readme_names(cells[0])) {
      ASSERT_LT(next, kTraceCols) << "the README has a column more: " << name;
      const nlbar::TraceColumn& c = kTraceColumns[next++];
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(cells[1], kKinds[static_cast<int>(c.cell)]) << name;
      EXPECT_EQ(cells[2], kUnits[static_cast<int>(c.unit)]) << name;
      EXPECT_EQ(cells[3], programs_text(c.programs)) << name;
      EXPECT_EQ(!cells[4].empty(), (c.rows & nlbar::kPassRow) != 0) << name;
      EXPECT_EQ(!cells[5].empty(), (c.rows & ~nlbar::kPassRow) != 0) << name;
      const std::string both = cells[4] + " " + cells[5];
      EXPECT_EQ(both.find("`stop`") != std::string::npos, (c.rows & nlbar::kStopRow) != 0) << name;
      EXPECT_EQ(both.find("`end`") != std::string::npos, (c.rows & nlbar::kEndRow) != 0) << name;
    }
  }
  EXPECT_EQ(next, kTraceCols) << "the README's table ends before the column "
                              << (next < kTraceCols ? kTraceColumns[next].name : "");
}

}  // namespace
