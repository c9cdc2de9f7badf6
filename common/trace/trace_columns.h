// The columns of the run trace, declared once: each column's name, the kind of its cells, its
// unit, the programs whose pass and increment rows have it, and the row kinds that have it.
// The trace writer's header and cell layout, the Python tables, barpath's trace reader and the
// README's column table are all made from or checked against this one table.
//
// A program's header holds the columns declared for it. The bar programs share one header
// (kTraceHeader); bartruss has its own, with a group of columns in place of dt1..dt5, one per
// monitored displacement (TraceCol::monitors), sized at run time (trace_layout.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nlbar {

// The columns in the order the header row holds them.
enum class TraceCol : std::uint8_t {
  kind,
  inc,
  pass,
  conv_factor,
  oob_norm,
  ref_norm,
  load_factor,
  dt1,
  dt2,
  dt3,
  dt4,
  dt5,
  monitors,  // bartruss: a group of columns, one per monitored displacement
  reac1,
  reac2,
  reac3,
  reac4,
  reac5,
  axial_force,
  ls_trials,
  ls_step,
  ls_ratios,
  acc_a,
  acc_b,
  arc_root,
  load_step,
  arc_length,
  passes,
  stiff_factor,
  neg_pivots,
  bifurcation,
  status,
  switched,
  sign,
  message,
};
inline constexpr std::size_t kTraceCols = static_cast<std::size_t>(TraceCol::message) + 1;

constexpr std::size_t at(TraceCol c) {
  return static_cast<std::size_t>(c);
}
constexpr TraceCol nth(TraceCol first, std::size_t k) {
  return static_cast<TraceCol>(at(first) + k);
}

// What a cell holds: text, a whole number, a real in its shortest form, or reals joined by ';'.
enum class CellKind : std::uint8_t { text, integer, real, reals };
// Units are those of the input: forces those of the loads and EA, lengths those of the
// co-ordinates; factors and counts have none.
enum class Unit : std::uint8_t { none, force, length };

// The row kinds, as bits of a set.
enum RowKind : std::uint8_t { kPassRow = 1, kIncrementRow = 2, kStopRow = 4, kEndRow = 8 };
// The programs, as bits of a set, in the order of the project's program list.
enum ProgramBit : std::uint8_t {
  kBarinc = 1,
  kBarnew = 2,
  kBaritr = 4,
  kBararc = 8,
  kBartruss = 16
};
// The programs of the one bar, which share a header.
inline constexpr std::uint8_t kBarPrograms = kBarinc | kBarnew | kBaritr | kBararc;
inline constexpr std::uint8_t kAllPrograms = kBarPrograms | kBartruss;
// The programs that iterate: their passes, convergence factors and increment states; the bar
// programs among them also give the reactions (a truss's go to its fields file).
inline constexpr std::uint8_t kIterating = kBarnew | kBaritr | kBararc | kBartruss;
inline constexpr std::uint8_t kBarIterating = kIterating & kBarPrograms;
// The path-following method: line search, acceleration, arc length, stiffness factor.
inline constexpr std::uint8_t kPathFollowing = kBararc | kBartruss;
// Pass rows are the iterating programs'; every program has increment rows. A column's
// programs have it in those of its row kinds that they write.
inline constexpr std::uint8_t kPassRowPrograms = kIterating;
inline constexpr std::array<std::string_view, 5> kTraceProgramNames = {"barinc", "barnew", "baritr",
                                                                       "bararc", "bartruss"};

struct TraceColumn {
  TraceCol col;
  std::string_view name;
  CellKind cell;
  Unit unit;
  // Whose pass and increment rows have the column; the stop and end rows are every program's.
  std::uint8_t programs;
  std::uint8_t rows;  // RowKind bits
};

inline constexpr std::uint8_t kRun = kPassRow | kIncrementRow;

// clang-format off
inline constexpr std::array<TraceColumn, kTraceCols> kTraceColumns = {{
    {TraceCol::kind,         "kind",         CellKind::text,    Unit::none,   kAllPrograms,
     kRun | kStopRow | kEndRow},
    {TraceCol::inc,          "inc",          CellKind::integer, Unit::none,   kAllPrograms,   kRun},
    {TraceCol::pass,         "pass",         CellKind::integer, Unit::none,   kIterating,     kPassRow},
    {TraceCol::conv_factor,  "conv_factor",  CellKind::real,    Unit::none,   kIterating,     kRun},
    {TraceCol::oob_norm,     "oob_norm",     CellKind::real,    Unit::force,  kIterating,     kPassRow},
    {TraceCol::ref_norm,     "ref_norm",     CellKind::real,    Unit::force,  kIterating,     kPassRow},
    {TraceCol::load_factor,  "load_factor",  CellKind::real,    Unit::none,   kAllPrograms,   kRun},
    {TraceCol::dt1,          "dt1",          CellKind::real,    Unit::length, kBarPrograms,   kRun},
    {TraceCol::dt2,          "dt2",          CellKind::real,    Unit::length, kBarPrograms,   kRun},
    {TraceCol::dt3,          "dt3",          CellKind::real,    Unit::length, kBarPrograms,   kRun},
    {TraceCol::dt4,          "dt4",          CellKind::real,    Unit::length, kBarPrograms,   kRun},
    {TraceCol::dt5,          "dt5",          CellKind::real,    Unit::length, kBarPrograms,   kRun},
    // The name stands for those of the group: u13z, u2x, ... (the node, then the direction).
    {TraceCol::monitors,     "u<node><direction>",
                                             CellKind::real,    Unit::length, kBartruss,      kRun},
    {TraceCol::reac1,        "reac1",        CellKind::real,    Unit::force,  kBarIterating,  kIncrementRow},
    {TraceCol::reac2,        "reac2",        CellKind::real,    Unit::force,  kBarIterating,  kIncrementRow},
    {TraceCol::reac3,        "reac3",        CellKind::real,    Unit::force,  kBarIterating,  kIncrementRow},
    {TraceCol::reac4,        "reac4",        CellKind::real,    Unit::force,  kBarIterating,  kIncrementRow},
    {TraceCol::reac5,        "reac5",        CellKind::real,    Unit::force,  kBarIterating,  kIncrementRow},
    {TraceCol::axial_force,  "axial_force",  CellKind::real,    Unit::force,  kBarPrograms,   kRun},
    {TraceCol::ls_trials,    "ls_trials",    CellKind::integer, Unit::none,   kPathFollowing, kPassRow},
    {TraceCol::ls_step,      "ls_step",      CellKind::real,    Unit::none,   kPathFollowing, kPassRow},
    {TraceCol::ls_ratios,    "ls_ratios",    CellKind::reals,   Unit::none,   kPathFollowing, kPassRow},
    {TraceCol::acc_a,        "acc_a",        CellKind::real,    Unit::none,   kPathFollowing, kPassRow},
    {TraceCol::acc_b,        "acc_b",        CellKind::real,    Unit::none,   kPathFollowing, kPassRow},
    {TraceCol::arc_root,     "arc_root",     CellKind::real,    Unit::none,   kPathFollowing, kPassRow},
    {TraceCol::load_step,    "load_step",    CellKind::real,    Unit::none,   kPathFollowing, kIncrementRow},
    {TraceCol::arc_length,   "arc_length",   CellKind::real,    Unit::length, kPathFollowing, kIncrementRow},
    {TraceCol::passes,       "passes",       CellKind::integer, Unit::none,   kIterating,     kIncrementRow},
    {TraceCol::stiff_factor, "stiff_factor", CellKind::real,    Unit::none,   kPathFollowing, kIncrementRow},
    {TraceCol::neg_pivots,   "neg_pivots",   CellKind::integer, Unit::none,   kBaritr | kPathFollowing,
     kIncrementRow},
    // 1 when the negative pivots changed by more than one over the increment: a probable
    // bifurcation point passed (a limit point changes them by one).
    {TraceCol::bifurcation,  "bifurcation",  CellKind::integer, Unit::none,   kBartruss,      kIncrementRow},
    // An increment's state; in the end row, the run's exit code.
    {TraceCol::status,       "status",       CellKind::text,    Unit::none,   kIterating,
     kIncrementRow | kEndRow},
    {TraceCol::switched,     "switched",     CellKind::integer, Unit::none,   kPathFollowing, kIncrementRow},
    {TraceCol::sign,         "sign",         CellKind::integer, Unit::none,   kPathFollowing, kIncrementRow},
    {TraceCol::message,      "message",      CellKind::text,    Unit::none,   kAllPrograms,
     kStopRow | kEndRow},
}};
// clang-format on

constexpr const TraceColumn& column(TraceCol c) {
  return kTraceColumns[at(c)];
}

constexpr bool declared_in_order() {
  for (std::size_t k = 0; k < kTraceCols; ++k)
    if (at(kTraceColumns[k].col) != k) return false;
  return true;
}
static_assert(declared_in_order(), "kTraceColumns lists the columns in the order of TraceCol");

// Whether the rows of `layout` (kBarPrograms, or kBartruss) have the column.
constexpr bool in_layout(const TraceColumn& c, std::uint8_t layout) {
  return (c.programs & layout) != 0;
}

// The bar programs' header row, names joined by commas and ended by a line end.
namespace detail {
constexpr std::size_t header_size() {
  std::size_t n = 0;
  for (const TraceColumn& c : kTraceColumns)
    if (in_layout(c, kBarPrograms)) n += c.name.size() + 1;
  return n;
}
constexpr std::array<char, header_size()> header_text() {
  std::array<char, header_size()> h{};
  std::size_t n = 0;
  for (const TraceColumn& c : kTraceColumns) {
    if (!in_layout(c, kBarPrograms)) continue;
    for (char ch : c.name) h[n++] = ch;
    h[n++] = ',';
  }
  h[n - 1] = '\n';
  return h;
}
inline constexpr std::array<char, header_size()> kHeaderText = header_text();
}  // namespace detail

inline constexpr std::string_view kTraceHeader(detail::kHeaderText.data(),
                                               detail::kHeaderText.size());

// The number of cells from column `from` up to and including `to` in the rows of `layout`,
// where the monitors' group is `monitors` cells wide.
constexpr int cells_between(TraceCol from, TraceCol to, std::uint8_t layout = kBarPrograms,
                            int monitors = 0) {
  int n = 0;
  for (std::size_t k = at(from); k <= at(to); ++k) {
    const TraceColumn& c = kTraceColumns[k];
    if (in_layout(c, layout)) n += c.col == TraceCol::monitors ? monitors : 1;
  }
  return n;
}

}  // namespace nlbar
