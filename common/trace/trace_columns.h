// The columns of the run trace, declared once: each column's name, the kind of its cells, its
// unit, the programs whose pass and increment rows have it, and the row kinds that have it.
// The trace writer's header and cell layout, the Python tables, barpath's trace reader and the
// README's column table are all made from or checked against this one table.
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
enum ProgramBit : std::uint8_t { kBarinc = 1, kBarnew = 2, kBaritr = 4, kBararc = 8 };
inline constexpr std::uint8_t kAllPrograms = kBarinc | kBarnew | kBaritr | kBararc;
// The programs that iterate: their passes, convergence factors and reactions.
inline constexpr std::uint8_t kIterating = kBarnew | kBaritr | kBararc;
// Pass rows are the iterating programs'; every program has increment rows. A column's
// programs have it in those of its row kinds that they write.
inline constexpr std::uint8_t kPassRowPrograms = kIterating;
inline constexpr std::array<std::string_view, 4> kTraceProgramNames = {"barinc", "barnew", "baritr",
                                                                       "bararc"};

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
    {TraceCol::inc,          "inc",          CellKind::integer, Unit::none,   kAllPrograms, kRun},
    {TraceCol::pass,         "pass",         CellKind::integer, Unit::none,   kIterating,   kPassRow},
    {TraceCol::conv_factor,  "conv_factor",  CellKind::real,    Unit::none,   kIterating,   kRun},
    {TraceCol::oob_norm,     "oob_norm",     CellKind::real,    Unit::force,  kIterating,   kPassRow},
    {TraceCol::ref_norm,     "ref_norm",     CellKind::real,    Unit::force,  kIterating,   kPassRow},
    {TraceCol::load_factor,  "load_factor",  CellKind::real,    Unit::none,   kAllPrograms, kRun},
    {TraceCol::dt1,          "dt1",          CellKind::real,    Unit::length, kAllPrograms, kRun},
    {TraceCol::dt2,          "dt2",          CellKind::real,    Unit::length, kAllPrograms, kRun},
    {TraceCol::dt3,          "dt3",          CellKind::real,    Unit::length, kAllPrograms, kRun},
    {TraceCol::dt4,          "dt4",          CellKind::real,    Unit::length, kAllPrograms, kRun},
    {TraceCol::dt5,          "dt5",          CellKind::real,    Unit::length, kAllPrograms, kRun},
    {TraceCol::reac1,        "reac1",        CellKind::real,    Unit::force,  kIterating,   kIncrementRow},
    {TraceCol::reac2,        "reac2",        CellKind::real,    Unit::force,  kIterating,   kIncrementRow},
    {TraceCol::reac3,        "reac3",        CellKind::real,    Unit::force,  kIterating,   kIncrementRow},
    {TraceCol::reac4,        "reac4",        CellKind::real,    Unit::force,  kIterating,   kIncrementRow},
    {TraceCol::reac5,        "reac5",        CellKind::real,    Unit::force,  kIterating,   kIncrementRow},
    {TraceCol::axial_force,  "axial_force",  CellKind::real,    Unit::force,  kAllPrograms, kRun},
    {TraceCol::ls_trials,    "ls_trials",    CellKind::integer, Unit::none,   kBararc,      kPassRow},
    {TraceCol::ls_step,      "ls_step",      CellKind::real,    Unit::none,   kBararc,      kPassRow},
    {TraceCol::ls_ratios,    "ls_ratios",    CellKind::reals,   Unit::none,   kBararc,      kPassRow},
    {TraceCol::acc_a,        "acc_a",        CellKind::real,    Unit::none,   kBararc,      kPassRow},
    {TraceCol::acc_b,        "acc_b",        CellKind::real,    Unit::none,   kBararc,      kPassRow},
    {TraceCol::arc_root,     "arc_root",     CellKind::real,    Unit::none,   kBararc,      kPassRow},
    {TraceCol::load_step,    "load_step",    CellKind::real,    Unit::none,   kBararc,      kIncrementRow},
    {TraceCol::arc_length,   "arc_length",   CellKind::real,    Unit::length, kBararc,      kIncrementRow},
    {TraceCol::passes,       "passes",       CellKind::integer, Unit::none,   kIterating,   kIncrementRow},
    {TraceCol::stiff_factor, "stiff_factor", CellKind::real,    Unit::none,   kBararc,      kIncrementRow},
    {TraceCol::neg_pivots,   "neg_pivots",   CellKind::integer, Unit::none,   kBaritr | kBararc,
     kIncrementRow},
    // An increment's state; in the end row, the run's exit code.
    {TraceCol::status,       "status",       CellKind::text,    Unit::none,   kIterating,
     kIncrementRow | kEndRow},
    {TraceCol::switched,     "switched",     CellKind::integer, Unit::none,   kBararc,      kIncrementRow},
    {TraceCol::sign,         "sign",         CellKind::integer, Unit::none,   kBararc,      kIncrementRow},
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

// The header row, names joined by commas and ended by a line end.
namespace detail {
constexpr std::size_t header_size() {
  std::size_t n = 0;
  for (const TraceColumn& c : kTraceColumns) n += c.name.size() + 1;
  return n;
}
constexpr std::array<char, header_size()> header_text() {
  std::array<char, header_size()> h{};
  std::size_t n = 0;
  for (const TraceColumn& c : kTraceColumns) {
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

// The number of cells from column `from` up to and including `to`.
constexpr int cells_between(TraceCol from, TraceCol to) {
  return static_cast<int>(at(to) - at(from)) + 1;
}

}  // namespace nlbar
