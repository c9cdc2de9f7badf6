// Test support: a reader of the records of the truss input, written from their layout alone
// (not from any writer of them), for the tests that check truss inputs:
// those made from one-bar inputs, the examples and the dome generator's. The controls after
// the structure are read by the path-following method's own reader.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/structure/bar_model.h"
#include "path/controls.h"

namespace nlbar::test {

// The truss records, codes, loads, springs and monitors at their dof numbers (direction-major:
// dof(node, slot) = slot * NN + node - 1).
struct TrussRecords {
  int NN = 0, NB = 0, NDIM = 0, ITYPE = 0;
  std::vector<std::vector<double>> nodes;  // NDIM co-ordinates each
  std::vector<std::vector<double>> bars;   // I J E ARA POISS ANIT
  std::vector<int> IBC;                    // per dof, dof = slot * NN + node - 1
  std::vector<double> QFI;
  std::vector<std::pair<int, double>> springs;  // dof, K
  std::vector<int> monitors;                    // dof
};

// One record: one read (left to the next read to finish) whose values must all lie on one
// line. A count too small runs on into the next line; one too large leaves a value that the
// next read skips as a comment, and the counts after it fail.
class OneLine {
 public:
  explicit OneLine(Reader& IR) : IR_(IR), r_(IR.read()) {}
  double real(const char* name) {
    double v = 0.0;
    r_(v, name);
    where();
    return v;
  }
  int integer(const char* name) {
    int v = 0;
    r_(v, name);
    where();
    return v;
  }

 private:
  void where() {
    if (line_ == 0) line_ = IR_.last_line();
    EXPECT_EQ(IR_.last_line(), line_) << "a record runs over lines";
  }
  Reader& IR_;
  Reader::Read r_;
  int line_ = 0;
};

inline int slot(const TrussRecords& t, int DIR) {
  return DIR == 1 ? 0 : (DIR == 2 ? 1 : t.NDIM - 1);
}
inline std::size_t dof(const TrussRecords& t, int node, int s) {
  return static_cast<std::size_t>(s * t.NN + node - 1);
}

inline TrussRecords read_truss(Reader& IR) {
  TrussRecords t;
  {
    OneLine r(IR);
    t.NN = r.integer("NN");
    t.NB = r.integer("NB");
    t.NDIM = r.integer("NDIM");
    t.ITYPE = r.integer("ITYPE");
  }
  t.IBC.assign(static_cast<std::size_t>(t.NN * t.NDIM), 0);
  t.QFI.assign(t.IBC.size(), 0.0);
  for (int n = 0; n < t.NN; ++n) {
    OneLine r(IR);
    t.nodes.emplace_back();
    for (int k = 0; k < t.NDIM; ++k) t.nodes.back().push_back(r.real("X"));
  }
  for (int b = 0; b < t.NB; ++b) {
    OneLine r(IR);
    t.bars.emplace_back();
    for (const char* q : {"I", "J", "E", "ARA", "POISS", "ANIT"})
      t.bars.back().push_back(r.real(q));
  }
  const auto count = [&IR](const char* name) { return OneLine(IR).integer(name); };
  for (int i = count("NBC"); i > 0; --i) {
    OneLine r(IR);
    const int node = r.integer("NODE");
    for (int s = 0; s < t.NDIM; ++s) t.IBC.at(dof(t, node, s)) = r.integer("C");
  }
  for (int i = count("NLD"); i > 0; --i) {
    OneLine r(IR);
    const int node = r.integer("NODE");
    for (int s = 0; s < t.NDIM; ++s) t.QFI.at(dof(t, node, s)) = r.real("Q");
  }
  for (int i = count("NSPR"); i > 0; --i) {
    OneLine r(IR);
    const int node = r.integer("NODE");
    const int s = slot(t, r.integer("DIR"));
    t.springs.emplace_back(static_cast<int>(dof(t, node, s)), r.real("K"));
  }
  for (int i = count("NMON"); i > 0; --i) {
    OneLine r(IR);
    const int node = r.integer("NODE");
    t.monitors.push_back(static_cast<int>(dof(t, node, slot(t, r.integer("DIR")))));
  }
  return t;
}

struct Controls {
  arc::SolutionControls c;
  arc::Shared sh;
};

inline Controls read_controls(Reader& IR, const StructureData& d) {
  std::ostringstream sink;
  Report IW(sink);
  Controls k;
  k.c = arc::read_solution_controls(IR, IW, d, k.sh);
  return k;
}

// A truss input read record by record, with its controls read by the path-following
// method's reader (NV 0: the check for prescribed displacements, sized for one bar, left out).
struct TrussInput {
  TrussRecords t;
  Controls c;
};

inline TrussInput read_truss_input(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  Reader IR(in, name);
  TrussInput r;
  r.t = read_truss(IR);
  r.c = read_controls(IR, StructureData{});
  return r;
}

inline double bar_length(const TrussRecords& t, const std::vector<double>& bar) {
  const auto& a = t.nodes.at(static_cast<std::size_t>(bar[0]) - 1);
  const auto& b = t.nodes.at(static_cast<std::size_t>(bar[1]) - 1);
  double sq = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) sq += (b[k] - a[k]) * (b[k] - a[k]);
  return std::sqrt(sq);
}

inline int free_count(const TrussRecords& t) {
  return static_cast<int>(std::count(t.IBC.begin(), t.IBC.end(), 0));
}

}  // namespace nlbar::test
