// Reading of the truss records: each line read as a record of its own, checked as the bar
// programs check theirs, and the refusals that need more than one value (a bar on a pair of
// nodes already joined, a node joined by no bar and free somewhere, a repeated node line).
#include "truss/input.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "common/stop/stop.h"
#include "common/structure/equilibrium.h"
#include "truss/echo.h"

namespace nlbar::truss {

namespace {

// The records one read takes, for a number of dimensions: the head and the node and bar lines,
// and for each counted record its count and one of its lines.
struct Tables {
  Record head, node, bar, nbc, bc, nld, ld, nspr, spr, nmon, mon;
};

// One line of a counted record: the quantities after its count. The plane has no y quantity,
// and its directions are x and z only.
Record line_of(const Record& r, int NDIM) {
  Record out{{r.values.begin() + 1, r.values.end()}, r.present, r.help};
  if (NDIM == 3) return out;
  std::erase_if(out.values, [](const Quantity& q) { return q.name == "CY" || q.name == "QY"; });
  for (Quantity& q : out.values)
    if (q.name == "DIR") {
      q.admits = "1 or 3";
      q.why = "not 1 (x) or 3 (z), the directions of the x-z plane";
    }
  return out;
}

Tables make_tables(int NDIM) {
  const std::vector<Record>& r = kRecords;
  auto count = [](const Record& c) { return Record{{c.values[0]}, c.present, c.help}; };
  Record node = r[1];
  if (NDIM == 2) std::erase_if(node.values, [](const Quantity& q) { return q.name == "Y"; });
  return {r[0],
          node,
          r[2],
          count(r[3]),
          line_of(r[3], NDIM),
          count(r[4]),
          line_of(r[4], NDIM),
          count(r[5]),
          line_of(r[5], NDIM),
          count(r[6]),
          line_of(r[6], NDIM)};
}

const Tables& tables(int NDIM) {
  static const Tables plane = make_tables(2), space = make_tables(3);
  return NDIM == 2 ? plane : space;
}

const char* direction_name(int slot, int NDIM) {
  return slot == 0 ? "x" : slot == NDIM - 1 ? "z" : "y";
}

// The shortest text that reads back to `v` ("inf" for an infinity).
std::string shortest(double v) {
  char s[32];
  const auto [p, ec] = std::to_chars(s, s + sizeof s, v);
  static_cast<void>(ec);
  return std::string(s, p);
}

// Runs `grow`, which sizes the truss's vectors for `name`'s value: a structure larger than the
// memory at hand is refused on the head record instead of ending the run.
template <class F>
void within_memory(const RecordRead& head, std::string_view name, F grow) {
  try {
    grow();
  } catch (const std::bad_alloc&) {
    head.refuse(name, "the structure does not fit in the memory at hand");
  } catch (const std::length_error&) {
    head.refuse(name, "the structure does not fit in the memory at hand");
  }
}

// What the reading keeps besides TrussData: where each node and node line was read, for the
// refusals that name them.
struct Lines {
  std::vector<int> node;  // line of each node's co-ordinates
  std::vector<int> bc;    // line of each node's codes, 0 when it has none
  std::vector<int> load;  // line of each node's values, 0 when it has none
};

// The reads of one truss input, in record order.
class TrussReader {
 public:
  TrussReader(Reader& IR, Report& IW) : IR_(IR), IW_(IW) {}
  TrussData read();

 private:
  void head();
  void nodes();
  void bars();
  void bar(int b, std::unordered_map<long long, int>& pairs);
  void constraints();
  void unjoined_nodes() const;
  void loads();
  void springs();
  void monitors();
  // A counted record's line of NODE and one value a direction, read into `v` (slot order).
  template <class T>
  RecordRead node_line(const Record& rec, int& node, std::array<T, 3>& v);

  Reader& IR_;
  Report& IW_;
  TrussData d_;
  Lines lines_;
  const Tables* t_ = &tables(3);
  std::optional<RecordRead> head_;
};

TrussData TrussReader::read() {
  head();
  nodes();
  bars();
  constraints();
  loads();
  springs();
  monitors();
  return std::move(d_);
}

void TrussReader::head() {
  head_.emplace(IR_, t_->head, std::initializer_list<Into>{d_.NN, d_.NB, d_.NDIM, d_.ITYPE},
                Counts{});
  head_->check("NN", d_.NN);
  head_->check("NB", d_.NB);
  head_->check("NDIM", d_.NDIM);
  // Any other type would silently fall into one of the strain branches of the bar.
  head_->check("ITYPE", d_.ITYPE);
  // Every degree of freedom is numbered by an int.
  if (d_.NN > INT_MAX / d_.NDIM)
    head_->refuse("NN",
                  "NN x NDIM, the number of degrees of freedom, passes " + std::to_string(INT_MAX));
  t_ = &tables(d_.NDIM);
  echo_head(IW_, d_);
}

// The vectors grow with the lines read, so that a count far beyond the file's lines ends at
// the end of the file, not in a reservation of memory for lines that are not there.
constexpr std::size_t kFirstRoom = std::size_t{1} << 16;

std::size_t room(int count) {
  return std::min(static_cast<std::size_t>(count), kFirstRoom);
}

void TrussReader::nodes() {
  within_memory(*head_, "NN", [&] {
    d_.X.reserve(room(d_.NN));
    d_.Y.reserve(room(d_.NN));
    d_.Z.reserve(room(d_.NN));
    lines_.node.reserve(room(d_.NN));
  });
  for (int n = 0; n < d_.NN; ++n) {
    double x = 0.0, y = 0.0, z = 0.0;
    if (d_.NDIM == 2)
      RecordRead(IR_, t_->node, {x, z}, {});
    else
      RecordRead(IR_, t_->node, {x, y, z}, {});
    within_memory(*head_, "NN", [&] {
      d_.X.push_back(x);
      d_.Y.push_back(y);
      d_.Z.push_back(z);
      lines_.node.push_back(IR_.last_line());
    });
  }
  echo_nodes(IW_, d_);
  // Every later record holds one line at most for each node, or none, and the codes and
  // values are per degree of freedom: all are sized now that the nodes are there.
  within_memory(*head_, "NN", [&] {
    d_.IBC.assign(static_cast<std::size_t>(d_.NV()), 0);
    d_.QFI.assign(static_cast<std::size_t>(d_.NV()), 0.0);
    lines_.bc.assign(static_cast<std::size_t>(d_.NN), 0);
    lines_.load.assign(static_cast<std::size_t>(d_.NN), 0);
  });
}

void TrussReader::bars() {
  std::unordered_map<long long, int> pairs;
  within_memory(*head_, "NB", [&] {
    d_.bars.reserve(room(d_.NB));
    pairs.reserve(room(d_.NB));
  });
  for (int b = 0; b < d_.NB; ++b) bar(b, pairs);
  echo_bars(IW_, d_);
}

void TrussReader::bar(int b, std::unordered_map<long long, int>& pairs) {
  TrussBar t{};
  const RecordRead r(IR_, t_->bar, {t.I, t.J, t.E, t.ARA, t.POISS, t.ANIT}, {.NN = d_.NN});
  // Every stiffness of a bar is a multiple of E ARA; the area also divides the stress.
  r.check("E", t.E);
  r.check("ARA", t.ARA);
  if (!std::isfinite(t.E * t.ARA)) r.refuse("ARA", "E * ARA, the axial stiffness EA, overflows");
  if (t.I == t.J) r.refuse("J", "the bar joins node " + std::to_string(t.I) + " to itself");
  const long long key =
      static_cast<long long>(std::min(t.I, t.J)) * (d_.NN + 1LL) + std::max(t.I, t.J);
  int earlier = 0;
  within_memory(*head_, "NB", [&] { earlier = pairs.try_emplace(key, b + 1).first->second; });
  if (earlier != b + 1)
    r.refuse("J", "nodes " + std::to_string(t.I) + " and " + std::to_string(t.J) +
                      " are joined by bar " + std::to_string(earlier) + " already");
  if (d_.ITYPE == 4 && !(t.POISS >= -1.0 && t.POISS <= 0.5))
    r.warn("POISS",
           "is outside -1 to 0.5 (no isotropic material has it); element type 4 uses it as it "
           "stands");
  const std::size_t i = static_cast<std::size_t>(t.I - 1), j = static_cast<std::size_t>(t.J - 1);
  const double x0 = d_.X[j] - d_.X[i];
  const double z0 = d_.Z[j] - d_.Z[i];
  if (d_.NDIM == 2) {
    t.ALEN = std::sqrt(x0 * x0 + z0 * z0);
  } else {
    const double y0 = d_.Y[j] - d_.Y[i];
    t.ALEN = std::sqrt(x0 * x0 + y0 * y0 + z0 * z0);
  }
  // Strains, forces and tangents divide by the initial length, the tangent by its cube.
  const std::string ends = "nodes " + std::to_string(t.I) + " and " + std::to_string(t.J);
  if (t.ALEN == 0.0) r.refuse_derived("ALEN", "0", ends + " coincide");
  if (!std::isfinite((t.ALEN * t.ALEN) * t.ALEN))
    r.refuse_derived("ALEN", shortest(t.ALEN),
                     "the length of the bar between " + ends + " overflows (or its cube does)");
  within_memory(*head_, "NB", [&] { d_.bars.push_back(t); });
}

template <class T>
RecordRead TrussReader::node_line(const Record& rec, int& node, std::array<T, 3>& v) {
  const Counts c{.NN = d_.NN};
  if (d_.NDIM == 2) return RecordRead(IR_, rec, {node, v[0], v[1]}, c);
  return RecordRead(IR_, rec, {node, v[0], v[1], v[2]}, c);
}

// A node's line of a counted record that has one at most: `seen` holds the line of each node
// given so far.
void once(const RecordRead& r, int node, std::vector<int>& seen) {
  int& line = seen[static_cast<std::size_t>(node - 1)];
  if (line != 0)
    r.refuse("NODE", "node " + std::to_string(node) + " is given on line " + std::to_string(line) +
                         " already");
  line = r.line_of("NODE");
}

void TrussReader::constraints() {
  int NBC = 0;
  RecordRead(IR_, t_->nbc, {NBC}, {});
  for (int k = 0; k < NBC; ++k) {
    int node = 0;
    std::array<int, 3> c{};
    const RecordRead r = node_line(t_->bc, node, c);
    once(r, node, lines_.bc);
    for (int s = 0; s < d_.NDIM; ++s)
      d_.IBC[static_cast<std::size_t>(d_.dof(node, s))] = c[static_cast<std::size_t>(s)];
  }
  echo_constraints(IW_, d_, NBC, lines_.bc);
  unjoined_nodes();
}

// A node that no bar joins has no stiffness in a free direction (a spring would hold it, but a
// node of a truss held by springs alone is most likely a bar left out): the structure would be
// singular there. A restrained or prescribed direction takes its value from its unit pivot.
void TrussReader::unjoined_nodes() const {
  std::vector<char> joined(static_cast<std::size_t>(d_.NN), 0);
  for (const TrussBar& b : d_.bars) {
    joined[static_cast<std::size_t>(b.I - 1)] = 1;
    joined[static_cast<std::size_t>(b.J - 1)] = 1;
  }
  for (int n = 1; n <= d_.NN; ++n) {
    if (joined[static_cast<std::size_t>(n - 1)] != 0) continue;
    for (int s = 0; s < d_.NDIM; ++s)
      if (d_.IBC[static_cast<std::size_t>(d_.dof(n, s))] == 0)
        throw InputError(IR_.file(), lines_.node[static_cast<std::size_t>(n - 1)],
                         "node " + std::to_string(n) + " is joined by no bar and is free in " +
                             direction_name(s, d_.NDIM) + ": it has no stiffness there");
  }
}

void TrussReader::loads() {
  int NLD = 0;
  const RecordRead count(IR_, t_->nld, {NLD}, {});
  int last = count.line_of("NLD");
  for (int k = 0; k < NLD; ++k) {
    int node = 0;
    std::array<double, 3> q{};
    const RecordRead r = node_line(t_->ld, node, q);
    once(r, node, lines_.load);
    last = IR_.last_line();
    for (int s = 0; s < d_.NDIM; ++s) {
      const int dof = d_.dof(node, s);
      const double v = q[static_cast<std::size_t>(s)];
      d_.QFI[static_cast<std::size_t>(dof)] = v;
      // A value at a direction restrained to zero moves it all the same, as in the bar
      // programs: most likely the wrong node or code.
      if (v != 0.0 && d_.IBC[static_cast<std::size_t>(dof)] == 1)
        r.warn(t_->ld.values[static_cast<std::size_t>(s + 1)].name,
               "is at a direction restrained to zero (code 1), so it is taken as a prescribed "
               "displacement");
    }
  }
  echo_loads(IW_, d_, NLD, lines_.load);
  // A load vector without a load on a free direction or a prescribed displacement leaves the
  // load factor nothing to scale.
  bool movable = false, loaded = false;
  for (int i = 0; i < d_.NV(); ++i) {
    if (d_.IBC[static_cast<std::size_t>(i)] == 1) continue;
    movable = true;
    if (d_.QFI[static_cast<std::size_t>(i)] != 0.0) loaded = true;
  }
  if (movable && !loaded)
    IR_.warn(count.line_of("NLD"), "QFI", "0",
             "at every free or prescribed direction, so the load factor scales nothing");
  // The convergence tests divide by the norm of the loads at the free directions.
  if (!std::isfinite(free_norm(d_.QFI, d_.IBC, d_.NV())))
    throw InputError(IR_.file(), last, "the norm of the loads at the free directions overflows");
}

void TrussReader::springs() {
  int NSPR = 0;
  RecordRead(IR_, t_->nspr, {NSPR}, {});
  // Each spring is added to a diagonal entry of the tangent: a sum that overflows leaves no
  // stiffness to solve with.
  std::unordered_map<int, double> diagonal;
  for (int k = 0; k < NSPR; ++k) {
    TrussSpring s{};
    const RecordRead r(IR_, t_->spr, {s.NODE, s.DIR, s.K}, {.NN = d_.NN});
    s.dof = d_.dof(s.NODE, d_.slot(s.DIR));
    d_.springs.push_back(s);
    if (!std::isfinite(diagonal[s.dof] += s.K))
      r.refuse("K", "the stiffness of the springs at node " + std::to_string(s.NODE) + " in " +
                        direction_name(d_.slot(s.DIR), d_.NDIM) + " overflows");
  }
  echo_springs(IW_, d_);
}

void TrussReader::monitors() {
  int NMON = 0;
  RecordRead(IR_, t_->nmon, {NMON}, {});
  for (int k = 0; k < NMON; ++k) {
    TrussMonitor m{};
    RecordRead(IR_, t_->mon, {m.NODE, m.DIR}, {.NN = d_.NN});
    m.dof = d_.dof(m.NODE, d_.slot(m.DIR));
    d_.monitors.push_back(m);
  }
  echo_monitors(IW_, d_);
}

}  // namespace

TrussData read_truss(Reader& IR, Report& IW) {
  return TrussReader(IR, IW).read();
}

}  // namespace nlbar::truss
