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

// Writes no terminating zero and returns the end of what it wrote; the caller must have left room
// for the longest real.
char* put_real(char* at, double v) {
  if (std::isnan(v)) return std::copy_n("nan", 3, at);
  if (std::isinf(v)) return v > 0 ? std::copy_n("inf", 3, at) : std::copy_n("-inf", 4, at);
  return nlbar::put_shortest(at, v);
}

// The comma is written even when there is no value, so an absent cell stays empty and later
// columns keep their places.
char* put_cell(char* at, const std::optional<double>& v) {
  *at++ = ',';
  return v ? put_real(at, *v) : at;
}

char* put_cell(char* at, const std::optional<int>& v) {
  *at++ = ',';
  // Twelve characters hold any int, the longest being "-2147483648" with eleven.
  return v ? std::to_chars(at, at + 12, *v).ptr : at;
}

}  // namespace

std::string bar_table_header() {
  // The order here must match the order in which put_table_row writes its cells.
  return "report,inc,load_factor,dt1,dt2,dt3,dt4,dt5,reac1,reac2,reac3,reac4,reac5,axial_force,"
         "corrections,conv_factor,stiff_factor,neg_pivots,failed\n";
}

std::string table_header(const Path& p) {
  if (!is_truss(p)) return bar_table_header();
  std::string h = "report,inc,load_factor";
  for (const std::string& m : p.monitors) h += "," + m;
  for (const std::string& f : p.fields) h += "," + f;
  return h + ",corrections,conv_factor,stiff_factor,neg_pivots,bifurcation,failed\n";
}

std::string table_name_cell(const std::string& file) {
  const std::string name = nlbar::escape_controls(file);
  // Line breaks need no test, since control characters have been escaped by now. A name such as
  // a"b comes out as "a""b".
  if (name.find_first_of(",\"") == std::string::npos) return name;
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

TableRow table_row(const Path& p, const Row& r) {
  TableRow t;
  t.inc = r.inc, t.load_factor = r.load_factor, t.dt = r.dt, t.reac = r.reac;
  t.axial_force = r.axial_force, t.conv_factor = r.conv_factor, t.stiff_factor = r.stiff_factor;
  t.corrections = r.corrections, t.neg_pivots = r.neg_pivots, t.failed = r.failed;
  if (is_truss(p)) {
    t.truss = true;
    t.mon = r.mon;
    t.mon.resize(p.monitors.size());  // a cell for every column of the header
    t.mon.insert(t.mon.end(), r.fields.begin(), r.fields.end());
    // Fits the row to the header. With two monitors and three fields, a row holding one monitored
    // value and three fields gives that value, an empty cell, then the fields.
    t.mon.resize(p.monitors.size() + p.fields.size());
    t.bifurcation = r.bifurcation;
  }
  return t;
}

void put_table_row(Sink& out, const std::string& name_cell, const TableRow& r) {
  char fixed[kRowRoom];
  std::vector<char> more;  // a truss's row: room for its monitored displacements too
  // A truss has no fixed number of columns, so its buffer grows with the row; kRowRoom covers the
  // remaining cells.
  if (r.truss) more.resize(kRowRoom + r.mon.size() * (nlbar::kShortestMax + 1));
  char* const buf = r.truss ? more.data() : fixed;
  char* at = buf;
  *at++ = ',';
  at = std::to_chars(at, at + 12, r.inc).ptr;
  *at++ = ',';
  at = put_real(at, r.load_factor);
  if (r.truss) {
    for (const auto& v : r.mon) at = put_cell(at, v);
  } else {
    // These ten cells, the load factor, the axial force and the two factors below make 14 reals,
    // within the 16 that kRowRoom allows; a new column has to fit that count.
    for (const auto& v : r.dt) at = put_cell(at, v);
    for (const auto& v : r.reac) at = put_cell(at, v);
    at = put_cell(at, r.axial_force);
  }
  at = put_cell(at, r.corrections);
  at = put_cell(at, r.conv_factor);
  at = put_cell(at, r.stiff_factor);
  at = put_cell(at, r.neg_pivots);
  if (r.truss) {
    *at++ = ',';
    *at++ = r.bifurcation ? '1' : '0';
  }
  *at++ = ',';
  *at++ = r.failed ? '1' : '0';
  *at++ = '\n';
  // The name goes out on its own because its length has no bound that the buffer could allow for;
  // the buffer therefore opens with a comma.
  out.put(name_cell);
  out.put(std::string_view(buf, static_cast<size_t>(at - buf)));
}

}  // namespace barpath
