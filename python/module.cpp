// The compiled part of the nlbar package: runs in memory with the interpreter lock released,
// the trace's tables as columns that share their memory with numpy, and the programs' input
// records for the input builders. The Python part (nlbar/__init__.py) makes results of them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/input/record.h"
#include "large/large.h"
#include "programs/registry.h"
#include "python/fields_view.h"
#include "python/run.h"
#include "python/signals.h"
#include "python/state.h"
#include "python/tables.h"
#include "shallow/shallow.h"
#include "truss/input.h"

namespace py = pybind11;

namespace nlbar::py_module {

namespace {

using nlbar::inmem::RunOutcome;
using nlbar::inmem::RunRequest;
using nlbar::inmem::Tables;

// Text the programs wrote: ASCII but for bytes of the input they quote, which are kept.
py::str text(const std::string& s) {
  PyObject* o =
      PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

// One run's outcome; the tables of one that came back from a pickle are read from its trace on
// first use.
class Outcome {
 public:
  explicit Outcome(RunOutcome o) : o_(std::move(o)) {}
  // An outcome that came back from a pickle.
  explicit Outcome(const py::tuple& state) : o_(outcome_from(state)) {}
  const RunOutcome& get() const { return o_; }
  std::shared_ptr<const Tables> tables() {
    std::call_once(parsed_, [&] {
      tables_ = o_.tables.tables ? o_.tables.tables
                                 : std::make_shared<Tables>(nlbar::inmem::parse_trace(o_.trace));
    });
    return tables_;
  }

 private:
  RunOutcome o_;
  std::once_flag parsed_;
  std::shared_ptr<const Tables> tables_;
};

// A numeric column: a sequence of its cells and a buffer over them (which keeps the tables
// alive), so numpy.asarray takes it without a copy.
struct ColumnView {
  std::shared_ptr<const Tables> owner;
  const nlbar::inmem::Column* c;
  std::size_t size() const { return c->integer ? c->ints.size() : c->reals.size(); }
  py::object at(py::ssize_t k) const {
    const auto n = static_cast<py::ssize_t>(size());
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

struct TableView {
  std::shared_ptr<const Tables> owner;
  const nlbar::inmem::Table* t;
};

struct TraceView {
  std::shared_ptr<const Tables> t;
};

// A table or a column that came back from a pickle, in tables of its own.
TableView table_view(nlbar::inmem::Table t) {
  auto owner = std::make_shared<Tables>();
  owner->passes = std::move(t);
  return TableView{owner, &owner->passes};
}

ColumnView column_view(nlbar::inmem::Column c) {
  nlbar::inmem::Table t;
  t.rows = c.text ? c.texts.size() : c.integer ? c.ints.size() : c.reals.size();
  t.columns.push_back(std::move(c));
  const TableView v = table_view(std::move(t));
  return ColumnView{v.owner, &v.t->columns.front()};
}

py::object column_object(const TableView& v, const nlbar::inmem::Column& c) {
  if (!c.text) return py::cast(ColumnView{v.owner, &c});
  py::tuple cells(c.texts.size());
  for (std::size_t k = 0; k < c.texts.size(); ++k) {
    if (c.name != nlbar::column(nlbar::TraceCol::ls_ratios).name) {
      cells[k] = text(c.texts[k]);
      continue;
    }
    // The ratios of the line-search trials: reals separated by ";".
    py::list ratios;
    const std::string& s = c.texts[k];
    std::size_t at = 0;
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

const nlbar::inmem::Column* find(const TableView& v, const std::string& name) {
  for (const auto& c : v.t->columns)
    if (c.name == name) return &c;
  return nullptr;
}

py::dict record_dict(const Record& r) {
  py::list values;
  for (const Quantity& q : r.values) {
    py::dict d;
    d["name"] = std::string(q.name);
    d["kind"] = q.kind == Kind::kInteger ? "integer" : "real";
    d["extent"] = std::string(q.extent);
    d["admits"] = std::string(q.admits);
    values.append(d);
  }
  py::dict d;
  d["values"] = values;
  d["present"] = std::string(r.present);
  d["help"] = std::string(r.help);
  return d;
}

// The bar model's records, then the program's own.
py::list records(const std::string& program) {
  const nlbar::programs::Program* p = nlbar::programs::find(program);
  if (p == nullptr)
    throw py::value_error("unknown program \"" + program + "\": one of " +
                          std::string(nlbar::programs::kNamesList.view()));
  using nlbar::programs::Model;
  const std::vector<Record>& model = p->model == Model::shallow ? nlbar::shallow::kRecords
                                     : p->model == Model::large ? nlbar::large::kRecords
                                                                : nlbar::truss::kRecords;
  py::list l;
  for (const Record& r : model) l.append(record_dict(r));
  for (const Record& r : p->controls()) l.append(record_dict(r));
  return l;
}

// How a pickle makes an object again: nlbar._rebuild (a Python function, which a pickle names
// by reference) calls the maker of this module on the object's state. A reduction of its own,
// rather than one through the type, serves every pickle protocol.
py::tuple rebuilt_by(const char* maker, py::tuple state) {
  return py::make_tuple(py::module_::import("nlbar").attr("_rebuild"),
                        py::make_tuple(maker, std::move(state)));
}

RunRequest request(std::string program, std::string input, bool from_path, std::string name,
                   std::optional<py::bytes> resin, bool strict, int max_increments,
                   bool keep_report, bool keep_fields) {
  RunRequest r;
  r.program = std::move(program);
  r.input = std::move(input);
  r.from_path = from_path;
  r.name = std::move(name);
  if (resin) r.resin = std::string(*resin);
  r.strict = strict;
  r.max_increments = max_increments;
  r.keep_report = keep_report;
  r.keep_fields = keep_fields;
  return r;
}

}  // namespace

}  // namespace nlbar::py_module

PYBIND11_MODULE(_core, m) {
  using namespace nlbar::py_module;
  m.doc() = "The compiled part of nlbar: runs in memory and their tables.";
  bind_fields(m);

  py::class_<ColumnView>(m, "Column", py::buffer_protocol(),
                         "One column of a trace table: a sequence of floats or ints, and a "
                         "buffer numpy.asarray takes without a copy.")
      .def_buffer([](ColumnView& v) {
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
             if (c == nullptr) throw py::attribute_error("no column " + name);
             return column_object(v, *c);
           })
      .def("to_dict",
           [](const TableView& v) {
             py::dict d;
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

  py::class_<Outcome, std::shared_ptr<Outcome>>(m, "Outcome")
      .def_property_readonly("report",
                             [](const Outcome& o) -> py::object {
                               if (!o.get().report) return py::none();
                               return text(*o.get().report);
                             })
      .def_property_readonly("out_of_memory",
                             [](const Outcome& o) { return o.get().out_of_memory; })
      .def(
          "__eq__", [](const Outcome& a, const Outcome& b) { return a.get() == b.get(); },
          py::is_operator())
      .def("__reduce__",
           [](const Outcome& o) { return rebuilt_by("_outcome", outcome_state(o.get())); })
      .def_property_readonly("out", [](const Outcome& o) { return text(o.get().out); })
      .def_property_readonly("err", [](const Outcome& o) { return text(o.get().err); })
      .def_property_readonly("warning_lines",
                             [](const Outcome& o) { return text(o.get().warnings); })
      .def_property_readonly("exit_code", [](const Outcome& o) { return o.get().exit_code; })
      .def_property_readonly("fields",
                             [](const Outcome& o) { return fields_object(o.get().fields); })
      .def_property_readonly("trace", [](const Outcome& o) { return text(o.get().trace); })
      .def_property_readonly("resout",
                             [](const Outcome& o) -> py::object {
                               if (!o.get().resout) return py::none();
                               return py::bytes(*o.get().resout);
                             })
      .def_property_readonly("error",
                             [](const Outcome& o) -> py::object {
                               const auto& e = o.get().error;
                               if (!e) return py::none();
                               py::dict d;
                               d["message"] = text(e->message);
                               d["file"] = text(e->file);
                               d["line"] = e->line;
                               d["quantity"] = text(e->quantity);
                               d["value"] = text(e->value);
                               d["reason"] = text(e->reason);
                               d["os_error"] = e->os_error;
                               return d;
                             })
      .def_property_readonly("passes",
                             [](Outcome& o) {
                               auto t = o.tables();
                               return TableView{t, &t->passes};
                             })
      .def_property_readonly("increments",
                             [](Outcome& o) {
                               auto t = o.tables();
                               return TableView{t, &t->increments};
                             })
      .def_property_readonly("constants", [](Outcome& o) {
        py::list l;
        for (const auto& [k, v] : o.tables()->constants) l.append(py::make_tuple(text(k), text(v)));
        return l;
      });

  m.def(
      "run",
      [](std::string program, std::string input, bool from_path, std::string name,
         std::optional<py::bytes> resin, bool strict, int max_increments, bool report,
         bool fields) {
        RunRequest r = request(std::move(program), std::move(input), from_path, std::move(name),
                               std::move(resin), strict, max_increments, report, fields);
        PythonSignals signals;
        nlbar::inmem::RunOutcome o;
        {
          py::gil_scoped_release unlocked;
          o = nlbar::inmem::run_in_memory(r, signals.control());
        }
        signals.raise_if_stopped();
        return std::make_shared<Outcome>(std::move(o));
      },
      py::arg("program"), py::arg("input"), py::arg("from_path"), py::arg("name"), py::arg("resin"),
      py::arg("strict"), py::arg("max_increments") = 2147483647, py::arg("report") = true,
      py::arg("fields") = false);

  m.def(
      "run_many",
      [](const std::vector<py::tuple>& items, int threads, bool report, bool fields) {
        std::vector<RunRequest> rs;
        rs.reserve(items.size());
        for (const py::tuple& t : items)
          rs.push_back(request(t[0].cast<std::string>(), t[1].cast<std::string>(),
                               t[2].cast<bool>(), t[3].cast<std::string>(),
                               t[4].cast<std::optional<py::bytes>>(), t[5].cast<bool>(), 2147483647,
                               report, fields));
        PythonSignals signals;
        std::vector<RunOutcome> os;
        {
          py::gil_scoped_release unlocked;
          os = nlbar::inmem::run_all(rs, threads, signals.control());
        }
        signals.raise_if_stopped();
        std::vector<std::shared_ptr<Outcome>> out;
        out.reserve(os.size());
        for (auto& o : os) out.push_back(std::make_shared<Outcome>(std::move(o)));
        return out;
      },
      py::arg("items"), py::arg("threads"), py::arg("report") = true, py::arg("fields") = false);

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
                               py::list l;
                               for (const auto& [k, c] : v.t->constants)
                                 l.append(py::make_tuple(text(k), text(c)));
                               return l;
                             })
      .def_property_readonly("exit_code",
                             [](const TraceView& v) -> py::object {
                               if (!v.t->ended) return py::none();
                               return py::int_(v.t->exit_code);
                             })
      .def_property_readonly("message",
                             [](const TraceView& v) -> py::object {
                               if (!v.t->ended) return py::none();
                               return text(v.t->message);
                             })
      .def_property_readonly("early", [](const TraceView& v) -> py::object {
        if (v.t->early.empty()) return py::none();
        return text(v.t->early);
      });
  m.def(
      "parse_trace",
      [](const py::bytes& trace) {
        const std::string_view s(trace);
        return TraceView{std::make_shared<Tables>(nlbar::inmem::parse_trace(s))};
      },
      py::arg("trace"));

  // What a pickle calls to make the objects again from their states.
  m.def("_column", [](const py::tuple& s) { return column_view(column_from(s)); });
  m.def("_table", [](const py::tuple& s) { return table_view(table_from(s)); });
  m.def("_outcome", [](const py::tuple& s) { return std::make_shared<Outcome>(s); });
  m.def("records", &records, py::arg("program"));
  m.attr("programs") = nlbar::inmem::program_names();
  // The files each program opens by fixed name (bararc: RESIN, RESOUT).
  py::dict files;
  for (const nlbar::programs::Program& p : nlbar::programs::kPrograms)
    files[py::str(std::string(p.name))] = p.info->fixed_files;
  m.attr("program_files") = files;
}
