// The truss's restart record: the state bartruss hands on to its continuation, in the framed
// restart files of restart/restart.h. Little-endian, as the one bar's record:
//   bytes  0.. 7  the identification "NLTRUSS1"
//   bytes  8..23  NN, NB, NDIM, NV as 32-bit two's-complement integers
//   then doubles  CSTIF0, FACTOT, DT(1..NV), AN(1..NB), ALN(1..NB), ARN(1..NB)
// A second record, "NLTRUSSP" and NNEG as a 32-bit integer, holds the negative pivots of the
// last increment's tangent, against which the continuation's first increment tells a probable
// bifurcation point; a file without it (written before it was kept) restarts without that
// note. Readers of the first record alone read either file.
// The step controls (FACI, DLDES and the rest) go on through the input of the continuation,
// as they do for the one bar.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "restart/restart.h"

namespace nlbar::arc {

inline constexpr std::string_view kTrussRestartId = "NLTRUSS1";
inline constexpr std::string_view kTrussPivotsId = "NLTRUSSP";
inline constexpr std::size_t kTrussPivotsBytes = 12;
// The identification and the four counts.
inline constexpr std::size_t kTrussHeadingBytes = 24;

// The counts that make a restart file one of this structure.
struct TrussCounts {
  int NN = 0;
  int NB = 0;
  int NDIM = 0;
};

// The state of a truss a continuation starts from: the reference stiffness, the load factor,
// the displacements in the dof order (size NN * NDIM) and per bar the axial force, the current
// length and the current area (size NB each).
struct TrussRestart {
  int NN = 0;
  int NB = 0;
  int NDIM = 0;
  double CSTIF0 = 0.0;
  double FACTOT = 0.0;
  std::vector<double> DT;
  std::vector<double> AN;
  std::vector<double> ALN;
  std::vector<double> ARN;
  // The negative pivots of the last increment's tangent; none before the first increment,
  // or from a file that does not hold them.
  std::optional<int> NNEG;
};

// Whether `record` begins with the truss's identification.
bool is_truss_record(std::string_view record);

// The bytes of a truss's record with `counts`.
std::size_t truss_record_bytes(const TrussCounts& counts);

// The first value of `rec` that is not finite, as "DT(3) = nan", in the record's order;
// empty when all are.
std::string not_finite(const TrussRestart& rec);

// The record of `rec`. Throws std::invalid_argument when the sizes of its vectors are not
// those its counts give.
std::string pack_truss_restart(const TrussRestart& rec);

// The state in `record`, the first record of the RESIN `name`, for the structure `structure`.
// Throws InputError naming `name` when the record is the one bar's, is not a truss's, is
// damaged, is of another structure (naming both) or holds a value that is not finite.
TrussRestart unpack_truss_restart(const std::string& name, std::string_view record,
                                  const TrussCounts& structure);

// The state in RESIN for `structure`, and RESOUT holding `rec`: the truss's read_resin and
// write_resout. A RESIN of this structure is read whatever its size; a second record that is
// not the pivots' record of the structure is refused as damaged.
TrussRestart read_truss_resin(const RestartFiles& files, const TrussCounts& structure);
void write_truss_resout(const RestartFiles& files, const TrussRestart& rec);

}  // namespace nlbar::arc
