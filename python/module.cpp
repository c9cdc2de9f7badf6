// The compiled part of the nlbar package: runs in memory with the interpreter lock released,
// the trace's tables as columns that share their memory with numpy, and the programs' input
// records for the input builders. The Python part (nlbar/__init__.py) makes results of them.
// The classes of the tables are bound in tables_view.cpp, those of a truss's fields in
// fields_view.cpp; this file binds the runs, their outcomes and the input records.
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
#include "python/objects.h"
#include "python/run.h"
#include "python/signals.h"
#include "python/state.h"
#include "python/tables.h"
#include "python/tables_view.h"
#include "shallow/shallow.h"
#include "truss/input.h"

namespace py = pybind11;

namespace nlbar::py_module {

namespace {

using nlbar::inmem::RunOutcome;
using nlbar::inmem::RunRequest;
using nlbar::inmem::Tables;

// One run's outcome; the tables of one that came back from a pickle are read from its trace on
// first use.
class Outcome {
 public:
  // Takes a finished run's outcome by move, so the report and trace texts are not copied.
  explicit Outcome(RunOutcome o) : o_(std::move(o)) {}
  // An outcome that came back from a pickle.
  explicit Outcome(const py::tuple& state) : o_(outcome_from(state)) {}
  // The outcome as it was built: nothing in this class changes it afterwards, so getters that need
  // no tables read it without any once-guard.
  const RunOutcome& get() const { return o_; }
  // Not const, since the first call fills `tables_`; the getters that use it therefore take a
  // plain `Outcome&`. The pointer returned shares ownership, so a caller may keep the tables
  // longer than the outcome lives.
  std::shared_ptr<const Tables> tables() {
    // If the parse throws, the flag stays unset: the exception goes to the caller and the next
    // call tries again.
    std::call_once(parsed_, [&] {
      // The run's own tables are taken when it left some. Otherwise the trace text is parsed, as
      // for a run refused before its trace ended, or one short of memory.
      tables_ = o_.tables.tables ? o_.tables.tables
                                 : std::make_shared<Tables>(nlbar::inmem::parse_trace(o_.trace));
    });
    return tables_;
  }

 private:
  RunOutcome o_;
  // A once_flag can be neither copied nor moved, and so neither can an Outcome: that is why
  // outcomes are made in place with make_shared and handed round by pointer.
  std::once_flag parsed_;
  // Null until tables() has succeeded once. Equality and pickling look at `o_` only, so whether
  // the tables were read never shows in either.
  std::shared_ptr<const Tables> tables_;
};

// Every text is copied into a Python str, so the dict stays valid whatever becomes of the record.
py::dict record_dict(const Record& r) {
  py::list values;
  for (const Quantity& q : r.values) {
    py::dict d;
    d["name"] = std::string(q.name);
    // Any kind other than kInteger is given as "real"; a kind added to the enum would need its own
    // case here.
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
  // Python sees a ValueError, the same exception pybind11 makes of the std::invalid_argument that
  // a run throws for an unknown name.
  if (p == nullptr)
    throw py::value_error("unknown program \"" + program + "\": one of " +
                          std::string(nlbar::programs::kNamesList.view()));
  using nlbar::programs::Model;
  // The truss records are the fallback: a new model must get its own branch, or its programs would
  // list those.
  const std::vector<Record>& model = p->model == Model::shallow ? nlbar::shallow::kRecords
                                     : p->model == Model::large ? nlbar::large::kRecords
                                                                : nlbar::truss::kRecords;
  py::list l;
  for (const Record& r : model) l.append(record_dict(r));
  for (const Record& r : p->controls()) l.append(record_dict(r));
  return l;
}

// Must be called with the interpreter lock held, because it reads `resin`, a Python object. The
// request it returns holds C++ data only.
RunRequest request(std::string program, std::string input, bool from_path, std::string name,
                   std::optional<py::bytes> resin, bool strict, int max_increments,
                   bool keep_report, bool keep_fields) {
  RunRequest r;
  r.program = std::move(program);
  r.input = std::move(input);
  r.from_path = from_path;
  r.name = std::move(name);
  // The bytes are copied here so that the run needs no Python object. None leaves the field unset,
  // meaning no RESIN, while empty bytes give a RESIN that is there but empty.
  if (resin) r.resin = std::string(*resin);
  r.strict = strict;
  r.max_increments = max_increments;
  r.keep_report = keep_report;
  r.keep_fields = keep_fields;
  return r;
}

}  // namespace

}  // namespace nlbar::py_module

// Runs once, when the module is first imported. The name `_core` must agree with the built
// library's file name, or Python finds no init function in it.
PYBIND11_MODULE(_core, m) {
  using namespace nlbar::py_module;
  m.doc() = "The compiled part of nlbar: runs in memory and their tables.";
  bind_fields(m);
  bind_tables(m);

  // The holder is shared_ptr because the run functions return one. The name "_outcome" that
  // `__reduce__` gives is stored in pickles and must stay that of the maker bound below.
  py::class_<Outcome, std::shared_ptr<Outcome>>(m, "Outcome")
      .def_property_readonly("report",
                             [](const Outcome& o) -> py::object {
                               // None tells a report that was not kept, or a run refused before it
                               // began, from a report that is empty.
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
                               // Given as bytes, not text, so that it can be passed back unchanged
                               // as the `resin` of a later run.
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
                               // The view holds `t` beside the pointer into it: without that
                               // share, the pointer would dangle once the outcome was collected.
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
        // The pointer tables() returns may be gone before the loop body runs; the outcome's own
        // `tables_` keeps the constants alive meanwhile.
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
        // Declared outside the unlocked block, so that it is both made and destroyed with the lock
        // held: its constructor calls Python and its destructor drops references.
        PythonSignals signals;
        nlbar::inmem::RunOutcome o;
        {
          // Up to the end of this block no Python object may be touched; the signal poll takes the
          // lock for itself. An exception leaving the block takes the lock back first.
          py::gil_scoped_release unlocked;
          o = nlbar::inmem::run_in_memory(r, signals.control());
        }
        // Needs the lock, hence its place after the block. When a handler raised, the outcome is
        // dropped and Python gets the handler's exception instead.
        signals.raise_if_stopped();
        return std::make_shared<Outcome>(std::move(o));
      },
      py::arg("program"), py::arg("input"), py::arg("from_path"), py::arg("name"), py::arg("resin"),
      py::arg("strict"), py::arg("max_increments") = 2147483647, py::arg("report") = true,
      py::arg("fields") = false);

  m.def(
      "run_many",
      [](const std::vector<py::tuple>& items, int threads, bool report, bool fields) {
        // Every item is converted before any run starts, so a malformed tuple raises with no work
        // done. Its fields are, in order, program, input, from_path, name, resin and strict.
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
          // With 8 threads asked for and 3 items, 3 workers start; a single worker runs in this
          // thread. Zero or fewer threads means one per core.
          os = nlbar::inmem::run_all(rs, threads, signals.control());
        }
        // A stop discards the whole batch, finished runs included, so the empty outcomes of runs
        // that never started do not reach Python.
        signals.raise_if_stopped();
        std::vector<std::shared_ptr<Outcome>> out;
        out.reserve(os.size());
        // Result k belongs to item k, whichever worker ran it.
        for (auto& o : os) out.push_back(std::make_shared<Outcome>(std::move(o)));
        return out;
      },
      py::arg("items"), py::arg("threads"), py::arg("report") = true, py::arg("fields") = false);

  // What a pickle calls to make an outcome again from its state.
  m.def("_outcome", [](const py::tuple& s) { return std::make_shared<Outcome>(s); });
  m.def("records", &records, py::arg("program"));
  // A Python list copied at import, in the registry's order; changing it from Python does not
  // affect which programs can run.
  m.attr("programs") = nlbar::inmem::program_names();
  // The files each program opens by fixed name (bararc: RESIN, RESOUT).
  py::dict files;
  for (const nlbar::programs::Program& p : nlbar::programs::kPrograms)
    files[py::str(std::string(p.name))] = p.info->fixed_files;
  m.attr("program_files") = files;
}
