// The path table as comma-separated values (table.h).
#include "tools/barpath/table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/stop/stop.h"
#include "common/trace/trace_digits.h"

namespace barpath {

namespace {

// Longest row after the report cell: 16 reals and 3 whole numbers with their commas.
constexpr size_t kRowRoom = 16 * (nlbar::kShortestMax + 1) + 3 * 12 + 8;

char* put_real(char* at, double v) {
  if (std::isnan(v)) return std::copy_n("nan", 3, at);
  if (std::isinf(v)) return v > 0 ? std::copy_n("inf", 3, at) : std::copy_n("-inf", 4, at);
  return nlbar::put_shortest(at, v);
}

char* put_cell(char* at, const std::optional<double>& v) {
  *at++ = ',';
  return v ? put_real(at, *v) : at;
}

char* put_cell(char* at, const std::optional<int>& v) {
  *at++ = ',';
  return v ? std::to_chars(at, at + 12, *v).ptr : at;
}

}  // namespace

void put_table_header(Sink& out) {
  out.put(
      "report,inc,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,reac3,reac4,reac5,axial_force,"
      "corrections,conv_factor,stiff_factor,neg_pivots,failed\n");
}

std::string table_name_cell(const std::string& file) {
  const std::string name = nlbar::escape_controls(file);
  if (name.find_first_of(",\"") == std::string::npos) return name;
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

TableRow table_row(const Row& r) {
  return {r.inc,         r.load_factor,  r.dt,          r.reac,       r.axial_force,
          r.conv_factor, r.stiff_factor, r.corrections, r.neg_pivots, r.failed};
}

void put_table_row(Sink& out, const std::string& name_cell, const TableRow& r) {
  char buf[kRowRoom];
  char* at = buf;
  *at++ = ',';
  at = std::to_chars(at, at + 12, r.inc).ptr;
  *at++ = ',';
  at = put_real(at, r.load_factor);
  for (const auto& v : r.dt) at = put_cell(at, v);
  for (const auto& v : r.reac) at = put_cell(at, v);
  at = put_cell(at, r.axial_force);
  at = put_cell(at, r.corrections);
  at = put_cell(at, r.conv_factor);
  at = put_cell(at, r.stiff_factor);
  at = put_cell(at, r.neg_pivots);
  *at++ = ',';
  *at++ = r.failed ? '1' : '0';
  *at++ = '\n';
  out.put(name_cell);
  out.put(std::string_view(buf, static_cast<size_t>(at - buf)));
}

}  // namespace barpath
