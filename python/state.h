// Outcomes and tables as plain Python values and back, for pickling (results that cross
// processes), and the equality a result that came back is checked by.
#pragma once

#include <pybind11/pybind11.h>

#include "python/run.h"
#include "python/tables.h"

namespace nlbar::py_module {

pybind11::tuple outcome_state(const nlbar::inmem::RunOutcome& o);
nlbar::inmem::RunOutcome outcome_from(const pybind11::tuple& state);

pybind11::tuple column_state(const nlbar::inmem::Column& c);
nlbar::inmem::Column column_from(const pybind11::tuple& state);
pybind11::tuple table_state(const nlbar::inmem::Table& t);
nlbar::inmem::Table table_from(const pybind11::tuple& state);

// The same cells, a not-a-number cell equal to one in the same place.
bool same(const nlbar::inmem::Column& a, const nlbar::inmem::Column& b);
bool same(const nlbar::inmem::Table& a, const nlbar::inmem::Table& b);

}  // namespace nlbar::py_module
