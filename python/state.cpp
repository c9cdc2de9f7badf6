// Outcomes and tables as tuples of bytes and numbers: the strings of a run are kept byte for
// byte (a report may quote bytes of the input that are not UTF-8), the numeric columns as the
// bytes of their arrays.
#include "python/state.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "python/array_bytes.h"
#include "python/fields_view.h"

namespace py = pybind11;

namespace nlbar::py_module {

namespace {

using nlbar::inmem::Column;
using nlbar::inmem::ErrorInfo;
using nlbar::inmem::RunOutcome;
using nlbar::inmem::Table;

// These numbers go into every column state as its second entry, and column_from switches on them,
// so renumbering them would make a stored state read as the wrong kind.
enum class Kind { kInt = 0, kReal = 1, kText = 2 };

py::object optional_bytes(const std::optional<std::string>& s) {
  if (!s) return py::none();
  return py::bytes(*s);
}

// None becomes an empty optional and bytes become a string, so an absent report stays distinct
// from one that is present but zero bytes long.
std::optional<std::string> optional_string(const py::handle& h) {
  if (h.is_none()) return std::nullopt;
  // The cast takes a bytes object's content as it is, with no decoding, so bytes that are not
  // UTF-8 survive.
  return h.cast<std::string>();
}

}  // namespace

py::tuple outcome_state(const RunOutcome& o) {
  py::object error = py::none();
  // The error is a nested tuple of seven entries that outcome_from reads by position; a change of
  // order here must be made there too.
  if (o.error)
    error = py::make_tuple(py::bytes(o.error->message), py::bytes(o.error->file), o.error->line,
                           py::bytes(o.error->quantity), py::bytes(o.error->value),
                           py::bytes(o.error->reason), o.error->os_error);
  // Entries are positional: 0 is the report, 7 the error and 9 the fields. Adding one means
  // changing the size check and the indices in outcome_from.
  return py::make_tuple(optional_bytes(o.report), py::bytes(o.out), py::bytes(o.err),
                        py::bytes(o.warnings), o.exit_code, py::bytes(o.trace),
                        optional_bytes(o.resout), error, o.out_of_memory, fields_state(o.fields));
}

RunOutcome outcome_from(const py::tuple& s) {
  if (s.size() != 10) throw std::invalid_argument("not the state of an nlbar outcome");
  RunOutcome o;
  o.report = optional_string(s[0]);
  o.out = s[1].cast<std::string>();
  o.err = s[2].cast<std::string>();
  o.warnings = s[3].cast<std::string>();
  o.exit_code = s[4].cast<int>();
  o.trace = s[5].cast<std::string>();
  o.resout = optional_string(s[6]);
  // None in this place leaves o.error empty, which is how a run without an error comes back.
  if (!s[7].is_none()) {
    const auto e = s[7].cast<py::tuple>();
    o.error =
        ErrorInfo{e[0].cast<std::string>(), e[1].cast<std::string>(), e[2].cast<int>(),
                  e[3].cast<std::string>(), e[4].cast<std::string>(), e[5].cast<std::string>(),
                  e[6].cast<int>()};
  }
  o.out_of_memory = s[8].cast<bool>();
  o.fields = fields_from(s[9]);
  return o;
}

py::tuple column_state(const Column& c) {
  // Text is tested first because its cells travel as a list of bytes objects, while a numeric
  // column travels as one block of array bytes.
  if (c.text) {
    py::list cells;
    for (const std::string& t : c.texts) cells.append(py::bytes(t));
    return py::make_tuple(c.name, static_cast<int>(Kind::kText), cells);
  }
  if (c.integer) return py::make_tuple(c.name, static_cast<int>(Kind::kInt), array_bytes(c.ints));
  return py::make_tuple(c.name, static_cast<int>(Kind::kReal), array_bytes(c.reals));
}

Column column_from(const py::tuple& s) {
  if (s.size() != 3) throw std::invalid_argument("not the state of an nlbar column");
  Column c;
  c.name = s[0].cast<std::string>();
  // A number outside 0 to 2 is still a valid value of the enum's int type, so it reaches the
  // default branch and throws.
  switch (static_cast<Kind>(s[1].cast<int>())) {
    case Kind::kInt:
      c.integer = true;
      c.ints = array_from<long long>(s[2], "a column's");
      break;
    case Kind::kReal:
      c.reals = array_from<double>(s[2], "a column's");
      break;
    case Kind::kText:
      c.text = true;
      for (const py::handle h : s[2].cast<py::list>()) c.texts.push_back(h.cast<std::string>());
      break;
    default:
      throw std::invalid_argument("not the state of an nlbar column");
  }
  return c;
}

py::tuple table_state(const Table& t) {
  py::list columns;
  for (const Column& c : t.columns) columns.append(column_state(c));
  // The row count is stored rather than derived from the columns, so table_from restores it even
  // for a table without columns.
  return py::make_tuple(t.rows, columns);
}

Table table_from(const py::tuple& s) {
  if (s.size() != 2) throw std::invalid_argument("not the state of an nlbar table");
  Table t;
  t.rows = s[0].cast<std::size_t>();
  for (const py::handle h : s[1].cast<py::list>())
    t.columns.push_back(column_from(h.cast<py::tuple>()));
  return t;
}

bool same(const Column& a, const Column& b) {
  // With the flags equal, both columns hold their cells in the same array. Integers 1, 2 therefore
  // differ from reals 1.0, 2.0.
  if (a.name != b.name || a.text != b.text || a.integer != b.integer) return false;
  if (a.text) return a.texts == b.texts;
  if (a.integer) return a.ints == b.ints;
  // The loop indexes b by a's size, so unequal lengths must be turned away first.
  if (a.reals.size() != b.reals.size()) return false;
  for (std::size_t k = 0; k < a.reals.size(); ++k) {
    const double x = a.reals[k], y = b.reals[k];
    // A plain vector comparison would fail here, as NaN == NaN is false: {1.5, NaN} would differ
    // from its own copy.
    if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
  }
  return true;
}

bool same(const Table& a, const Table& b) {
  if (a.rows != b.rows || a.columns.size() != b.columns.size()) return false;
  // Columns are compared by position, so the same columns in another order make an unequal table.
  for (std::size_t k = 0; k < a.columns.size(); ++k)
    if (!same(a.columns[k], b.columns[k])) return false;
  return true;
}

}  // namespace nlbar::py_module
