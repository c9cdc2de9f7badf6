// The bytes of a vector of numbers in a pickle's state, and the vector made again from them:
// the tables' columns and a truss run's fields travel to another process this way.
#pragma once

#include <pybind11/pybind11.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace nlbar::py_module {

namespace py = pybind11;

template <class T>
py::bytes array_bytes(const std::vector<T>& v) {
  return py::bytes(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// `what` names the array in the error of bytes that are not whole numbers ("a column's").
template <class T>
std::vector<T> array_from(const py::handle& h, const char* what) {
  const std::string b = h.cast<std::string>();
  if (b.size() % sizeof(T) != 0)
    throw std::invalid_argument(std::string(what) + " bytes are cut short");
  std::vector<T> v(b.size() / sizeof(T));
  if (!b.empty()) std::memcpy(v.data(), b.data(), b.size());
  return v;
}

}  // namespace nlbar::py_module
