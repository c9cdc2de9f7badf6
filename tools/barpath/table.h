// The path table: one row per increment of every report, as comma-separated values in the
// dialect of the run trace: LF line ends, reals in the shortest form that reads back to the
// same double ("0.01", "-899.87", "1e+121"), "nan", "inf" and "-inf" for the values that are
// not finite, a cell quoted only where it holds a comma or a double quote (doubled inside).
#pragma once

#include <string>
#include <vector>

#include "tools/barpath/extract.h"
#include "tools/barpath/output.h"

namespace barpath {

// The header row of the runs of `p`'s layout: the bar programs' (dt1..dt5, the reactions and
// the axial force), or a truss's (its monitored displacements in their place, and the
// bifurcation flag, the quantities read from its fields file after them). One table holds the
// runs of one layout.
std::string table_header(const Path& p);
// The bar programs' header row.
std::string bar_table_header();

// The report cell of a run read from `file`: the name with its control characters escaped (a
// name cannot break a row or send a sequence to a terminal), quoted where it must be.
std::string table_name_cell(const std::string& file);

// The values of a row that the table shows.
struct TableRow {
  int inc = 0;
  double load_factor = 0.0;
  std::array<std::optional<double>, 5> dt, reac;
  std::optional<double> axial_force, conv_factor, stiff_factor;
  std::optional<int> corrections, neg_pivots;
  bool failed = false;
  bool truss = false;  // a truss's row: `mon` and `bifurcation` in place of dt, reac, force
  std::vector<std::optional<double>> mon;  // the monitored values, then those of the fields file
  bool bifurcation = false;
};
TableRow table_row(const Path& p, const Row& r);

// One row; `name_cell` from table_name_cell.
void put_table_row(Sink& out, const std::string& name_cell, const TableRow& r);

}  // namespace barpath
