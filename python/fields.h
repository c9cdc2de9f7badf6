// The fields of a truss run kept in memory for the Python module: every state the fields file
// would hold (the start, then every converged increment) as flat arrays that numpy views in
// the shapes (states, NN, NDIM), (states, NB) and, for the R directions held by a support or a
// spring, (R, 2) and (states, R). Nothing here touches the interpreter.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "bartruss/fields.h"
#include "truss/model.h"

namespace nlbar::inmem {

struct TrussFields {
  int NN = 0, NB = 0, NDIM = 0;
  std::vector<long long> increments;  // per state
  std::vector<double> load_factors;   // per state
  std::vector<double> displacements;  // per state, node and direction (x z, or x y z)
  std::vector<double> forces;         // per state and bar
  // Per held direction, in the fields file's order (node ascending, then x, y, z): its node
  // and direction (1 x, 2 y, 3 z, as an input's DIR), two numbers each.
  std::vector<long long> reaction_at;
  // Per state and held direction; not-a-number at a state whose reactions are not known.
  std::vector<double> reactions;
  std::size_t states() const { return increments.size(); }
  std::size_t held() const { return reaction_at.size() / 2; }
};

// The same values, a not-a-number equal to one in the same place (a diverged run).
bool same(const TrussFields& a, const TrussFields& b);

// An outcome's fields; none for a run that keeps none. Equal when their values are.
struct RunFields {
  std::shared_ptr<const TrussFields> fields;
  bool operator==(const RunFields& o) const;
};

// The sink a run in memory gives its states to: each value is stored once, node by node, in
// arrays that grow by the state (memory that runs out ends the run as the report's would) and
// are cut to their size when the run ends.
class FieldsKeeper final : public truss::FieldsSink {
 public:
  void structure(const truss::TrussData& t) override;
  void state(const truss::TrussStateAt& s) override;
  // The fields kept; none when the run never read its structure.
  std::shared_ptr<const TrussFields> take();

 private:
  std::shared_ptr<TrussFields> f_;
  const truss::TrussData* t_ = nullptr;
  std::vector<int> held_;  // the dof of each held direction, as reaction_at lists them
};

}  // namespace nlbar::inmem
