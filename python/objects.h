// What every binding file of the nlbar module makes of the programs' data: their text as a
// Python str, and the reduction a pickle makes an object again by.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace nlbar::py_module {

// Text the programs wrote: ASCII but for bytes of the input they quote, which are kept.
pybind11::str text(const std::string& s);

// How a pickle makes an object again: nlbar._rebuild (a Python function, which a pickle names
// by reference) calls the maker of this module on the object's state. A reduction of its own,
// rather than one through the type, serves every pickle protocol.
pybind11::tuple rebuilt_by(const char* maker, pybind11::tuple state);

}  // namespace nlbar::py_module
