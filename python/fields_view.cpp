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

// Names the vector a FieldArray stands for; buffer() turns the choice into data and a shape only
// when a consumer asks for the buffer.
enum class Which { increments, load_factors, displacements, forces, reaction_at, reactions };

// Shares ownership of the whole run's fields, so a numpy view, which keeps its FieldArray alive,
// still points at valid memory after the result itself is gone.
struct FieldArray {
  std::shared_ptr<const TrussFields> owner;
  Which which;
};

// numpy takes a buffer of no element with a valid pointer only.
template <class T>
T* data_of(const std::vector<T>& v) {
  static T none{};
  // The placeholder only supplies an address and holds no element of the array. The const_cast is
  // there because buffer_info takes a non-const pointer; array_of marks the buffer read-only.
  return v.empty() ? &none : const_cast<T*>(v.data());
}

// A read-only C-ordered array of `shape` over `v`.
template <class T>
py::buffer_info array_of(const std::vector<T>& v, std::vector<py::ssize_t> shape) {
  // Read before the call below, whose arguments may be evaluated in any order, so that `shape` is
  // not already moved from.
  const auto dims = static_cast<py::ssize_t>(shape.size());
  std::vector<py::ssize_t> strides(shape.size(), static_cast<py::ssize_t>(sizeof(T)));
  // Strides are in bytes, filled from the last dimension back: doubles of shape (5, 3, 2) get 48,
  // 16, 8. `shape` needs at least one dimension, or size() - 1 would wrap round.
  for (std::size_t k = shape.size() - 1; k > 0; --k) strides[k - 1] = strides[k] * shape[k];
  return py::buffer_info(data_of(v), sizeof(T), py::format_descriptor<T>::format(), dims,
                         std::move(shape), std::move(strides), true);
}

py::buffer_info buffer(const FieldArray& a) {
  // `owner` is not null here: fields_object makes these arrays only for a run that has fields.
  const TrussFields& f = *a.owner;
  const auto n = static_cast<py::ssize_t>(f.states());
  const auto R = static_cast<py::ssize_t>(f.held());
  switch (a.which) {
    case Which::increments:
      return array_of(f.increments, {n});
    case Which::load_factors:
      return array_of(f.load_factors, {n});
    case Which::displacements:
      return array_of(f.displacements, {n, f.NN, f.NDIM});
    case Which::forces:
      return array_of(f.forces, {n, f.NB});
    case Which::reaction_at:
      return array_of(f.reaction_at, {R, 2});
    case Which::reactions:
      break;
  }
  return array_of(f.reactions, {n, R});
}

}  // namespace

void bind_fields(py::module_& m) {
  py::class_<FieldArray>(m, "FieldArray", py::buffer_protocol(),
                         "One array of a truss run's fields, as a buffer numpy.asarray takes "
                         "without a copy.")
      .def_buffer(&buffer);
}

// Copies no array: each entry is a small handle sharing the fields. bind_fields must have
// registered FieldArray first, or the conversion to a Python object throws.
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
  d["reaction_at"] = FieldArray{r.fields, Which::reaction_at};
  d["reactions"] = FieldArray{r.fields, Which::reactions};
  return d;
}

// fields_from reads this tuple by position, so the order of its members must match there. The
// bytes are the numbers as they lie in memory.
py::object fields_state(const RunFields& r) {
  if (!r.fields) return py::none();
  const TrussFields& f = *r.fields;
  return py::make_tuple(f.NN, f.NB, f.NDIM, array_bytes(f.increments), array_bytes(f.load_factors),
                        array_bytes(f.displacements), array_bytes(f.forces),
                        array_bytes(f.reaction_at), array_bytes(f.reactions));
}

RunFields fields_from(const py::handle& state) {
  if (state.is_none()) return {};
  const auto s = state.cast<py::tuple>();
  // A result pickled before the reactions were kept has seven members: it reads back without
  // reactions (no held direction), every other array as it was.
  if (s.size() != 9 && s.size() != 7)
    throw std::invalid_argument("not the state of a truss run's fields");
  auto f = std::make_shared<TrussFields>();
  f->NN = s[0].cast<int>();
  f->NB = s[1].cast<int>();
  f->NDIM = s[2].cast<int>();
  f->increments = array_from<long long>(s[3], "a field's");
  f->load_factors = array_from<double>(s[4], "a field's");
  f->displacements = array_from<double>(s[5], "a field's");
  f->forces = array_from<double>(s[6], "a field's");
  // With seven members held() stays 0, so the size check below expects no reactions.
  if (s.size() == 9) {
    f->reaction_at = array_from<long long>(s[7], "a field's");
    f->reactions = array_from<double>(s[8], "a field's");
  }
  // buffer() derives its shapes from these counts without looking at the vectors' lengths, so a
  // mismatch would let numpy read past the end. With 3 states and 10 numbers in reaction_at,
  // held() is 5 and 15 reactions are required; an odd length is refused because held() would round
  // it down.
  const std::size_t n = f->increments.size();
  if (f->load_factors.size() != n ||
      f->displacements.size() != n * static_cast<std::size_t>(f->NN * f->NDIM) ||
      f->forces.size() != n * static_cast<std::size_t>(f->NB) || f->reaction_at.size() % 2 != 0 ||
      f->reactions.size() != n * f->held())
    throw std::invalid_argument("not the state of a truss run's fields");
  return {std::move(f)};
}

}  // namespace nlbar::py_module
