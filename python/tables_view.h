// A run trace's tables in Python: the Table and Column classes (a column is a buffer numpy
// takes without a copy, keeping its tables alive), the tables of a trace read from its text
// (TraceTables, parse_trace) and the makers a pickle calls to make them again.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "python/tables.h"

namespace nlbar::py_module {

// One table of a run's tables, which it keeps alive.
struct TableView {
  std::shared_ptr<const nlbar::inmem::Tables> owner;
  const nlbar::inmem::Table* t;
};

// The classes Column, Table and TraceTables and the functions parse_trace, _column and _table,
// in module `m`.
void bind_tables(pybind11::module_& m);

}  // namespace nlbar::py_module
