// The VTK files of a bartruss run from its fields file (truss_vtk.h). The fields file's reals
// are the shortest texts that read back to the run's doubles, so the states read here are the
// run's own and the bar quantities made from them are those the run showed.
#include "tools/barpath/truss_vtk.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "bartruss/vtk.h"
#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/stop/stop.h"
#include "tools/barpath/lines.h"
#include "truss/input.h"

namespace barpath {

namespace {

using nlbar::truss::TrussData;

class FieldsReader {
 public:
  explicit FieldsReader(std::string name) : name_(std::move(name)) {}
  FieldsFile read();

 private:
  [[noreturn]] void bad(const std::string& why) const {
    throw ReportError(name_ + ": line " + std::to_string(line_) + ": " + why);
  }
  void head(const std::string& line);
  void row(const std::string& line);
  double real(const std::string& cell) const;
  int whole(const std::string& cell) const;

  std::string name_;
  int line_ = 0;
  FieldsFile f_;
  std::size_t nodes_ = 0, bars_ = 0;  // rows of the last state so far
};

double FieldsReader::real(const std::string& c) const {
  if (c == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (c == "inf") return std::numeric_limits<double>::infinity();
  if (c == "-inf") return -std::numeric_limits<double>::infinity();
  double v = 0.0;
  const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
  if (c.empty() || ec != std::errc() || end != c.data() + c.size()) bad("not a real: " + c);
  return v;
}

int FieldsReader::whole(const std::string& c) const {
  int v = 0;
  const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
  if (c.empty() || ec != std::errc() || end != c.data() + c.size()) bad("not an integer: " + c);
  return v;
}

void FieldsReader::head(const std::string& line) {
  const std::size_t eq = line.find(" = ");
  if (eq == std::string::npos) return;  // a comment of another kind
  const std::string key = line.substr(2, eq - 2), value = line.substr(eq + 3);
  if (key == "program") f_.program = value;
  if (key == "input") f_.input = value;
  if (key == "NN") f_.NN = whole(value);
  if (key == "NB") f_.NB = whole(value);
  if (key == "NDIM") f_.NDIM = whole(value);
}

void FieldsReader::row(const std::string& line) {
  std::vector<std::string> c;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) c.push_back(cell);
  if (!line.empty() && line.back() == ',') c.emplace_back();
  if (c.size() != 7) bad("a row of " + std::to_string(c.size()) + " cells, not 7");
  const int inc = whole(c[0]);
  const std::size_t NN = static_cast<std::size_t>(f_.NN), NB = static_cast<std::size_t>(f_.NB);
  if (c[1] == "load") {
    if (!f_.states.empty() && (nodes_ != NN || bars_ != NB)) bad("the state before is not whole");
    f_.states.push_back({inc, real(c[6]), std::vector<double>(NN * f_.NDIM, 0.0), {}});
    nodes_ = bars_ = 0;
    return;
  }
  if (f_.states.empty() || inc != f_.states.back().inc) bad("a row outside its state's rows");
  FieldsState& s = f_.states.back();
  const int id = whole(c[2]);
  if (c[1] == "node") {
    if (bars_ != 0 || id != static_cast<int>(++nodes_) || nodes_ > NN)
      bad("node " + c[2] + " out of order");
    const std::vector<int> slots =
        f_.NDIM == 3 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
    const std::vector<int> cells =
        f_.NDIM == 3 ? std::vector<int>{3, 4, 5} : std::vector<int>{3, 5};
    for (std::size_t k = 0; k < slots.size(); ++k)
      s.DT[static_cast<std::size_t>(slots[k]) * NN + nodes_ - 1] = real(c[cells[k]]);
  } else if (c[1] == "bar") {
    if (id != static_cast<int>(++bars_) || bars_ > NB) bad("bar " + c[2] + " out of order");
    s.AN.push_back(real(c[6]));
  } else {
    bad("a row of kind " + c[1] + ", not load, node or bar");
  }
}

FieldsFile FieldsReader::read() {
  std::ifstream in(name_, std::ios::binary);
  if (!in) throw ReportError(name_ + ": cannot open the fields file");
  bool columns = false;
  for (std::string line; std::getline(in, line);) {
    ++line_;
    if (!columns && line.rfind("# ", 0) == 0) {
      head(line);
    } else if (!columns) {
      if (f_.program != "bartruss" || line != "inc,kind,id,ux,uy,uz,force")
        bad("not a fields file of bartruss");
      if (f_.NN < 1 || f_.NB < 1 || (f_.NDIM != 2 && f_.NDIM != 3))
        bad("the head does not give NN, NB and NDIM");
      columns = true;
    } else {
      row(line);
    }
  }
  if (!columns) bad("not a fields file of bartruss");
  if (f_.states.empty() || nodes_ != static_cast<std::size_t>(f_.NN) ||
      bars_ != static_cast<std::size_t>(f_.NB))
    bad("the file ends inside a state (the run was interrupted?)");
  return f_;
}

TrussData read_input(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw nlbar::InputError(name, "cannot open the truss input");
  nlbar::Reader IR(in, name);
  std::ostringstream echo;
  nlbar::Report IW(echo);
  return nlbar::truss::read_truss(IR, IW);
}

}  // namespace

bool is_fields_file(const std::string& name) {
  // Only a regular file is looked at: the first lines of a pipe would be gone for its reader.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(name, std::ios::binary);
  std::string line;
  return std::getline(in, line) && line == "# program = bartruss" && std::getline(in, line) &&
         line.rfind("# input = ", 0) == 0;
}

TrussRunFiles read_truss_run(const std::string& fields, const std::optional<std::string>& input) {
  TrussRunFiles r{FieldsReader(fields).read(), {}};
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
  for (const FieldsState& s : f.states) vtk.state(t, {s.inc, s.load, s.DT, s.AN});
}

}  // namespace barpath
