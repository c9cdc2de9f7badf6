// The fields file of a truss run: the whole state at the start (increment 0) and at every
// converged increment, as CSV in the run trace's dialect (LF line ends, "# name = value" lines
// first, reals in the shortest form that reads back to the same double) with the columns
// inc,kind,id,ux,uy,uz,force: per state a "load" row (id 0, the load factor in the force
// column), one "node" row per node (its displacements; uy empty in the plane) and one "bar" row
// per bar (its axial force), so that a table reader takes it as it is.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "truss/model.h"

namespace nlbar::truss {

// What takes the states of a run: the fields file, or a host that keeps them in memory.
class FieldsSink {
 public:
  // The structure whose states follow, once before the first.
  virtual void structure(const TrussData& t) = 0;
  // The state of increment `inc` at load factor FACTOT: DT per dof (TrussData::dof), AN per bar.
  virtual void state(int inc, double FACTOT, std::span<const double> DT,
                     std::span<const double> AN) = 0;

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
  void state(int inc, double FACTOT, std::span<const double> DT,
             std::span<const double> AN) override;
  // Writes what is held; false when the stream has failed.
  bool flush();

 private:
  void put_real(double v);
  std::ostream* out_;
  const TrussData& t_;
  std::string buf_;
};

}  // namespace nlbar::truss
