// The tables of a run trace as Python objects (tables_view.h).
#include "python/tables_view.h"

#include <pybind11/stl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/trace/trace_columns.h"
#include "python/objects.h"
#include "python/state.h"

namespace py = pybind11;

namespace nlbar::py_module {

namespace {

using nlbar::inmem::Tables;

// A numeric column: a sequence of its cells and a buffer over them (which keeps the tables
// alive), so numpy.asarray takes it without a copy.
struct ColumnView {
  std::shared_ptr<const Tables> owner;
  // Points into the tables that owner holds, so the two must be copied together; the pointer alone
  // does not keep the column alive.
  const nlbar::inmem::Column* c;
  std::size_t size() const { return c->integer ? c->ints.size() : c->reals.size(); }
  py::object at(py::ssize_t k) const {
    const auto n = static_cast<py::ssize_t>(size());
    // With 5 cells, -1 becomes 4 and is valid, while -6 becomes -1 and is refused. The index error
    // also ends a Python for loop over the column, since the class defines no iterator of its own.
    if (k < 0) k += n;
    if (k < 0 || k >= n) throw py::index_error("column index out of range");
    if (c->integer) return py::int_(c->ints[static_cast<std::size_t>(k)]);
    return py::float_(c->reals[static_cast<std::size_t>(k)]);
  }
  py::list tolist() const {
    py::list l;
    for (std::size_t k = 0; k < size(); ++k) l.append(at(static_cast<py::ssize_t>(k)));
    return l;
  }
};

// The views of both tables share this pointer, so a table taken from a trace remains valid after
// the trace object is gone.
struct TraceView {
  std::shared_ptr<const Tables> t;
};

// A table or a column that came back from a pickle, in tables of its own.
TableView table_view(nlbar::inmem::Table t) {
  auto owner = std::make_shared<Tables>();
  // A restored table goes in the passes slot whichever table it was before; the increments stay
  // empty. The address returned below lies inside the shared object, so it holds as long as the
  // owner does.
  owner->passes = std::move(t);
  return TableView{owner, &owner->passes};
}

ColumnView column_view(nlbar::inmem::Column c) {
  nlbar::inmem::Table t;
  // The length must be read before the next line moves the column away.
  t.rows = c.text ? c.texts.size() : c.integer ? c.ints.size() : c.reals.size();
  t.columns.push_back(std::move(c));
  const TableView v = table_view(std::move(t));
  // The owner is copied into the result, so the column outlives the local view v.
  return ColumnView{v.owner, &v.t->columns.front()};
}

py::object column_object(const TableView& v, const nlbar::inmem::Column& c) {
  // A numeric column is handed out as a view on the shared tables, whereas a text column is built
  // as a new tuple on each access.
  if (!c.text) return py::cast(ColumnView{v.owner, &c});
  py::tuple cells(c.texts.size());
  for (std::size_t k = 0; k < c.texts.size(); ++k) {
    // The choice goes by the column's name alone: only the ls_ratios column is parsed into
    // numbers, and other text columns give their cells as text.
    if (c.name != nlbar::column(nlbar::TraceCol::ls_ratios).name) {
      cells[k] = text(c.texts[k]);
      continue;
    }
    // The ratios of the line-search trials: reals separated by ";".
    py::list ratios;
    const std::string& s = c.texts[k];
    std::size_t at = 0;
    // For "0.5;0.25" the first piece ends at 3 and gives 0.5, the search resumes at 4, finds no
    // separator and takes the end, 8, giving 0.25; then at is 9 and the loop stops. An empty cell
    // never enters the loop and becomes an empty tuple.
    while (at < s.size()) {
      std::size_t end = s.find(';', at);
      if (end == std::string::npos) end = s.size();
      ratios.append(py::float_(std::stod(s.substr(at, end - at))));
      at = end + 1;
    }
    cells[k] = py::tuple(ratios);
  }
  return cells;
}

// A linear search in which the first column of that name wins. The null result lets each caller
// raise its own kind of error, or answer false for a membership test.
const nlbar::inmem::Column* find(const TableView& v, const std::string& name) {
  for (const auto& c : v.t->columns)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

void bind_tables(py::module_& m) {
  py::class_<ColumnView>(m, "Column", py::buffer_protocol(),
                         "One column of a trace table: a sequence of floats or ints, and a "
                         "buffer numpy.asarray takes without a copy.")
      .def_buffer([](ColumnView& v) {
        // The element type differs between the two arrays, hence two descriptions of the buffer.
        // The const_cast only satisfies the constructor: the last argument marks the buffer
        // read-only, so Python cannot write through it into the shared tables.
        if (v.c->integer)
          return py::buffer_info(const_cast<long long*>(v.c->ints.data()), sizeof(long long),
                                 py::format_descriptor<long long>::format(), 1, {v.c->ints.size()},
                                 {sizeof(long long)}, true);
        return py::buffer_info(const_cast<double*>(v.c->reals.data()), sizeof(double),
                               py::format_descriptor<double>::format(), 1, {v.c->reals.size()},
                               {sizeof(double)}, true);
      })
      .def("__len__", &ColumnView::size)
      .def("__getitem__", &ColumnView::at)
      .def("__getitem__",
           [](const ColumnView& v, const py::slice& s) {
             std::size_t start = 0, stop = 0, step = 0, n = 0;
             // On failure, such as a step of zero, Python's error is already set and this throw
             // passes it on.
             if (!s.compute(v.size(), &start, &stop, &step, &n)) throw py::error_already_set();
             py::list l;
             for (std::size_t k = 0; k < n; ++k)
               l.append(v.at(static_cast<py::ssize_t>(start + k * step)));
             return l;
           })
      .def("tolist", &ColumnView::tolist)
      .def_property_readonly("name", [](const ColumnView& v) { return v.c->name; })
      .def(
          "__eq__", [](const ColumnView& a, const ColumnView& b) { return same(*a.c, *b.c); },
          py::is_operator())
      .def("__reduce__",
           [](const ColumnView& v) { return rebuilt_by("_column", column_state(*v.c)); })
      .def("__repr__", [](const ColumnView& v) {
        return "Column(" + v.c->name + ", " + std::to_string(v.size()) + " " +
               (v.c->integer ? "ints" : "floats") + ")";
      });

  // The length is the number of rows, while indexing, attributes and membership go by column name.
  // No constructor is bound, so a pickle has to go through __reduce__ and _table.
  py::class_<TableView>(m, "Table")
      .def("__len__", [](const TableView& v) { return v.t->rows; })
      .def_property_readonly("columns",
                             [](const TableView& v) {
                               std::vector<std::string> names;
                               for (const auto& c : v.t->columns) names.push_back(c.name);
                               return names;
                             })
      .def("__contains__",
           [](const TableView& v, const std::string& name) { return find(v, name) != nullptr; })
      .def("__getitem__",
           [](const TableView& v, const std::string& name) {
             const auto* c = find(v, name);
             if (c == nullptr) throw py::key_error(name);
             return column_object(v, *c);
           })
      .def("__getattr__",
           [](const TableView& v, const std::string& name) {
             const auto* c = find(v, name);
             // Python calls this method only after normal lookup fails, so a column named like a
             // member, say "columns", is reachable only by indexing. It has to be an attribute
             // error for hasattr and getattr with a default to work.
             if (c == nullptr) throw py::attribute_error("no column " + name);
             return column_object(v, *c);
           })
      .def("to_dict",
           [](const TableView& v) {
             py::dict d;
             // The numeric values in the dict are still views on the shared tables, not copies.
             for (const auto& c : v.t->columns) d[py::str(c.name)] = column_object(v, c);
             return d;
           })
      .def(
          "__eq__", [](const TableView& a, const TableView& b) { return same(*a.t, *b.t); },
          py::is_operator())
      .def("__reduce__", [](const TableView& v) { return rebuilt_by("_table", table_state(*v.t)); })
      .def("__repr__", [](const TableView& v) {
        return "Table(" + std::to_string(v.t->rows) + " rows, " +
               std::to_string(v.t->columns.size()) + " columns)";
      });

  // A trace read from its text: its tables, and how the run ended (its end row) or that it
  // was cut short.
  py::class_<TraceView>(m, "TraceTables")
      .def_property_readonly("passes",
                             [](const TraceView& v) {
                               return TableView{v.t, &v.t->passes};
                             })
      .def_property_readonly("increments",
                             [](const TraceView& v) {
                               return TableView{v.t, &v.t->increments};
                             })
      .def_property_readonly("constants",
                             [](const TraceView& v) {
                               // A list of pairs keeps the order of the trace's head and any
                               // repeated name, which a dict would lose.
                               py::list l;
                               for (const auto& [k, c] : v.t->constants)
                                 l.append(py::make_tuple(text(k), text(c)));
                               return l;
                             })
      .def_property_readonly("exit_code",
                             [](const TraceView& v) -> py::object {
                               // Without an end row the stored code is still its default 0, which
                               // would look like a real exit code.
                               if (!v.t->ended) return py::none();
                               return py::int_(v.t->exit_code);
                             })
      .def_property_readonly("message",
                             [](const TraceView& v) -> py::object {
                               // None tells a missing end row from one whose message is empty.
                               if (!v.t->ended) return py::none();
                               return text(v.t->message);
                             })
      .def_property_readonly("early", [](const TraceView& v) -> py::object {
        // parse_trace fills this note only when no end row came, so it is None exactly when the
        // exit code is not.
        if (v.t->early.empty()) return py::none();
        return text(v.t->early);
      });
  m.def(
      "parse_trace",
      [](const py::bytes& trace) {
        // The view reads the bytes object in place. That is enough because the parser copies each
        // name and cell it keeps into the tables, so nothing refers to the input after the call.
        const std::string_view s(trace);
        return TraceView{std::make_shared<Tables>(nlbar::inmem::parse_trace(s))};
      },
      py::arg("trace"));

  // What a pickle calls to make the tables again from their states.
  m.def("_column", [](const py::tuple& s) { return column_view(column_from(s)); });
  // The two function names must match the strings given to rebuilt_by in the __reduce__ methods
  // above. A state of the wrong size throws std::invalid_argument, which Python sees as a
  // ValueError.
  m.def("_table", [](const py::tuple& s) { return table_view(table_from(s)); });
}

}  // namespace nlbar::py_module
