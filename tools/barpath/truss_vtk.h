// The VTK files of a bartruss run made afterwards from its fields file and its input: the
// fields file holds every state's displacements and forces, the input the truss they belong
// to, and the files are those bartruss --vtk writes for the same run, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/barpath/fields_rows.h"
#include "truss/model.h"

namespace barpath {

// One state of a fields file: the increment, its load factor, the displacements by dof and the
// bar forces.
struct FieldsState {
  int inc = 0;
  double load = 0.0;
  std::vector<double> DT, AN;
};

// A fields file as read: its head's values by name and its states in order.
struct FieldsFile {
  std::string program, input;
  int NN = -1, NB = -1, NDIM = -1;
  std::vector<FieldsState> states;
};

// A fields file and the truss it belongs to.
struct TrussRunFiles {
  FieldsFile fields;
  nlbar::truss::TrussData truss;
};

// Reads a fields file and its truss (from `input`, default the one the fields file names);
// throws as write_truss_vtk does.
TrussRunFiles read_truss_run(const std::string& fields, const std::optional<std::string>& input);

struct TrussVtkJob {
  std::string fields;                // the fields file
  std::optional<std::string> input;  // the truss input; default: the one the fields file names
  std::string dir;                   // the directory of the files
};

// Reads both files and writes the collection. Throws ReportError naming the file and line of
// a fields file that is not one or does not fit the input, and nlbar::InputError for an input
// that cannot be read or files that cannot be written.
void write_truss_vtk(const TrussVtkJob& job);

}  // namespace barpath
