// The VTK files of a bartruss run made afterwards from its fields file and its input: the
// fields file holds every state's displacements and forces, the input the truss they belong
// to, and the files are those bartruss --vtk writes for the same run, byte for byte.
#pragma once

#include <optional>
#include <string>

namespace barpath {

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
