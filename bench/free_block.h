// The free dofs' block of a truss's sparse tangent in the order of its pattern, for a bench
// that factorises it beside the truss. The system holds the block only as its factorisation
// does, reordered for the elimination: the block's pattern is made again from the truss, and
// a factorisation of that pattern (the same ordering) tells where each entry is held.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "truss/model.h"
#include "truss/sparse.h"
#include "truss/system.h"

namespace nlbar::bench {

struct FreeBlock {
  truss::SparsePattern pattern;
  std::vector<double> values;
};

// The block of sys, a sparse-path system of d, at its last assembly.
inline FreeBlock free_block(const truss::TrussData& d, const truss::TrussSystem& sys) {
  FreeBlock b{truss::tangent_pattern(d).ff, {}};
  const truss::SparseLdlt order(b.pattern);
  const std::span<const double> held = sys.free_block_entries();
  b.values.resize(b.pattern.row.size());
  for (std::size_t k = 0; k < b.values.size(); ++k)
    b.values[k] = held[static_cast<std::size_t>(order.position(static_cast<int>(k)))];
  return b;
}

}  // namespace nlbar::bench
