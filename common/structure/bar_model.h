// The bar-model interface: what the iteration loops, the line search, the predictors and the
// run trace ask of a bar, whichever strain model it follows. A bar model reads and echoes the
// structure and bar data, brings the bar's state up to date for a displacement vector (ELUPDT)
// and forms the element's internal force vector and tangent stiffness at that state (ELEMNT).
// The shallow bar and the large-strain bar both meet it with the same argument structs: each
// reads from the bar's data and state what its strain model needs.
#pragma once

#include <concepts>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/types/types.h"

namespace nlbar {

// What INPUT reads: the bar data and state, the number of variables, the fixed load vector and
// the boundary-condition codes.
struct StructureData {
  BARDAT b;
  BARSTA s;
  int NV = 0;
  Vec QFI{};
  IVec IBC{};
};

// The bar as a model sees it: the data from the input and the state of the last update.
struct BarView {
  const BARDAT& data;
  const BARSTA& state;
};

// The bar as the loops that update it hold it: the data, and the state they change.
struct BarRef {
  const BARDAT& data;
  BARSTA& state;
  operator BarView() const { return {data, state}; }
};

// Where a routine writes its diagnostic blocks, and whether it does (IWRIT not 0).
struct Writes {
  int IWRIT;
  Report& IW;
};

// The result of a state update: the axial force and the bar's current length and area. A bar
// whose strain model keeps the length and area fixed gives its initial ones (ALEN, ARA).
struct BarUpdate {
  double AN;
  double ALN;
  double ARN;
};

// What an element evaluation is asked: the axial force and total displacements of the state,
// and what to form (ICODE: 1 the force vector, 2 the tangent, other both).
struct ElementArgs {
  double AN;
  const Vec& DT;
  int ICODE;
};

// The results of an element evaluation, written in place: entries 1 to 4 of the structure's
// internal force vector (entry 5 untouched), and the upper triangle of the bar's tangent (the
// lower triangle never written). What ICODE does not ask for is left as it was.
struct ElementOut {
  Vec& FI;
  Mat4& ESTIF;
};

// The input of a bar model through its INPUT routine, which fills a StructureData: both bar
// models fill the same value, the members a model does not read left at zero.
template <class InputFn>
StructureData read_by(InputFn INPUT, Reader& IR, Report& IW) {
  StructureData d;
  INPUT(IR, IW, d);
  return d;
}

// A bar model: static read_input (INPUT), update (ELUPDT) and form_element (ELEMNT).
template <class Bar>
concept BarModel = requires(Reader& IR, Report& IW, BarView bar, const Vec& DT, ElementArgs args,
                            ElementOut out, Writes w) {
  { Bar::read_input(IR, IW) } -> std::same_as<StructureData>;
  { Bar::update(bar, DT, w) } -> std::same_as<BarUpdate>;
  { Bar::form_element(bar, args, out, w) } -> std::same_as<void>;
};

// Brings the caller's axial force and the bar state up to date (ELUPDT), returning the force.
template <BarModel Bar>
double update_bar(const BARDAT& data, BARSTA& state, double& AN, const Vec& DT, Writes w) {
  const BarUpdate u = Bar::update({data, state}, DT, w);
  AN = u.AN;
  state.ALN = u.ALN;
  state.ARN = u.ARN;
  return AN;
}

}  // namespace nlbar
