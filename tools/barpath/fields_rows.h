// Reading a bartruss fields file row by row in bounded memory: its head (the program, the input
// and the structure's sizes), then per state its load row, node rows, bar rows and reaction rows
// in their order, each checked and handed to a visitor, so that a caller keeps only what it
// needs of a run of any size.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace barpath {

// The head of a fields file: its "# name = value" lines.
struct FieldsHead {
  std::string program, input;
  int NN = -1, NB = -1, NDIM = -1;
};

// x, y, z: a plane truss's y is empty, as is a reaction's direction that nothing holds.
using FieldsVector = std::array<std::optional<double>, 3>;

class FieldsVisitor {
 public:
  // Once, before the first row.
  virtual void head(const FieldsHead&) {}
  // The first row of a state: its increment and load factor.
  virtual void load(int inc, double FACTOT) = 0;
  // Node `id` (1..NN, in order) and its displacements.
  virtual void node(int id, const FieldsVector& u) = 0;
  // Bar `id` (1..NB, in order) and its axial force.
  virtual void bar(int id, double force) = 0;
  // The reactions at node `id` (ascending, after the bars).
  virtual void reac(int id, const FieldsVector& r) = 0;

 protected:
  ~FieldsVisitor() = default;
};

// Whether `name` is a regular file that opens as a fields file of bartruss does (its first two
// head lines); a pipe is never taken for one, as looking would consume it.
bool is_fields_file(const std::string& name);

// Reads the fields file `file` into `v`. Throws ReportError naming the file and line of what is
// not a fields file of bartruss: another file, a cell that is not a number, a row out of order,
// a state cut short (the run was interrupted).
void read_fields_rows(const std::string& file, FieldsVisitor& v);

}  // namespace barpath
