// The README's record tables against the declared records: every row of each table (number,
// values, help, when present, checked values) is the declaration's, and no record is left out,
// so the README cannot drift from what the programs read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "barinc/barinc.h"
#include "baritr/baritr.h"
#include "barnew/barnew.h"
#include "common/input/record.h"
#include "large/large.h"
#include "path/input2.h"
#include "shallow/shallow.h"
#include "tests/support/run.h"

namespace {

using nlbar::Quantity;
using nlbar::Record;

std::vector<std::string> cells(const std::string& row) {
  std::vector<std::string> out;
  std::size_t at = 1;
  while (at < row.size()) {
    const std::size_t bar = row.find('|', at);
    if (bar == std::string::npos) break;
    std::string c = row.substr(at, bar - at);
    c.erase(0, c.find_first_not_of(' '));
    c.erase(c.find_last_not_of(' ') + 1);
    out.push_back(c);
    at = bar + 1;
  }
  return out;
}

// The rows of the `nth` table (from 0) after the heading `heading`, without its two head lines.
std::vector<std::vector<std::string>> table(const std::string& readme, const std::string& heading,
                                            int nth) {
  std::istringstream in(readme.substr(readme.find("\n" + heading + "\n") + 1));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool inside = false;
  int seen = -1;
  while (std::getline(in, line)) {
    const bool row = !line.empty() && line[0] == '|';
    if (row && !inside) ++seen;
    inside = row;
    if (row && seen == nth) rows.push_back(cells(line));
    if (seen > nth) break;
  }
  EXPECT_GE(rows.size(), 2u) << heading;
  if (rows.size() >= 2) rows.erase(rows.begin(), rows.begin() + 2);
  return rows;
}

// The README's form of a record: `NAMES`: help, the condition, and the checked values.
std::vector<std::string> row_of(const Record& rec, int number) {
  std::string names, checked;
  for (const Quantity& q : rec.values) {
    const std::string n(q.name), e(q.extent);
    names += names.empty() ? "" : " ";
    if (e.empty())
      names += n;
    else if (e == "2")
      names += n + "(1) " + n + "(2)";
    else
      names += n + "(1.." + e + ")";
    if (!q.admits.empty())
      checked += (checked.empty() ? "`" : ", `") + n + "` " + std::string(q.admits);
  }
  return {std::to_string(number), "`" + names + "`: " + std::string(rec.help),
          std::string(rec.present), checked.empty() ? "-" : checked};
}

TEST(Readme, RecordTablesAreTheDeclaredRecords) {
  const std::string readme = nlbar::test::read_file(nlbar::test::source_path("README.md"));
  struct Table {
    const char* heading;
    int nth;
    const std::vector<Record>* records;
    int first;
  };
  const Table tables[] = {
      {"### barinc and barnew (shallow bar)", 0, &nlbar::shallow::kRecords, 1},
      {"### barinc and barnew (shallow bar)", 1, &nlbar::barinc::control_records(), 9},
      {"### barinc and barnew (shallow bar)", 2, &nlbar::barnew::control_records(), 9},
      {"### baritr and bararc (large-strain bar)", 0, &nlbar::large::kRecords, 1},
      {"### baritr and bararc (large-strain bar)", 1, &nlbar::baritr::control_records(), 10},
      {"### baritr and bararc (large-strain bar)", 2, &nlbar::arc::control_records(), 10},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(std::string(t.heading) + " table " + std::to_string(t.nth + 1));
    const auto rows = table(readme, t.heading, t.nth);
    ASSERT_EQ(rows.size(), t.records->size());
    for (std::size_t k = 0; k < rows.size(); ++k)
      EXPECT_EQ(rows[k], row_of((*t.records)[k], t.first + static_cast<int>(k)));
  }
}

}  // namespace
