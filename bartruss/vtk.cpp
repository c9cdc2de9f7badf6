// The VTK files of a truss run (see vtk.h). The bar quantities come from the element's own
// state update at the state's displacements, so the stress and strain shown are those the
// force was made of.
#include "bartruss/vtk.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/stop/stop.h"
#include "restart/restart_fs.h"
#include "truss/element.h"

namespace nlbar::truss {

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kVtkLine = 3;  // the VTK cell type of a two-node line

// Little-endian bytes whatever the host's order.
void put_bytes(std::string& out, std::uint64_t v, int n) {
  for (int k = 0; k < n; ++k) out += static_cast<char>((v >> (8 * k)) & 0xff);
}

// The appended data of one file and the XML elements that point into it.
class Appended {
 public:
  // Opens a block of `count` values of `bytes` each, named in the XML as `type` with the
  // attributes `attrs` (Name and NumberOfComponents), at the current offset.
  void open(std::string& xml, const char* type, const std::string& attrs, std::size_t count,
            int bytes) {
    xml += "        <DataArray type=\"" + std::string(type) + "\"" + attrs +
           " format=\"appended\" offset=\"" + std::to_string(data_.size()) + "\"/>\n";
    put_bytes(data_, static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(bytes), 8);
  }
  void real(double v) { put_bytes(data_, std::bit_cast<std::uint64_t>(v), 8); }
  void integer(std::int64_t v) { put_bytes(data_, static_cast<std::uint64_t>(v), 8); }
  void byte(std::uint8_t v) { data_ += static_cast<char>(v); }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// A name as an XML attribute value.
std::string xml_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string components(int n) {
  return " NumberOfComponents=\"" + std::to_string(n) + "\"";
}

constexpr const char* kHead =
    "<?xml version=\"1.0\"?>\n<VTKFile type=\"%\" version=\"1.0\" byte_order=\"LittleEndian\" "
    "header_type=\"UInt64\">\n";

std::string head(const std::string& type) {
  std::string h = kHead;
  return h.replace(h.find('%'), 1, type);
}

// Per bar: axial force, stress over the current area, strain in the run's measure.
struct BarFields {
  std::vector<double> stress, strain;
};

BarFields bar_fields(const TrussData& t, const TrussStateAt& s) {
  BarFields f;
  for (int b = 0; b < t.NB; ++b) {
    const SpaceBar sb = space_bar(t, b);
    const Local u = gather(t, sb.bar, s.DT.data());
    const BarUpdate up = update(sb, u);
    f.stress.push_back(s.AN[static_cast<std::size_t>(b)] / up.ARN);
    f.strain.push_back(strain(sb, u, up.ALN));
  }
  return f;
}

}  // namespace

std::string vtu_text(const TrussData& t, const TrussStateAt& s) {
  const std::size_t NN = static_cast<std::size_t>(t.NN), NB = static_cast<std::size_t>(t.NB);
  const BarFields f = bar_fields(t, s);
  const auto slot_of = [&](int axis) { return axis == 0 ? 0 : axis == 1 ? 1 : t.NDIM - 1; };
  Appended a;
  // The load factor travels with the state, as the collection's time is the increment.
  std::string xml = head("UnstructuredGrid") + "  <UnstructuredGrid>\n    <FieldData>\n";
  a.open(xml, "Float64", " Name=\"load_factor\" NumberOfTuples=\"1\"", 1, 8);
  a.real(s.FACTOT);
  xml += "    </FieldData>\n    <Piece NumberOfPoints=\"" + std::to_string(NN) +
         "\" NumberOfCells=\"" + std::to_string(NB) + "\">\n";

  xml += "      <PointData Vectors=\"displacement\">\n";
  a.open(xml, "Float64", " Name=\"displacement\"" + components(3), 3 * NN, 8);
  for (int n = 1; n <= t.NN; ++n)
    for (int axis = 0; axis < 3; ++axis)
      a.real(axis == 1 && t.NDIM == 2 ? 0.0 : s.DT[t.dof(n, slot_of(axis))]);
  xml += "      </PointData>\n      <CellData Scalars=\"axial_force\">\n";
  a.open(xml, "Float64", " Name=\"axial_force\"", NB, 8);
  for (std::size_t b = 0; b < NB; ++b) a.real(s.AN[b]);
  a.open(xml, "Float64", " Name=\"stress\"", NB, 8);
  for (double v : f.stress) a.real(v);
  a.open(xml, "Float64", " Name=\"strain\"", NB, 8);
  for (double v : f.strain) a.real(v);

  xml += "      </CellData>\n      <Points>\n";
  a.open(xml, "Float64", " Name=\"Points\"" + components(3), 3 * NN, 8);
  for (std::size_t n = 0; n < NN; ++n) {
    a.real(t.X[n]);
    a.real(t.NDIM == 3 ? t.Y[n] : 0.0);
    a.real(t.Z[n]);
  }
  xml += "      </Points>\n      <Cells>\n";
  a.open(xml, "Int64", " Name=\"connectivity\"", 2 * NB, 8);
  for (const TrussBar& bar : t.bars) {
    a.integer(bar.I - 1);
    a.integer(bar.J - 1);
  }
  a.open(xml, "Int64", " Name=\"offsets\"", NB, 8);
  for (std::size_t b = 1; b <= NB; ++b) a.integer(static_cast<std::int64_t>(2 * b));
  a.open(xml, "UInt8", " Name=\"types\"", NB, 1);
  for (std::size_t b = 0; b < NB; ++b) a.byte(kVtkLine);
  xml +=
      "      </Cells>\n    </Piece>\n  </UnstructuredGrid>\n  <AppendedData encoding=\"raw\">\n   "
      "_";
  xml += a.data();
  xml += "\n  </AppendedData>\n</VTKFile>\n";
  return xml;
}

std::string vtk_stem(const std::string& input) {
  const std::string stem = fs::path(input).stem().string();
  return stem.empty() ? "bartruss" : stem;
}

VtkCollection::VtkCollection(std::string dir, const std::string& stem)
    : dir_(std::move(dir)), stem_(stem) {
  if (dir_.empty()) return;
  std::error_code ec;
  if (fs::exists(dir_, ec) && !fs::is_directory(dir_, ec))
    throw RunRefused(dir_, "--vtk names a directory for the VTK files, and this is a file");
  fs::create_directories(dir_, ec);
  if (ec) throw RunRefused(dir_, "cannot make the directory of the VTK files: " + ec.message());
}

std::string VtkCollection::path(const std::string& file) const {
  return (fs::path(dir_) / file).string();
}

void VtkCollection::state(const TrussData& t, const TrussStateAt& s) {
  if (dir_.empty()) return;
  const std::string file = stem_ + "_" + std::to_string(s.inc) + ".vtu";
  arc::replace_file(path(file), vtu_text(t, s), "VTK file");
  // The time is the increment, not the load factor: past a limit point the load factor falls
  // back through values it had before, and a viewer that orders its steps by time would mix
  // the branches of the path.
  datasets_ += "    <DataSet timestep=\"" + std::to_string(s.inc) +
               "\" group=\"\" part=\"0\" file=\"" + xml_escaped(file) + "\"/>\n";
  const std::string pvd =
      head("Collection") + "  <Collection>\n" + datasets_ + "  </Collection>\n</VTKFile>\n";
  arc::replace_file(path(stem_ + ".pvd"), pvd, "VTK collection");
}

}  // namespace nlbar::truss
