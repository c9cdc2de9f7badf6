// The VTK files of a bartruss run from its fields file (truss_vtk.h). The fields file's reals
// are the shortest texts that read back to the run's doubles, so the states read here are the
// run's own and the bar quantities made from them are those the run showed.
#include "tools/barpath/truss_vtk.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "bartruss/vtk.h"
#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/stop/stop.h"
#include "tools/barpath/fields_rows.h"
#include "tools/barpath/lines.h"
#include "truss/input.h"

namespace barpath {

namespace {

using nlbar::truss::TrussData;

// The whole file: every state's displacements by dof and its bar forces. A state's values grow
// row by row, never by the sizes the head claims, so that memory follows the file's size.
class FieldsCollector final : public FieldsVisitor {
 public:
  void head(const FieldsHead& h) override {
    f_.program = h.program, f_.input = h.input;
    f_.NN = h.NN, f_.NB = h.NB, f_.NDIM = h.NDIM;
  }
  void load(int inc, double FACTOT) override {
    by_dof();
    f_.states.push_back({inc, FACTOT, {}, {}});
  }
  void node(int, const FieldsVector& u) override {
    std::vector<double>& v = f_.states.back().DT;  // node by node until the state is whole
    v.push_back(*u[0]);
    if (f_.NDIM == 3) v.push_back(*u[1]);
    v.push_back(*u[2]);
  }
  void bar(int, double force) override { f_.states.back().AN.push_back(force); }
  void reac(int, const FieldsVector&) override {}
  FieldsFile take() {
    by_dof();
    return std::move(f_);
  }

 private:
  // The last state's displacements from the rows' node-by-node order to the dofs' numbering
  // (direction by direction).
  void by_dof() {
    if (f_.states.empty()) return;
    std::vector<double>& v = f_.states.back().DT;
    const std::size_t NN = static_cast<std::size_t>(f_.NN), D = static_cast<std::size_t>(f_.NDIM);
    std::vector<double> dof(v.size());
    for (std::size_t n = 0; n < NN; ++n)
      for (std::size_t d = 0; d < D; ++d) dof[d * NN + n] = v[n * D + d];
    v = std::move(dof);
  }
  FieldsFile f_;
};

FieldsFile read_fields(const std::string& name) {
  FieldsCollector c;
  read_fields_rows(name, c);
  return c.take();
}

TrussData read_input(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in)
    throw nlbar::InputError(name, std::string("cannot open the truss input (") +
                                      std::strerror(errno) +
                                      "); --input FILE names it where the fields file's is not");
  nlbar::Reader IR(in, name);
  std::ostringstream echo;
  nlbar::Report IW(echo);
  return nlbar::truss::read_truss(IR, IW);
}

}  // namespace

TrussRunFiles read_truss_run(const std::string& fields, const std::optional<std::string>& input) {
  TrussRunFiles r{read_fields(fields), {}};
  const std::string name = input ? *input : r.fields.input;
  r.truss = read_input(name);
  const TrussData& t = r.truss;
  const FieldsFile& f = r.fields;
  if (t.NN != f.NN || t.NB != f.NB || t.NDIM != f.NDIM)
    throw ReportError(fields + ": its NN, NB and NDIM (" + std::to_string(f.NN) + ", " +
                      std::to_string(f.NB) + ", " + std::to_string(f.NDIM) + ") are not those of " +
                      name + " (" + std::to_string(t.NN) + ", " + std::to_string(t.NB) + ", " +
                      std::to_string(t.NDIM) + ")");
  return r;
}

void write_truss_vtk(const TrussVtkJob& job) {
  const TrussRunFiles r = read_truss_run(job.fields, job.input);
  const FieldsFile& f = r.fields;
  const TrussData& t = r.truss;
  const std::string input = job.input ? *job.input : f.input;
  nlbar::truss::VtkCollection vtk(job.dir, nlbar::truss::vtk_stem(input));
  for (const FieldsState& s : f.states) vtk.state(t, {s.inc, s.load, s.DT, s.AN, {}});
}

}  // namespace barpath
