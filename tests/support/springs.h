// Test support: the structure of the path-following routines' unit tests, a bar with no
// stiffness and no initial force, so that only its springs to ground act: equilibrium is then
// linear in the displacements and every number of a test follows by hand.
#pragma once

#include <initializer_list>
#include <utility>

#include "path/records.h"

namespace nlbar::test {

// A bar from (0, 0) to (1, 0), unit length and area (also current), E = 0, Green's strain,
// held by `springs`: {variable, stiffness} pairs.
inline void springs_only(arc::Shared& sh, std::initializer_list<std::pair<int, double>> springs) {
  BARDAT& b = sh.bardat;
  b.X = {0.0, 1.0};
  b.Z = {0.0, 0.0};
  b.E = 0.0;
  b.ARA = 1.0;
  b.ALEN = 1.0;
  b.NSPR = 0;
  for (const auto& [variable, stiffness] : springs) {
    b.IVSPR[b.NSPR] = variable;
    b.SPRK[b.NSPR] = stiffness;
    ++b.NSPR;
  }
  sh.barsta.ITYPE = 1;
  sh.barsta.ALN = 1.0;
  sh.barsta.ARN = 1.0;
}

}  // namespace nlbar::test
