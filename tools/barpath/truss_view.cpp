// The structure view's data (truss_view.h). Every node has three co-ordinates and three
// displacements here, y = 0 in the plane, so that the page handles both kinds alike.
#include "tools/barpath/truss_view.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "tools/barpath/html.h"

namespace barpath {

namespace {

using nlbar::truss::TrussData;

template <class T>
void put(std::vector<unsigned char>& bytes, T v) {
  using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  const U b = std::bit_cast<U>(v);
  for (std::size_t k = 0; k < sizeof(T); ++k)
    bytes.push_back(static_cast<unsigned char>(b >> (8 * k)));
}

std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The direction slots of a node in x, y, z order: -1 for y in the plane.
int slot_of(const TrussData& t, int axis) {
  if (t.NDIM == 3) return axis;
  return axis == 0 ? 0 : axis == 2 ? 1 : -1;
}

std::string nodes_json(const TrussData& t) {
  std::vector<unsigned char> xyz;
  for (int n = 0; n < t.NN; ++n) {
    put(xyz, t.X[n]);
    put(xyz, t.NDIM == 3 ? t.Y[n] : 0.0);
    put(xyz, t.Z[n]);
  }
  std::vector<unsigned char> bars;
  for (const auto& b : t.bars) {
    put(bars, static_cast<std::int32_t>(b.I - 1));
    put(bars, static_cast<std::int32_t>(b.J - 1));
  }
  return "\"xyz\":\"" + base64(xyz) + "\",\"bars\":\"" + base64(bars) + "\"";
}

// Supports: [node, code x, code y, code z] for each node with a code; loads: [node, x, y, z]
// for each node with a reference load on a free dof.
std::string codes_json(const TrussData& t) {
  std::string supports = "[", loads = "[";
  for (int n = 1; n <= t.NN; ++n) {
    std::string c, q;
    bool coded = false, loaded = false;
    for (int axis = 0; axis < 3; ++axis) {
      const int s = slot_of(t, axis);
      const int code = s < 0 ? 0 : t.IBC[t.dof(n, s)];
      const double load = s < 0 || code != 0 ? 0.0 : t.QFI[t.dof(n, s)];
      coded = coded || code != 0;
      loaded = loaded || load != 0.0;
      c += "," + std::to_string(code);
      q += "," + number(load);
    }
    if (coded) supports += (supports.size() > 1 ? ",[" : "[") + std::to_string(n) + c + "]";
    if (loaded) loads += (loads.size() > 1 ? ",[" : "[") + std::to_string(n) + q + "]";
  }
  std::string springs = "[";
  for (const auto& s : t.springs)
    springs += (springs.size() > 1 ? ",[" : "[") + std::to_string(s.NODE) + "," +
               std::to_string(s.DIR) + "," + number(s.K) + "]";
  return "\"supports\":" + supports + "],\"loads\":" + loads + "],\"springs\":" + springs + "]";
}

std::string states_json(const TrussData& t, const FieldsFile& f) {
  std::string incs = "[", lambda = "[";
  std::vector<unsigned char> u, force;
  for (const FieldsState& s : f.states) {
    incs += (incs.size() > 1 ? "," : "") + std::to_string(s.inc);
    lambda += (lambda.size() > 1 ? "," : "") + number(s.load);
    for (int n = 1; n <= t.NN; ++n)
      for (int axis = 0; axis < 3; ++axis) {
        const int slot = slot_of(t, axis);
        put(u, slot < 0 ? 0.0f : static_cast<float>(s.DT[t.dof(n, slot)]));
      }
    for (double a : s.AN) put(force, static_cast<float>(a));
  }
  return "\"inc\":" + incs + "],\"lambda\":" + lambda + "],\"u\":\"" + base64(u) +
         "\",\"force\":\"" + base64(force) + "\"";
}

}  // namespace

std::string truss_view_json(const TrussRunFiles& run) {
  const TrussData& t = run.truss;
  return "{\"ndim\":" + std::to_string(t.NDIM) + ",\"nn\":" + std::to_string(t.NN) +
         ",\"nb\":" + std::to_string(t.NB) + "," + nodes_json(t) + "," + codes_json(t) + "," +
         states_json(t, run.fields) + "}";
}

}  // namespace barpath
