// bartruss --vtk: the VTK files of a plane and of a space run read back byte by byte here (the
// XML's arrays, the appended blocks' sizes and offsets) and held against the fields file of the
// same run and against the bar formulas written out here (strain from the node positions in
// each measure, stress over the current area); then the same files read by a mesh library of
// the system's Python, and by the visualisation tool's Python where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"
#include "tests/support/truss_check.h"
#include "truss/input.h"

namespace {

namespace fs = std::filesystem;
using nlbar::test::FieldsState;
using nlbar::test::file_exists;
using nlbar::test::read_file;
using nlbar::test::RunResult;
using nlbar::test::TempDir;
using nlbar::truss::TrussData;

// A run's input: an example as it is, or with its text edited (another strain measure).
struct Case {
  const char* what;
  const char* example;  // under examples/bartruss
  std::vector<std::pair<std::string, std::string>> edits;
};

std::string input_of(const Case& c) {
  std::string text =
      read_file(nlbar::test::source_path(std::string("examples/bartruss/") + c.example));
  for (const auto& [from, to] : c.edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

TrussData truss_of(const std::string& text) {
  std::istringstream in(text);
  nlbar::Reader IR(in, "in.dat");
  std::ostringstream sink;
  nlbar::Report IW(sink);
  return nlbar::truss::read_truss(IR, IW);
}

// The plane two-bar truss (Green's strain) and the space pyramid in the three other measures,
// the last with a Poisson's ratio that changes the area.
const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"plane, Green", "two_bar.dat", {}},
      {"space, engineering", "pyramid.dat", {}},
      {"space, log", "pyramid.dat", {{"7  6  3  2", "7  6  3  3"}}},
      {"space, log with volume change",
       "pyramid.dat",
       {{"7  6  3  2", "7  6  3  4"}, {"2  1  2.0E5  1.0  0.0", "2  1  2.0E5  1.0  0.3"}}},
  };
  return all;
}

// A run in `dir` with --fields f.csv and --vtk out/vtk (a directory the run makes).
RunResult run_in(const std::string& dir, const std::string& input) {
  nlbar::test::write_file(dir + "/truss.dat", input);
  return nlbar::test::run(nlbar::test::exe("bartruss"),
                          {"--fields", "f.csv", "--vtk", "out/vtk", "truss.dat", "r.txt"}, dir);
}

std::string attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return tag.substr(from, tag.find('"', from) - from);
}

// One DataArray of a .vtu: its attributes and its values decoded from the appended block.
struct Array {
  std::string type;
  int components = 1;
  std::vector<double> values;  // integers as doubles (all small)
};

std::uint64_t little(const std::string& d, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(d[at + k]);
  return v;
}

// Reads a .vtu by hand: the appended data starts after "_" and ends just before the closing
// tags; every block is a UInt64 byte count and its values, the blocks follow each other with no
// gap in the order of the XML, and the last one ends where the data ends.
std::map<std::string, Array> read_vtu(const std::string& text, int points, int cells) {
  std::map<std::string, Array> arrays;
  const std::string open = "<AppendedData encoding=\"raw\">\n   _";
  const std::string close = "\n  </AppendedData>\n</VTKFile>\n";
  const std::size_t head = text.find(open);
  EXPECT_NE(head, std::string::npos);
  EXPECT_EQ(text.substr(text.size() - close.size()), close);
  if (head == std::string::npos) return arrays;
  const std::string xml = text.substr(0, head);
  const std::string data =
      text.substr(head + open.size(), text.size() - close.size() - head - open.size());
  EXPECT_NE(xml.find("<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" "
                     "byte_order=\"LittleEndian\" header_type=\"UInt64\">"),
            std::string::npos);
  EXPECT_NE(xml.find("<Piece NumberOfPoints=\"" + std::to_string(points) + "\" NumberOfCells=\"" +
                     std::to_string(cells) + "\">"),
            std::string::npos);
  std::size_t next = 0;
  for (std::size_t at = xml.find("<DataArray"); at != std::string::npos;
       at = xml.find("<DataArray", at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    Array a;
    a.type = attribute(tag, "type");
    const std::string nc = attribute(tag, "NumberOfComponents");
    if (!nc.empty()) a.components = std::stoi(nc);
    EXPECT_EQ(attribute(tag, "format"), "appended") << tag;
    const std::size_t offset = std::stoul(attribute(tag, "offset"));
    EXPECT_EQ(offset, next) << tag;
    if (offset + 8 > data.size()) {
      ADD_FAILURE() << tag << ": past the data";
      break;
    }
    const std::size_t bytes = little(data, offset, 8);
    const int size = a.type == "UInt8" ? 1 : 8;
    for (std::size_t k = 0; k < bytes / size && offset + 8 + (k + 1) * size <= data.size(); ++k) {
      const std::uint64_t v = little(data, offset + 8 + k * size, size);
      double x = 0.0;
      if (a.type == "Float64")
        std::memcpy(&x, &v, 8);
      else
        x = static_cast<double>(static_cast<std::int64_t>(v));
      a.values.push_back(x);
    }
    next = offset + 8 + bytes;
    arrays[attribute(tag, "Name")] = a;
  }
  EXPECT_EQ(next, data.size());
  return arrays;
}

// The bar formulas: current length from the node positions, strain in the measure ITYPE,
// current area (changed only with volume change).
struct BarState {
  double strain, area;
};

BarState bar_state(const TrussData& t, const FieldsState& s, int b) {
  const nlbar::truss::TrussBar& bar = t.bars[b];
  double L2 = 0.0;
  for (int d = 0; d < 3; ++d) {
    const auto at = [&](int n) {
      const double x0 = d == 0 ? t.X[n - 1] : d == 1 ? t.Y[n - 1] : t.Z[n - 1];
      return x0 + s.u[n - 1][d];
    };
    L2 += (at(bar.J) - at(bar.I)) * (at(bar.J) - at(bar.I));
  }
  const double L = std::sqrt(L2), L0 = bar.ALEN;
  const double e = t.ITYPE == 1   ? (L2 - L0 * L0) / (2.0 * L0 * L0)
                   : t.ITYPE == 2 ? (L - L0) / L0
                                  : std::log(L / L0);
  return {e, t.ITYPE == 4 ? bar.ARA * std::pow(L0 / L, 2.0 * bar.POISS) : bar.ARA};
}

// Every state of the fields file in the collection, in order, time = increment; its .vtu holds
// the truss's points and bars, the fields' displacements, forces and load factor exactly, and
// the strain and stress of the bar formulas; the directory holds nothing else.
TEST(BartrussVtk, FilesHoldTheFieldsStatesAndTheBarFormulas) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const TempDir dir("bartruss_vtk");
    const std::string input = input_of(c);
    const RunResult r = run_in(dir.path(), input);
    ASSERT_EQ(r.code, 0) << r.err;
    const TrussData t = truss_of(input);
    const std::vector<FieldsState> states =
        nlbar::test::read_fields(read_file(dir.path() + "/f.csv"));
    ASSERT_GE(states.size(), 10u);
    const std::string vtk = dir.path() + "/out/vtk/";

    std::string datasets;
    std::set<std::string> names{"truss.pvd"};
    for (std::size_t k = 0; k < states.size(); ++k) {
      const std::string file = "truss_" + std::to_string(states[k].inc) + ".vtu";
      datasets += "    <DataSet timestep=\"" + std::to_string(k) +
                  "\" group=\"\" part=\"0\" file=\"" + file + "\"/>\n";
      names.insert(file);
    }
    EXPECT_EQ(read_file(vtk + "truss.pvd"),
              "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"1.0\" "
              "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n  <Collection>\n" +
                  datasets + "  </Collection>\n</VTKFile>\n");
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(vtk)) found.insert(e.path().filename().string());
    EXPECT_EQ(found, names);

    for (const FieldsState& s : states) {
      SCOPED_TRACE("increment " + std::to_string(s.inc));
      std::map<std::string, Array> a =
          read_vtu(read_file(vtk + "truss_" + std::to_string(s.inc) + ".vtu"), t.NN, t.NB);
      ASSERT_EQ(a.size(), 9u);
      EXPECT_EQ(a["load_factor"].values, std::vector<double>{s.load});
      std::vector<double> points, u, connectivity, offsets, force, types;
      for (int n = 0; n < t.NN; ++n) {
        points.insert(points.end(), {t.X[n], t.Y[n], t.Z[n]});
        u.insert(u.end(), s.u[n].begin(), s.u[n].end());
      }
      for (int b = 0; b < t.NB; ++b) {
        connectivity.insert(connectivity.end(), {t.bars[b].I - 1.0, t.bars[b].J - 1.0});
        offsets.push_back(2.0 * (b + 1));
        types.push_back(3.0);  // a line
        const BarState bs = bar_state(t, s, b);
        EXPECT_NEAR(a["strain"].values.at(b), bs.strain, 1e-13) << "bar " << b + 1;
        EXPECT_NEAR(a["stress"].values.at(b), s.force[b] / bs.area, 1e-9 * std::abs(s.force[b]))
            << "bar " << b + 1;
      }
      EXPECT_EQ(a["Points"].values, points);
      EXPECT_EQ(a["displacement"].values, u);
      EXPECT_EQ(a["axial_force"].values, s.force);
      EXPECT_EQ(a["connectivity"].values, connectivity);
      EXPECT_EQ(a["offsets"].values, offsets);
      EXPECT_EQ(a["types"].values, types);
      EXPECT_EQ(a["types"].type, "UInt8");
      EXPECT_EQ(a["connectivity"].type, "Int64");
      for (const char* n : {"Points", "displacement"}) EXPECT_EQ(a[n].components, 3) << n;
    }
  }
}

// A run whose increments all fail shows the start alone; a --vtk that names a file, or the
// file of --fields, is refused before the report is touched, and the file stays as it was.
TEST(BartrussVtk, FailedIncrementsAndRefusedDirectories) {
  {
    const TempDir dir("bartruss_vtk");
    // Two passes cannot meet the tolerance: every increment fails and the run ends at the start.
    Case c{"two passes", "pyramid.dat", {{"1.0E-6  1  10  0", "1.0E-9  1  2  0"}}};
    const RunResult r = run_in(dir.path(), input_of(c));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(read_file(dir.path() + "/out/vtk/truss.pvd"),
              "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"1.0\" "
              "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n  <Collection>\n"
              "    <DataSet timestep=\"0\" group=\"\" part=\"0\" file=\"truss_0.vtu\"/>\n"
              "  </Collection>\n</VTKFile>\n");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir.path() + "/out/vtk"), fs::directory_iterator()),
        2);
  }
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Refusal> refusals{
      {{"--vtk", "taken"},
       "bartruss: taken: --vtk names a directory for the VTK files, and this is a file\n"},
      {{"--vtk", "taken", "--fields", "taken"},
       "bartruss: taken: the file of --vtk is also the file of --fields; they must be two "
       "files\n"},
  };
  for (const Refusal& f : refusals) {
    SCOPED_TRACE(f.args.front() + " " + f.args.back());
    const TempDir dir("bartruss_vtk");
    nlbar::test::write_file(dir.path() + "/truss.dat", input_of(cases().front()));
    nlbar::test::write_file(dir.path() + "/taken", "kept\n");
    nlbar::test::write_file(dir.path() + "/r.txt", "old report\n");
    std::vector<std::string> args = f.args;
    args.insert(args.end(), {"truss.dat", "r.txt"});
    const RunResult r = nlbar::test::run(nlbar::test::exe("bartruss"), args, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, f.err);
    EXPECT_EQ(read_file(dir.path() + "/taken"), "kept\n");
    EXPECT_EQ(read_file(dir.path() + "/r.txt"), "old report\n");
  }
}

// The collection read by the system Python's mesh library: for every state its load factor,
// each point's position and displacement, each line's nodes and axial force, printed in the
// shortest text that reads back to the same double.
constexpr const char* kMeshioReader = R"py(
import os, re, sys
import meshio
d = sys.argv[1]
pvd = open(os.path.join(d, 'truss.pvd')).read()
for t, f in re.findall(r'timestep="([^"]*)" group="" part="0" file="([^"]*)"', pvd):
    m = meshio.read(os.path.join(d, f))
    print('state', t, repr(float(m.field_data['load_factor'][0])))
    for p, u in zip(m.points, m.point_data['displacement']):
        print('node', *[repr(float(v)) for v in list(p) + list(u)])
    for (i, j), n in zip(m.cells_dict['line'], m.cell_data['axial_force'][0]):
        print('bar', i + 1, j + 1, repr(float(n)))
)py";

// What the mesh library reads is the truss and every state of the fields file, exactly.
TEST(BartrussVtk, MeshLibraryReadsTheFieldsStates) {
  const std::string python = "/usr/bin/python3";
  if (!file_exists(python)) GTEST_SKIP() << python << " is missing";
  if (nlbar::test::run(python, {"-c", "import meshio"}, ".").code != 0)
    GTEST_SKIP() << "meshio is not installed for " << python << " (apt-get install python3-meshio)";
  for (const Case& c : {cases()[0], cases()[1]}) {
    SCOPED_TRACE(c.what);
    const TempDir dir("bartruss_vtk");
    const std::string input = input_of(c);
    const RunResult r = run_in(dir.path(), input);
    ASSERT_EQ(r.code, 0) << r.err;
    const TrussData t = truss_of(input);
    std::ostringstream want;
    want.precision(17);
    int k = 0;
    for (const FieldsState& s : nlbar::test::read_fields(read_file(dir.path() + "/f.csv"))) {
      want << "state " << k++ << " " << s.load << "\n";
      for (int n = 0; n < t.NN; ++n)
        want << "node " << t.X[n] << " " << t.Y[n] << " " << t.Z[n] << " " << s.u[n][0] << " "
             << s.u[n][1] << " " << s.u[n][2] << "\n";
      for (int b = 0; b < t.NB; ++b)
        want << "bar " << t.bars[b].I << " " << t.bars[b].J << " " << s.force[b] << "\n";
    }
    const RunResult m = nlbar::test::run(python, {"-c", kMeshioReader, "out/vtk"}, dir.path());
    ASSERT_EQ(m.code, 0) << m.err;
    // Both sides as numbers: Python's shortest texts and the 17 digits written here differ.
    std::istringstream got(m.out), expected(want.str());
    std::string a, b;
    int words = 0;
    while (expected >> b) {
      ASSERT_TRUE(got >> a) << "the mesh library's output ends before " << b;
      ++words;
      if (std::isalpha(static_cast<unsigned char>(b[0])))
        EXPECT_EQ(a, b);
      else
        EXPECT_EQ(std::stod(a), std::stod(b)) << "word " << words << ": " << a << " " << b;
    }
    EXPECT_FALSE(got >> a) << "more output than states: " << a;
  }
}

// Where the visualisation tool's Python is installed, it opens the collection as a time series
// of the states with the truss's points and lines.
TEST(BartrussVtk, VisualisationToolOpensTheCollection) {
  std::string pvpython;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string d; pvpython.empty() && std::getline(dirs, d, ':');)
    if (!d.empty() && file_exists(d + "/pvpython")) pvpython = d + "/pvpython";
  if (pvpython.empty()) GTEST_SKIP() << "ParaView's pvpython is not installed (not on PATH)";
  const TempDir dir("bartruss_vtk");
  const RunResult r = run_in(dir.path(), input_of(cases()[1]));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto states = nlbar::test::read_fields(read_file(dir.path() + "/f.csv"));
  ASSERT_FALSE(states.empty());
  const RunResult v = nlbar::test::run(pvpython,
                                       {"-c",
                                        "import sys\n"
                                        "from paraview.simple import PVDReader\n"
                                        "from paraview import servermanager\n"
                                        "r = PVDReader(FileName=sys.argv[1])\n"
                                        "times = list(r.TimestepValues)\n"
                                        "r.UpdatePipeline(times[-1])\n"
                                        "d = servermanager.Fetch(r)\n"
                                        "u = d.GetPointData().GetArray('displacement')\n"
                                        "n = d.GetCellData().GetArray('axial_force')\n"
                                        "print(len(times), d.GetNumberOfPoints(), "
                                        "d.GetNumberOfCells())\n"
                                        "print(repr(u.GetComponent(0, 2)), repr(n.GetValue(0)))\n",
                                        "out/vtk/truss.pvd"},
                                       dir.path());
  ASSERT_EQ(v.code, 0) << v.err;
  // The last state's crown drop and first bar force, as the fields file has them.
  std::istringstream out(v.out);
  std::size_t times = 0, points = 0, cells = 0;
  double uz = 0.0, force = 0.0;
  ASSERT_TRUE(out >> times >> points >> cells >> uz >> force) << v.out;
  EXPECT_EQ(times, states.size());
  EXPECT_EQ(points, 7u);
  EXPECT_EQ(cells, 6u);
  EXPECT_EQ(uz, states.back().u[0][2]);
  EXPECT_EQ(force, states.back().force[0]);
}

// barpath makes the same files from the fields file afterwards, byte for byte, with the input
// the fields file names or one given; a file that is not a whole fields file of that truss is
// refused with its line, and nothing is written.
TEST(BartrussVtk, BarpathMakesTheSameFilesFromTheFieldsFile) {
  const auto files = [](const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir))
      all[e.path().filename().string()] = read_file(e.path().string());
    return all;
  };
  for (const Case& c : {cases()[0], cases()[3]}) {
    SCOPED_TRACE(c.what);
    const TempDir dir("bartruss_vtk");
    const RunResult r = run_in(dir.path(), input_of(c));
    ASSERT_EQ(r.code, 0) << r.err;
    const auto made = files(dir.path() + "/out/vtk");
    const std::vector<std::vector<std::string>> calls{
        {"f.csv", "--vtk", "named"}, {"--input", "truss.dat", "--vtk", "given", "f.csv"}};
    for (const std::vector<std::string>& args : calls) {
      const RunResult b = nlbar::test::run(nlbar::test::exe("barpath"), args, dir.path());
      ASSERT_EQ(b.code, 0) << b.err;
      EXPECT_EQ(b.err, "");
      EXPECT_TRUE(files(dir.path() + "/" + args[args.size() == 3 ? 2 : 3]) == made);
    }
  }
  const TempDir dir("bartruss_vtk");
  ASSERT_EQ(run_in(dir.path(), input_of(cases()[0])).code, 0);
  nlbar::test::write_file(dir.path() + "/space.dat", input_of(cases()[1]));
  const std::string fields = read_file(dir.path() + "/f.csv");
  // The fields file cut after its 15th line (the head, the column names, the start's rows and
  // the first increment's load row and two of its node rows): a state without all its rows.
  std::size_t cut = 0;
  for (int k = 0; k < 15; ++k) cut = fields.find('\n', cut) + 1;
  nlbar::test::write_file(dir.path() + "/cut.csv", fields.substr(0, cut));
  // A head that claims two thousand million nodes, over one node row: refused for its missing
  // rows without the memory the claim would take.
  nlbar::test::write_file(dir.path() + "/forged.csv",
                          "# program = bartruss\n# input = truss.dat\n# NN = 2000000000\n"
                          "# NB = 2\n# NDIM = 2\ninc,kind,id,ux,uy,uz,force\n0,load,0,,,,0\n"
                          "0,node,1,0,,0,\n");
  // The same file cut inside its last line (a reaction row), and with its last two rows (the
  // reactions of nodes 1 and 3) swapped.
  const std::size_t lines =
      static_cast<std::size_t>(std::count(fields.begin(), fields.end(), '\n'));
  nlbar::test::write_file(dir.path() + "/torn.csv", fields.substr(0, fields.size() - 3));
  const std::size_t last = fields.rfind('\n', fields.size() - 2) + 1,
                    before = fields.rfind('\n', last - 2) + 1;
  nlbar::test::write_file(
      dir.path() + "/swapped.csv",
      fields.substr(0, before) + fields.substr(last) + fields.substr(before, last - before));
  // A head that claims two thousand million nodes, over one node row: refused for its missing
  // rows without the memory the claim would take.
  nlbar::test::write_file(dir.path() + "/forged.csv",
                          "# program = bartruss\n# input = truss.dat\n# NN = 2000000000\n"
                          "# NB = 2\n# NDIM = 2\ninc,kind,id,ux,uy,uz,force\n0,load,0,,,,0\n"
                          "0,node,1,0,,0,\n");
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Refusal> refusals{
      {{"f.csv", "--input", "space.dat"},
       "barpath: f.csv: its NN, NB and NDIM (3, 2, 2) are not those of space.dat (7, 6, 3)\n"},
      {{"r.txt"}, "barpath: r.txt: line 1: not a fields file of bartruss\n"},
      {{"cut.csv"},
       "barpath: cut.csv: line 15: the file ends inside a state (the run was "
       "interrupted?)\n"},
      {{"torn.csv"},
       "barpath: torn.csv: line " + std::to_string(lines) +
           ": the file ends inside a row (the run was interrupted?)\n"},
      {{"forged.csv"},
       "barpath: forged.csv: line 8: the file ends inside a state (the run was interrupted?)\n"},
      {{"swapped.csv"},
       "barpath: swapped.csv: line " + std::to_string(lines) +
           ": the reactions of node 1 out of order\n"},
      {{"f.csv", "--csv", "t.csv"},
       "barpath: --vtk v: makes the VTK files of one bartruss fields file, with no other "
       "output (barpath --help shows the usage)\n"},
  };
  for (const Refusal& f : refusals) {
    SCOPED_TRACE(f.args.front());
    std::vector<std::string> args = f.args;
    args.insert(args.end(), {"--vtk", "v"});
    const RunResult b = nlbar::test::run(nlbar::test::exe("barpath"), args, dir.path());
    EXPECT_EQ(b.code, 2);
    EXPECT_EQ(b.err, f.err);
    EXPECT_FALSE(fs::exists(dir.path() + "/v"));
  }
}

}  // namespace
