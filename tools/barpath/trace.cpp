// Reading a run trace (trace.h).
//
// The columns are found by their names in the header row, so a reader of this version keeps
// working when a later writer adds columns. Pass rows are held until the increment row that
// follows them; a trace that ends without that row (a run stopped in the middle of an
// increment) keeps the complete increments only, and the passes of the last one for the
// convergence plot. Every run that ends writes an "end" row last: a trace without it was cut
// short (a last line cut in the middle is never read, see LineReader).
#include "tools/barpath/trace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string_view>

#include "common/trace/trace_columns.h"
#include "tools/barpath/fields.h"

namespace barpath {

namespace {

// The trace's columns (common/trace/trace_columns.h), found by name in the header row.
using nlbar::TraceCol;
constexpr std::size_t kCols = nlbar::kTraceCols;

std::string col_name(TraceCol c) {
  return std::string(nlbar::column(c).name);
}

// The cells of one CSV row as views of the line; a quoted cell may hold commas and doubled
// quotes, and its text goes to `unquoted`, which has room for a whole line so that no view
// into it moves.
// Only the first `most` cells are split off.
void cells(std::string_view l, std::vector<std::string_view>& out, std::string& unquoted,
           size_t most = SIZE_MAX) {
  out.clear();
  unquoted.clear();
  size_t i = 0;
  while (out.size() < most) {
    if (i < l.size() && l[i] == '"') {
      const size_t from = unquoted.size();
      for (++i; i < l.size(); ++i) {
        if (l[i] == '"' && i + 1 < l.size() && l[i + 1] == '"') {
          unquoted += '"';
          ++i;
        } else if (l[i] == '"') {
          ++i;
          break;
        } else {
          unquoted += l[i];
        }
      }
      // Text after the closing quote belongs to the cell too.
      const size_t comma = std::min(l.find(',', i), l.size());
      unquoted.append(l.substr(i, comma - i));
      out.push_back(std::string_view(unquoted).substr(from));
      i = comma;
    } else {
      size_t comma = i;
      while (comma < l.size() && l[comma] != ',') ++comma;  // cells are short: no call a cell
      out.push_back(l.substr(i, comma - i));
      i = comma;
    }
    if (i >= l.size()) return;
    ++i;  // past the comma
  }
}

constexpr std::string_view kPassRow = "pass,";

class TraceReader {
 public:
  TraceReader(LineReader& in, RowSink* rows) : in_(in), feed_(p_, rows) {
    at_.fill(-1);
    unquoted_.reserve(kMaxLine + 1);
  }
  Path run();

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw ReportError(in_.name() + ", line " + std::to_string(in_.number()) + ": " + what);
  }
  void constant(std::string_view name, std::string_view value);
  // A constant of one value, and one of a list of them: false when `name` is none of its kind.
  bool single_constant(std::string_view name, std::string_view value);
  void list_constant(std::string_view name, std::string_view value);
  [[noreturn]] void bad_constant(std::string_view name, std::string_view value) const {
    fail("cannot read \"" + std::string(value) + "\" as " + std::string(name));
  }
  using Cells = std::vector<std::string_view>;
  const std::string_view* cell(const Cells& row, TraceCol col) const;
  std::optional<double> real(const Cells& row, TraceCol col) const;
  std::optional<int> integer(const Cells& row, TraceCol col) const;
  void row(const Cells& r);
  // How far the path of a run that ended early goes (increment 0 is none the run made).
  std::string path_extent() const {
    return !feed_.any() ? ": no increment is complete"
                        : ": the path goes up to increment " + std::to_string(feed_.last_inc());
  }
  static std::string quoted(const std::string_view* m) {
    return m ? " (\"" + std::string(*m) + "\")" : std::string();
  }

  LineReader& in_;
  Path p_;
  RowFeed feed_;
  std::array<int, kCols> at_;  // the index of each column, -1 when the trace has none
  std::string unquoted_;
  size_t pass_cells_ = SIZE_MAX;  // the cells a pass row needs
  std::vector<Pass> passes_;      // of the increment being read
  int passes_inc_ = 0;
  bool ended_ = false;                    // the end row was read
  std::map<std::string, bool> switches_;  // IAUTO, IARC, ISWCH: which are 1
  std::vector<int> monitor_at_;           // a truss's monitor columns, in the header's order
};

// Whether a header cell names a monitored displacement: u, the node, the direction.
bool is_monitor_name(std::string_view n) {
  if (n.size() < 3 || n[0] != 'u' || n[1] < '1' || n[1] > '9') return false;
  for (size_t k = 2; k + 1 < n.size(); ++k)
    if (n[k] < '0' || n[k] > '9') return false;
  return n.back() == 'x' || n.back() == 'y' || n.back() == 'z';
}

// A real as the trace writes it; from_chars takes "nan", "inf" and "-inf" too.
std::optional<double> parse_real(std::string_view t) {
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

// One "# name = value" line of the trace's head; a name neither kind knows is passed over.
void TraceReader::constant(std::string_view name, std::string_view value) {
  if (!single_constant(name, value)) list_constant(name, value);
}

bool TraceReader::single_constant(std::string_view name, std::string_view value) {
  if (name == "program") {
    const std::optional<Program> program = program_named(value);
    if (!program) bad_constant(name, value);
    p_.program = *program;
    if (is_truss(p_)) p_.nv = 0;  // its displacements are the monitored ones
  } else if (name == "NV") {
    if (value != "4" && value != "5") bad_constant(name, value);
    p_.nv = value == "4" ? 4 : 5;
  } else if (name == "BETOK") {
    p_.betok = parse_real(value);
    if (!p_.betok) bad_constant(name, value);
  } else if (name == "input") {
    p_.input = std::string(value);
  } else if (name == "ANIT") {
    p_.anit = parse_real(value);
    if (!p_.anit) bad_constant(name, value);
  } else if (name == "IAUTO" || name == "IARC" || name == "ISWCH") {
    switches_[std::string(name)] = value == "1";
  } else if (name == "IRES") {
    p_.restart = value == "1";
  } else if (name == "K15") {
    p_.k15 = parse_real(value);
    if (!p_.k15) bad_constant(name, value);
  } else {
    return false;
  }
  return true;
}

// The lists, their values separated by blanks: the load and restraint vectors, the nodes'
// co-ordinates (AL: the bar's length, node 1 at x = 0), the springs and the RESIN record.
void TraceReader::list_constant(std::string_view name, std::string_view value) {
  std::vector<std::string_view> items;
  for (size_t start = 0; start <= value.size();) {
    size_t sp = value.find(' ', start);
    if (sp == std::string_view::npos) sp = value.size();
    if (sp > start) items.push_back(value.substr(start, sp - start));
    start = sp + 1;
  }
  auto real = [&](size_t k) {
    std::optional<double> v = parse_real(items[k]);
    if (!v) bad_constant(name, value);
    return *v;
  };
  if (name == "QFI") {
    for (size_t k = 0; k < items.size() && k < 5; ++k) p_.qfi[k] = real(k);
  } else if (name == "IBC") {
    for (size_t k = 0; k < items.size() && k < 5; ++k) p_.ibc[k] = static_cast<int>(real(k));
  } else if (name == "X" || name == "Z" || name == "AL") {
    std::array<double, 2>& to = name == "Z" ? p_.z : p_.x;
    const size_t want = name == "AL" ? 1 : 2;
    if (items.size() != want) bad_constant(name, value);
    for (size_t k = 0; k < want; ++k) to[k + 2 - want] = real(k);
  } else if (name == "IVSPR" || name == "SPRK") {
    if (items.size() > 4) bad_constant(name, value);
    if (p_.springs.size() < items.size()) p_.springs.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      const double v = real(k);
      if (name == "IVSPR" && (v < 1 || v > 4 || v != std::floor(v))) bad_constant(name, value);
      if (name == "IVSPR")
        p_.springs[k].first = static_cast<int>(v);
      else
        p_.springs[k].second = v;
    }
  } else if (name == "RESIN") {
    std::array<double, 10> rec{};
    if (items.size() != rec.size()) bad_constant(name, value);
    for (size_t k = 0; k < rec.size(); ++k) rec[k] = real(k);
    p_.resin = rec;
  }
}

const std::string_view* TraceReader::cell(const Cells& row, TraceCol col) const {
  const int at = at_[nlbar::at(col)];
  if (at < 0 || static_cast<size_t>(at) >= row.size() || row[at].empty()) return nullptr;
  return &row[at];
}

std::optional<double> TraceReader::real(const Cells& row, TraceCol col) const {
  const std::string_view* c = cell(row, col);
  if (!c) return std::nullopt;
  std::optional<double> v = parse_real(*c);
  if (!v)
    fail("cannot read \"" + std::string(*c) + "\" in column " + col_name(col) + " as a number");
  return v;
}

std::optional<int> TraceReader::integer(const Cells& row, TraceCol col) const {
  std::optional<double> v = real(row, col);
  if (!v) return std::nullopt;
  if (!(std::fabs(*v) < 2147483647.0) || *v != std::floor(*v)) {
    fail("cannot read \"" + std::string(*cell(row, col)) + "\" in column " + col_name(col) +
         " as a whole number");
  }
  return static_cast<int>(*v);
}

void TraceReader::row(const Cells& r) {
  const std::string_view kind = r[0];
  if (kind == "pass") {
    std::optional<int> inc = integer(r, TraceCol::inc), pass = integer(r, TraceCol::pass);
    std::optional<double> conv = real(r, TraceCol::conv_factor);
    if (!inc || !pass || !conv) fail("a pass row needs inc, pass and conv_factor");
    if (*inc != passes_inc_) passes_.clear(), passes_inc_ = *inc;
    passes_.push_back({*pass, *conv});
  } else if (kind == "increment") {
    Row row;
    std::optional<int> inc = integer(r, TraceCol::inc);
    std::optional<double> lf = real(r, TraceCol::load_factor);
    if (!inc || !lf) fail("an increment row needs inc and load_factor");
    row.inc = *inc;
    row.load_factor = *lf;
    for (int k = 0; k < p_.nv; ++k) {
      row.dt[k] = real(r, nlbar::nth(TraceCol::dt1, static_cast<std::size_t>(k)));
      row.reac[k] = real(r, nlbar::nth(TraceCol::reac1, static_cast<std::size_t>(k)));
    }
    row.axial_force = real(r, TraceCol::axial_force);
    std::optional<int> used = integer(r, TraceCol::passes);
    if (used) row.corrections = *used;  // the number of the last pass, as the report counts
    row.conv_factor = real(r, TraceCol::conv_factor);
    row.stiff_factor = real(r, TraceCol::stiff_factor);
    row.neg_pivots = integer(r, TraceCol::neg_pivots);
    row.load_step = real(r, TraceCol::load_step);
    row.arc_length = real(r, TraceCol::arc_length);
    const std::string_view* status = cell(r, TraceCol::status);
    row.failed = status && *status != "converged";
    row.last_pass = status && *status == "last_pass";
    row.switched = integer(r, TraceCol::switched).value_or(0) == 1;
    row.bifurcation = integer(r, TraceCol::bifurcation).value_or(0) == 1;
    for (size_t k = 0; k < monitor_at_.size(); ++k) {
      const size_t at = static_cast<size_t>(monitor_at_[k]);
      if (at >= r.size() || r[at].empty()) {
        row.mon.push_back(std::nullopt);
        continue;
      }
      const std::optional<double> v = parse_real(r[at]);
      if (!v)
        fail("cannot read \"" + std::string(r[at]) + "\" in column " + p_.monitors[k] +
             " as a number");
      row.mon.push_back(v);
    }
    row.sign_reversed = integer(r, TraceCol::sign).value_or(1) == -1;
    if (passes_inc_ == row.inc) row.passes = std::move(passes_);
    if (!row.passes.empty()) row.corrections = row.passes.back().pass;
    passes_.clear();
    passes_inc_ = 0;
    feed_.add(std::move(row));
  } else if (kind == "stop") {
    const std::string_view* m = cell(r, TraceCol::message);
    if (m) p_.stop = std::string(*m);
    p_.early = "the run stopped" + quoted(m) + path_extent();
  } else if (kind == "end") {
    ended_ = true;
    // An interrupted run (exit code 128 + signal) has no stop row.
    const std::optional<int> code = integer(r, TraceCol::status);
    if (code && *code > 128 && p_.early.empty())
      p_.early = "the run was interrupted" + quoted(cell(r, TraceCol::message)) + path_extent();
  } else {
    fail("unknown row kind \"" + std::string(kind) + "\"");
  }
}

Path TraceReader::run() {
  p_.name = in_.name();
  p_.from_trace = true;
  std::string_view l;
  Cells r;
  bool header = false;
  while (in_.next(l)) {
    if (!header && l.rfind("# ", 0) == 0) {
      size_t eq = l.find(" = ");
      if (eq == std::string_view::npos) fail("a constant line without \" = \"");
      constant(l.substr(2, eq - 2), l.substr(eq + 3));
      continue;
    }
    // A pass row, half of a long trace, needs its first few cells only.
    cells(l, r, unquoted_,
          header && l.substr(0, kPassRow.size()) == kPassRow ? pass_cells_ : SIZE_MAX);
    if (!header) {
      // Of a name that a header holds twice, the last one counts.
      for (size_t k = 0; k < r.size(); ++k) {
        for (const nlbar::TraceColumn& c : nlbar::kTraceColumns)
          if (r[k] == c.name) at_[nlbar::at(c.col)] = static_cast<int>(k);
        if (is_truss(p_) && is_monitor_name(r[k])) {
          p_.monitors.emplace_back(r[k]);
          monitor_at_.push_back(static_cast<int>(k));
        }
      }
      const auto col = [&](TraceCol c) { return at_[nlbar::at(c)]; };
      if (col(TraceCol::kind) < 0 || col(TraceCol::inc) < 0) fail("not the header row of a trace");
      pass_cells_ =
          static_cast<size_t>(std::max({col(TraceCol::kind), col(TraceCol::inc),
                                        col(TraceCol::pass), col(TraceCol::conv_factor)})) +
          1;
      header = true;
      continue;
    }
    row(r);
  }
  if (!header) throw ReportError(in_.name() + ": the trace ends before its header row");
  feed_.finish();
  if (!passes_.empty()) {
    Row r;
    r.inc = passes_inc_;
    r.passes = std::move(passes_);
    r.failed = true;
    p_.stopped = std::move(r);
  }
  if (!ended_) p_.early = "the trace ends early (the run was interrupted?)" + path_extent();
  p_.can_switch = switches_["IAUTO"] && !switches_["IARC"] && switches_["ISWCH"];
  p_.arc_control = switches_["IARC"];
  return std::move(p_);
}

}  // namespace

Path read_trace(LineReader& in, RowSink* rows) {
  return TraceReader(in, rows).run();
}

}  // namespace barpath
