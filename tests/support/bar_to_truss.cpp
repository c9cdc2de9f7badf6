// Test support: a one-bar input of the path-following program written as a truss input.
#include "tests/support/bar_to_truss.h"

#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "common/input/reader.h"
#include "common/report/report.h"
#include "common/stop/stop.h"
#include "common/structure/driver.h"
#include "large/large.h"

namespace nlbar::test {

namespace {

// The shortest text that reads back to `v`.
std::string real(double v) {
  char s[32];
  const auto [p, ec] = std::to_chars(s, s + sizeof s, v);
  static_cast<void>(ec);
  return std::string(s, p);
}

// Variables 1..4 of the bar are (u1, u2, w1, w2): node n's x is variable n, its z variable
// n + 2. The truss's own order for two nodes in the plane is the same (direction-major). Here
// v counts from 0 and DIR is the truss's direction (1 x, 3 z).
constexpr int variable(int node, int dir) {
  return dir == 1 ? node - 1 : node + 1;
}
constexpr int node_of(int v) {
  return v % 2 + 1;
}
constexpr int dir_of(int v) {
  return v < 2 ? 1 : 3;
}

// The line of value k (from 1) of read n (from 0) of a text the bar reader has accepted; its
// reads take 6, 2, 2, NV and NV values up to the boundary codes. Every value is taken as a
// real, which any integer the reader accepted also reads as.
int line_of_value(const std::string& text, const std::string& file, int n, int k, int NV) {
  const std::array<int, 5> sizes{6, 2, 2, NV, NV};
  std::istringstream in(text);
  Reader IR(in, file);
  double v = 0.0;
  for (int r = 0; r <= n; ++r) {
    Reader::Read read = IR.read();
    const int take = r == n ? k : sizes[static_cast<std::size_t>(r)];
    for (int i = 1; i <= take; ++i) read(v, "value", i);
    if (r < n) read.finish();
  }
  return IR.last_line();
}

// The text from line `line` (from 1) to the end, as it stands.
std::string from_line(const std::string& text, int line) {
  std::size_t at = 0;
  for (int l = 1; l < line && at != std::string::npos; ++l) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? std::string() : text.substr(at);
}

// A -0.0 counts as given: the load vector is scaled and subtracted as it stands.
bool given(double q) {
  return q != 0.0 || std::signbit(q);
}

}  // namespace

std::string bar_to_truss(const std::string& bar_input, const std::string& file) {
  std::istringstream in(bar_input);
  Reader IR(in, file);
  std::ostringstream echo;
  Report IW(echo);
  const StructureData d = read_structure<LargeBar>(IR, IW);
  const int after = IR.last_line() + 1;
  const BARDAT& b = d.b;
  if (d.NV != 4)
    throw InputError(file, line_of_value(bar_input, file, 0, 1, d.NV), "NV", std::to_string(d.NV),
                     "a truss of two nodes has 4 variables; the spring K15 between variables 1 "
                     "and 5 has no counterpart");
  for (int v = 0; v < 4; ++v)
    if (d.IBC[v] < -1 || d.IBC[v] > 1)
      throw InputError(file, line_of_value(bar_input, file, 4, v + 1, 4),
                       "IBC(" + std::to_string(v + 1) + ")", std::to_string(d.IBC[v]),
                       "the truss input has codes -1, 0 and 1 only");

  std::ostringstream t;
  t << "2  1  2  " << d.s.ITYPE << "    NN NB NDIM ITYPE - the bar as a truss in the x-z plane\n";
  for (int n = 0; n < 2; ++n)
    t << real(b.X[n]) << "  " << real(b.Z[n]) << "    X Z of node " << n + 1 << "\n";
  t << "1  2  " << real(b.E) << "  " << real(b.ARA) << "  " << real(d.s.POISS) << "  "
    << real(b.ANIT) << "    I J E ARA POISS ANIT\n";

  std::vector<int> coded, loaded;
  for (int n = 1; n <= 2; ++n) {
    if (d.IBC[variable(n, 1)] != 0 || d.IBC[variable(n, 3)] != 0) coded.push_back(n);
    if (given(d.QFI[variable(n, 1)]) || given(d.QFI[variable(n, 3)])) loaded.push_back(n);
  }
  t << coded.size() << "    NBC\n";
  for (int n : coded)
    t << n << "  " << d.IBC[variable(n, 1)] << "  " << d.IBC[variable(n, 3)]
      << "    NODE codes in x and z\n";
  t << loaded.size() << "    NLD\n";
  for (int n : loaded)
    t << n << "  " << real(d.QFI[variable(n, 1)]) << "  " << real(d.QFI[variable(n, 3)])
      << "    NODE loads or prescribed displacements in x and z\n";

  // The springs in the order read: the assembly adds them in that order.
  t << b.NSPR << "    NSPR\n";
  for (int k = 0; k < b.NSPR; ++k) {
    const int v = b.IVSPR[static_cast<std::size_t>(k)] - 1;
    t << node_of(v) << "  " << dir_of(v) << "  " << real(b.SPRK[static_cast<std::size_t>(k)])
      << "    NODE DIR K\n";
  }

  // A monitor on every free variable; with none free, the prescribed ones carry the path.
  std::vector<int> watched;
  for (int code : {0, -1})
    if (watched.empty())
      for (int v = 0; v < 4; ++v)
        if (d.IBC[v] == code) watched.push_back(v);
  t << watched.size() << "    NMON\n";
  for (int v : watched) t << node_of(v) << "  " << dir_of(v) << "    NODE DIR\n";

  t << from_line(bar_input, after);
  return t.str();
}

}  // namespace nlbar::test
