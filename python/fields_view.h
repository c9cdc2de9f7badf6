// A truss run's fields as buffers numpy takes without a copy, each keeping the fields alive,
// and their pickled state.
#pragma once

#include <pybind11/pybind11.h>

#include "python/fields.h"

namespace nlbar::py_module {

// The class of the buffers, in module `m`.
void bind_fields(pybind11::module_& m);
// A dict of the six buffers (increments, load_factors, displacements, forces, reaction_at,
// reactions) and the sizes NN, NB, NDIM; None for none.
pybind11::object fields_object(const nlbar::inmem::RunFields& f);

pybind11::object fields_state(const nlbar::inmem::RunFields& f);
nlbar::inmem::RunFields fields_from(const pybind11::handle& state);

}  // namespace nlbar::py_module
