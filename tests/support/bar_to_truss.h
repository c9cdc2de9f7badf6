// Test support: the truss input equivalent to a one-bar input of the path-following program,
// so that a truss run of the same bar can be held against the bar program's run.
//
// The bar input is read by the large-strain bar's own reader (read_structure<LargeBar>), with
// all its checks, so that r*value repeats, null values, slashes and decimal commas mean what
// they mean to the bar program; a text the bar program refuses throws what it throws. The
// solution-control records are not read: the text from the line after the structure's last
// value to the end is copied as it stands.
#pragma once

#include <string>

namespace nlbar::test {

// The truss input of the one-bar input `bar_input` (named `file` in messages): 2 nodes and 1
// bar in the x-z plane; the boundary codes, loads and springs of variables 1..4 (u1, u2, w1,
// w2 = node 1 x, node 2 x, node 1 z, node 2 z) as node records; a monitor on every free
// variable (on every prescribed one when none is free); the controls copied. Every real is
// written in the shortest form that reads back to the same double. Throws InputError for NV =
// 5 (the spring K15 between variables 1 and 5 has no counterpart in a two-node truss) and for
// a boundary code other than -1, 0 and 1 (which the truss input has no code for).
std::string bar_to_truss(const std::string& bar_input, const std::string& file = "in.dat");

}  // namespace nlbar::test
