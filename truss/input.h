// The structure records of the truss program: their declarations (the reads, the checks and
// the usage lines come from them), and the one entry that reads them, refuses what the
// analysis cannot use and echoes the structure in the report.
//
// A record with a count (4 to 7) is the count on a line of its own, then that many lines, each
// read as a record of the quantities after the count. In the plane (NDIM 2) the y quantities
// are left out of every line and a direction is 1 (x) or 3 (z).
#pragma once

#include <string>
#include <vector>

#include "common/input/reader.h"
#include "common/input/record.h"
#include "common/report/report.h"
#include "truss/model.h"

namespace nlbar::truss {

inline const std::vector<Record> kRecords{
    {{{.name = "NN", .kind = Kind::kInteger, .admits = "at least 2"},
      {.name = "NB", .kind = Kind::kInteger, .admits = "at least 1"},
      {.name = "NDIM", .kind = Kind::kInteger, .admits = "2 or 3"},
      {.name = "ITYPE", .kind = Kind::kInteger, .admits = "1 to 4"}},
     "always",
     "nodes, bars, 2 in the x-z plane / 3 in space, element type (1 Green's strain, 2 "
     "engineering strain, 3 logarithmic strain, 4 logarithmic strain with volume change)"},
    {{{.name = "X", .kind = Kind::kReal},
      {.name = "Y", .kind = Kind::kReal},
      {.name = "Z", .kind = Kind::kReal}},
     "always",
     "co-ordinates of a node: NN lines, nodes 1 to NN in order (Y only in space)"},
    {{{.name = "I", .kind = Kind::kInteger, .admits = "1 to NN", .at_read = true},
      {.name = "J", .kind = Kind::kInteger, .admits = "1 to NN", .at_read = true},
      {.name = "E", .kind = Kind::kReal, .admits = "above 0"},
      {.name = "ARA", .kind = Kind::kReal, .admits = "above 0"},
      {.name = "POISS", .kind = Kind::kReal},
      {.name = "ANIT", .kind = Kind::kReal}},
     "always",
     "a bar: NB lines of its end nodes, Young's modulus, area, Poisson's ratio, initial axial "
     "force; its ends two nodes apart, and one bar at most on a pair of nodes"},
    {{{.name = "NBC", .kind = Kind::kInteger, .admits = "at least 0", .at_read = true},
      {.name = "NODE", .kind = Kind::kInteger, .admits = "1 to NN", .at_read = true},
      {.name = "CX", .kind = Kind::kInteger, .admits = "-1 to 1", .at_read = true},
      {.name = "CY", .kind = Kind::kInteger, .admits = "-1 to 1", .at_read = true},
      {.name = "CZ", .kind = Kind::kInteger, .admits = "-1 to 1", .at_read = true}},
     "always",
     "constrained nodes, then NBC lines of a node and its code in each direction: 0 free, 1 "
     "restrained to zero, -1 prescribed displacement; a node on one line at most, and a node "
     "joined by no bar free in no direction"},
    {{{.name = "NLD", .kind = Kind::kInteger, .admits = "at least 0", .at_read = true},
      {.name = "NODE", .kind = Kind::kInteger, .admits = "1 to NN", .at_read = true},
      {.name = "QX", .kind = Kind::kReal},
      {.name = "QY", .kind = Kind::kReal},
      {.name = "QZ", .kind = Kind::kReal}},
     "always",
     "loaded nodes, then NLD lines of a node and its value in each direction at load factor 1: "
     "the load at a free direction, the prescribed displacement at a -1 direction; a node on "
     "one line at most"},
    {{{.name = "NSPR", .kind = Kind::kInteger, .admits = "at least 0", .at_read = true},
      {.name = "NODE", .kind = Kind::kInteger, .admits = "1 to NN", .at_read = true},
      {.name = "DIR", .kind = Kind::kInteger, .admits = "1 to 3", .at_read = true},
      {.name = "K", .kind = Kind::kReal}},
     "always",
     "springs to ground, then NSPR lines of a node, a direction (1 x, 2 y, 3 z; 1 or 3 in the "
     "plane) and a stiffness"},
    {{{.name = "NMON", .kind = Kind::kInteger, .admits = "at least 1", .at_read = true},
      {.name = "NODE", .kind = Kind::kInteger, .admits = "1 to NN", .at_read = true},
      {.name = "DIR", .kind = Kind::kInteger, .admits = "1 to 3", .at_read = true}},
     "always",
     "monitored displacements, then NMON lines of a node and a direction"},
};

// The structure records as the usage text describes them, numbered 1 to 7.
inline const std::string kTrussRecords = std::string(kRecordsIntro) + usage_lines(kRecords, 1);

// Reads records 1 to 7, refusing (InputError, exit code 2) what the analysis cannot use, and
// echoes the structure in the report.
TrussData read_truss(Reader& IR, Report& IW);

}  // namespace nlbar::truss
