// The fields' buffers (see fields_view.h). Read-only: the arrays are the result's own.
#include "python/fields_view.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "python/array_bytes.h"

namespace py = pybind11;

namespace nlbar::py_module {

namespace {

using nlbar::inmem::RunFields;
using nlbar::inmem::TrussFields;

enum class Which { increments, load_factors, displacements, forces };

struct FieldArray {
  std::shared_ptr<const TrussFields> owner;
  Which which;
};

// numpy takes a buffer of no element with a valid pointer only.
template <class T>
T* data_of(const std::vector<T>& v) {
  static T none{};
  return v.empty() ? &none : const_cast<T*>(v.data());
}

py::buffer_info buffer(const FieldArray& a) {
  const TrussFields& f = *a.owner;
  const auto n = static_cast<py::ssize_t>(f.states());
  const auto d = static_cast<py::ssize_t>(sizeof(double));
  switch (a.which) {
    case Which::increments:
      return py::buffer_info(data_of(f.increments), sizeof(long long),
                             py::format_descriptor<long long>::format(), 1, {n},
                             {static_cast<py::ssize_t>(sizeof(long long))}, true);
    case Which::load_factors:
      return py::buffer_info(data_of(f.load_factors), sizeof(double),
                             py::format_descriptor<double>::format(), 1, {n}, {d}, true);
    case Which::displacements:
      return py::buffer_info(data_of(f.displacements), sizeof(double),
                             py::format_descriptor<double>::format(), 3,
                             {n, static_cast<py::ssize_t>(f.NN), static_cast<py::ssize_t>(f.NDIM)},
                             {d * f.NN * f.NDIM, d * f.NDIM, d}, true);
    case Which::forces:
      break;
  }
  return py::buffer_info(data_of(f.forces), sizeof(double), py::format_descriptor<double>::format(),
                         2, {n, static_cast<py::ssize_t>(f.NB)}, {d * f.NB, d}, true);
}

}  // namespace

void bind_fields(py::module_& m) {
  py::class_<FieldArray>(m, "FieldArray", py::buffer_protocol(),
                         "One array of a truss run's fields, as a buffer numpy.asarray takes "
                         "without a copy.")
      .def_buffer(&buffer);
}

py::object fields_object(const RunFields& r) {
  if (!r.fields) return py::none();
  py::dict d;
  d["NN"] = r.fields->NN;
  d["NB"] = r.fields->NB;
  d["NDIM"] = r.fields->NDIM;
  d["increments"] = FieldArray{r.fields, Which::increments};
  d["load_factors"] = FieldArray{r.fields, Which::load_factors};
  d["displacements"] = FieldArray{r.fields, Which::displacements};
  d["forces"] = FieldArray{r.fields, Which::forces};
  return d;
}

py::object fields_state(const RunFields& r) {
  if (!r.fields) return py::none();
  const TrussFields& f = *r.fields;
  return py::make_tuple(f.NN, f.NB, f.NDIM, array_bytes(f.increments), array_bytes(f.load_factors),
                        array_bytes(f.displacements), array_bytes(f.forces));
}

RunFields fields_from(const py::handle& state) {
  if (state.is_none()) return {};
  const auto s = state.cast<py::tuple>();
  if (s.size() != 7) throw std::invalid_argument("not the state of a truss run's fields");
  auto f = std::make_shared<TrussFields>();
  f->NN = s[0].cast<int>();
  f->NB = s[1].cast<int>();
  f->NDIM = s[2].cast<int>();
  f->increments = array_from<long long>(s[3], "a field's");
  f->load_factors = array_from<double>(s[4], "a field's");
  f->displacements = array_from<double>(s[5], "a field's");
  f->forces = array_from<double>(s[6], "a field's");
  const std::size_t n = f->increments.size();
  if (f->load_factors.size() != n ||
      f->displacements.size() != n * static_cast<std::size_t>(f->NN * f->NDIM) ||
      f->forces.size() != n * static_cast<std::size_t>(f->NB))
    throw std::invalid_argument("not the state of a truss run's fields");
  return {std::move(f)};
}

}  // namespace nlbar::py_module
