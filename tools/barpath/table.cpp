// The path table as comma-separated values (table.h).
#include "tools/barpath/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace barpath {

// Writes the increments of all runs as one CSV text. csv_table goes run by run and row by row,
// passing numbers through number_text and the report name through quoted. Values a row lacks
// become empty cells, which keeps them distinct from zero.
std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The fewest significant digits that read back as the same double, then written in fixed
  // form unless the exponent is far from zero.
  char buf[48];
  // Seventeen significant digits always restore a double, so the loop can end there untested.
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
  if (exp10 >= -4 && exp10 < 16) {
    // Digits left after the point: -899.87 has 5 digits and exponent 2, giving 2; 100 gives -2,
    // raised to 0.
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exp10), v);
  }
  return buf;
}

namespace {

std::string quoted(const std::string& cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string cell(const std::optional<double>& v) {
  return v ? number_text(*v) : "";
}
std::string cell(const std::optional<int>& v) {
  return v ? std::to_string(*v) : "";
}

}  // namespace

std::string csv_table(const std::vector<Path>& paths) {
  // The header must match the order in which the cells are appended below, so change both
  // together.
  std::string out =
      "report,inc,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,reac3,reac4,reac5,axial_force,"
      "corrections,conv_factor,stiff_factor,neg_pivots,failed\r\n";
  for (const Path& p : paths) {
    for (const Row& r : p.rows) {
      out += quoted(p.name) + ',' + std::to_string(r.inc) + ',' + number_text(r.load_factor);
      for (const auto& v : r.dt) out += ',' + cell(v);
      for (const auto& v : r.reac) out += ',' + cell(v);
      out += ',' + cell(r.axial_force) + ',' + cell(r.corrections) + ',' + cell(r.conv_factor) +
             ',' + cell(r.stiff_factor) + ',' + cell(r.neg_pivots) + ',' + (r.failed ? '1' : '0');
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace barpath
