// The fields file of a truss run: the whole state at the start (increment 0) and at every
// converged increment, as CSV in the run trace's dialect (LF line ends, "# name = value" lines
// first, reals in the shortest form that reads back to the same double) with the columns
// inc,kind,id,ux,uy,uz,force: per state a "load" row (id 0, the load factor in the force
// column), one "node" row per node (its displacements; uy empty in the plane), one "bar" row
// per bar (its axial force) and one "reac" row per node held by a support or a spring (the
// reactions in the ux, uy, uz columns, empty at the node's free directions and where the state's
// reactions are not known), so that a table reader takes it as it is.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "truss/model.h"

namespace nlbar::truss {

// What takes the states of a run: the fields file, or a host that keeps them in memory.
// Per dof, whether it has a reaction: restrained, prescribed, or held by a spring.
std::vector<bool> held_dofs(const TrussData& t);

class FieldsSink {
 public:
  // The structure whose states follow, once before the first.
  virtual void structure(const TrussData& t) = 0;
  // A state: the start, or a converged increment.
  virtual void state(const TrussStateAt& s) = 0;

 protected:
  ~FieldsSink() = default;
};

class FieldsWriter final : public FieldsSink {
 public:
  // Fields to `out` (null: none asked for, every call does nothing); `program` and `input`
  // head the file with the structure's sizes.
  FieldsWriter(std::ostream* out, const TrussData& t, const std::string& input);

  bool on() const { return out_ != nullptr; }
  // The structure was given to the constructor, for the file's head.
  void structure(const TrussData&) override {}
  void state(const TrussStateAt& s) override;
  // Writes what is held; false when the stream has failed.
  bool flush();

 private:
  void put_real(double v);
  void put_reactions(const std::string& head, std::span<const double> REAC);
  std::ostream* out_;
  const TrussData& t_;
  std::vector<bool> held_;
  std::string buf_;
};

}  // namespace nlbar::truss
