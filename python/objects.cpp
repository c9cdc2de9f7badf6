// The text and the pickle reduction of the module's objects (objects.h).
#include "python/objects.h"

#include <utility>

namespace py = pybind11;

namespace nlbar::py_module {

py::str text(const std::string& s) {
  PyObject* o =
      PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

py::tuple rebuilt_by(const char* maker, py::tuple state) {
  return py::make_tuple(py::module_::import("nlbar").attr("_rebuild"),
                        py::make_tuple(maker, std::move(state)));
}

}  // namespace nlbar::py_module
