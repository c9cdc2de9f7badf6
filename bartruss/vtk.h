// The states of a truss run as VTK XML files, which visualisation tools and mesh libraries
// read: one UnstructuredGrid file (.vtu) per state and a collection (.pvd) that lists them with
// the load factor as their time. A .vtu holds the initial node positions as points (x, y, z;
// y = 0 in the plane), every bar as a line cell, the displacements as point data and each bar's
// axial force, stress (force over the current area) and strain (in the run's strain measure)
// as cell data, all as raw little-endian binary appended after the XML: Float64 values, Int64
// connectivity and offsets, UInt8 cell types, each block led by its size in bytes as a UInt64.
#pragma once

#include <span>
#include <string>

#include "truss/model.h"

namespace nlbar::truss {

// The whole .vtu file of state `s` of the truss `t`.
std::string vtu_text(const TrussData& t, const TrussStateAt& s);

// The files' stem for the input file `input`: its name without directory and extension.
std::string vtk_stem(const std::string& input);

// The directory of a run's VTK files and the collection written into it so far. Every file is
// written whole beside its place and renamed into it, so a reader never meets a torn file; the
// collection is rewritten after every state, so that a run that stops leaves one listing every
// state written.
class VtkCollection {
 public:
  // `dir` empty: no files asked for, and every call does nothing. Otherwise `dir` is made when
  // missing; throws RunRefused naming it when it is not a directory or cannot be made (the
  // run has not begun: its report and trace stay as they were).
  VtkCollection(std::string dir, const std::string& stem);

  // Writes <stem>_<inc>.vtu of the truss `t` and the collection <stem>.pvd with it; throws
  // InputError naming the file that could not be written.
  void state(const TrussData& t, const TrussStateAt& s);

 private:
  std::string path(const std::string& file) const;
  std::string dir_, stem_;
  std::string datasets_;  // the collection's DataSet lines so far
};

}  // namespace nlbar::truss
