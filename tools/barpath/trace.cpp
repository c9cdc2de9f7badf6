// Reading a run trace (trace.h).
//
// The columns are found by their names in the header row, so a reader of this version keeps
// working when a later writer adds columns. Pass rows are held until the increment row that
// follows them; a trace that ends without that row (a run stopped in the middle of an
// increment) keeps the complete increments only, and the passes of the last one for the
// convergence plot. Every run that ends writes an "end" row last: a trace without it was cut
// short (a last line cut in the middle is never read, see LineReader).
#include "tools/barpath/trace.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "tools/barpath/fields.h"

namespace barpath {

namespace {

// The cells of one CSV row; a quoted cell may hold commas and doubled quotes.
std::vector<std::string> cells(std::string_view l) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < l.size(); ++i) {
    char c = l[i];
    if (quoted) {
      if (c == '"' && i + 1 < l.size() && l[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

class TraceReader {
 public:
  explicit TraceReader(LineReader& in) : in_(in) {}
  Path run();

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw ReportError(in_.name() + ", line " + std::to_string(in_.number()) + ": " + what);
  }
  void constant(std::string_view name, std::string_view value);
  const std::string* cell(const std::vector<std::string>& row, const char* col) const;
  std::optional<double> real(const std::vector<std::string>& row, const char* col) const;
  std::optional<int> integer(const std::vector<std::string>& row, const char* col) const;
  void row(const std::vector<std::string>& r);

  LineReader& in_;
  Path p_;
  std::map<std::string, size_t> cols_;
  std::vector<Pass> passes_;  // of the increment being read
  int passes_inc_ = 0;
  bool ended_ = false;                    // the end row was read
  std::map<std::string, bool> switches_;  // IAUTO, IARC, ISWCH: which are 1
};

// How far the path of a run that ended early goes.
std::string path_extent(const Path& p) {
  return p.rows.empty() ? ": no increment is complete"
                        : ": the path goes up to increment " + std::to_string(p.rows.back().inc);
}

std::optional<double> parse_real(std::string_view t) {
  if (t == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (t == "inf") return std::numeric_limits<double>::infinity();
  if (t == "-inf") return -std::numeric_limits<double>::infinity();
  double v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

void TraceReader::constant(std::string_view name, std::string_view value) {
  std::vector<std::string_view> items;
  for (size_t start = 0; start <= value.size();) {
    size_t sp = value.find(' ', start);
    if (sp == std::string_view::npos) sp = value.size();
    if (sp > start) items.push_back(value.substr(start, sp - start));
    start = sp + 1;
  }
  auto bad = [&] { fail("cannot read \"" + std::string(value) + "\" as " + std::string(name)); };
  if (name == "program") {
    if (value == "barinc")
      p_.program = Program::barinc;
    else if (value == "barnew")
      p_.program = Program::barnew;
    else if (value == "baritr")
      p_.program = Program::baritr;
    else if (value == "bararc")
      p_.program = Program::bararc;
    else
      bad();
  } else if (name == "NV") {
    if (value != "4" && value != "5") bad();
    p_.nv = value == "4" ? 4 : 5;
  } else if (name == "QFI") {
    for (size_t k = 0; k < items.size() && k < 5; ++k) {
      std::optional<double> v = parse_real(items[k]);
      if (!v) bad();
      p_.qfi[k] = v;
    }
  } else if (name == "IBC") {
    for (size_t k = 0; k < items.size() && k < 5; ++k) {
      std::optional<double> v = parse_real(items[k]);
      if (!v) bad();
      p_.ibc[k] = static_cast<int>(*v);
    }
  } else if (name == "BETOK") {
    p_.betok = parse_real(value);
    if (!p_.betok) bad();
  } else if (name == "input") {
    p_.input = std::string(value);
  } else if (name == "X" || name == "Z" || name == "AL") {
    std::array<double, 2>& to = name == "Z" ? p_.z : p_.x;
    const size_t want = name == "AL" ? 1 : 2;
    if (items.size() != want) bad();
    for (size_t k = 0; k < want; ++k) {
      std::optional<double> v = parse_real(items[k]);
      if (!v) bad();
      to[k + 2 - want] = *v;  // AL: node 1 at x = 0, node 2 at x = AL
    }
  } else if (name == "IVSPR" || name == "SPRK") {
    if (items.size() > 4) bad();
    if (p_.springs.size() < items.size()) p_.springs.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      std::optional<double> v = parse_real(items[k]);
      if (!v || (name == "IVSPR" && (*v < 1 || *v > 4 || *v != std::floor(*v)))) bad();
      if (name == "IVSPR")
        p_.springs[k].first = static_cast<int>(*v);
      else
        p_.springs[k].second = *v;
    }
  } else if (name == "ANIT") {
    p_.anit = parse_real(value);
    if (!p_.anit) bad();
  } else if (name == "IAUTO" || name == "IARC" || name == "ISWCH") {
    switches_[std::string(name)] = value == "1";
  } else if (name == "IRES") {
    p_.restart = value == "1";
  } else if (name == "RESIN") {
    std::array<double, 10> rec{};
    if (items.size() != rec.size()) bad();
    for (size_t k = 0; k < rec.size(); ++k) {
      std::optional<double> v = parse_real(items[k]);
      if (!v) bad();
      rec[k] = *v;
    }
    p_.resin = rec;
  } else if (name == "K15") {
    p_.k15 = parse_real(value);
    if (!p_.k15) bad();
  }
}

const std::string* TraceReader::cell(const std::vector<std::string>& row, const char* col) const {
  auto it = cols_.find(col);
  if (it == cols_.end() || it->second >= row.size() || row[it->second].empty()) return nullptr;
  return &row[it->second];
}

std::optional<double> TraceReader::real(const std::vector<std::string>& row,
                                        const char* col) const {
  const std::string* c = cell(row, col);
  if (!c) return std::nullopt;
  std::optional<double> v = parse_real(*c);
  if (!v) fail("cannot read \"" + *c + "\" in column " + col + " as a number");
  return v;
}

std::optional<int> TraceReader::integer(const std::vector<std::string>& row,
                                        const char* col) const {
  std::optional<double> v = real(row, col);
  if (!v) return std::nullopt;
  if (!(std::fabs(*v) < 2147483647.0) || *v != std::floor(*v)) {
    fail("cannot read \"" + *cell(row, col) + "\" in column " + col + " as a whole number");
  }
  return static_cast<int>(*v);
}

void TraceReader::row(const std::vector<std::string>& r) {
  const std::string kind = r[0];
  if (kind == "pass") {
    std::optional<int> inc = integer(r, "inc"), pass = integer(r, "pass");
    std::optional<double> conv = real(r, "conv_factor");
    if (!inc || !pass || !conv) fail("a pass row needs inc, pass and conv_factor");
    if (*inc != passes_inc_) passes_.clear(), passes_inc_ = *inc;
    passes_.push_back({*pass, *conv});
  } else if (kind == "increment") {
    Row row;
    std::optional<int> inc = integer(r, "inc");
    std::optional<double> lf = real(r, "load_factor");
    if (!inc || !lf) fail("an increment row needs inc and load_factor");
    row.inc = *inc;
    row.load_factor = *lf;
    static const char* dt[] = {"dt1", "dt2", "dt3", "dt4", "dt5"};
    static const char* reac[] = {"reac1", "reac2", "reac3", "reac4", "reac5"};
    for (int k = 0; k < p_.nv; ++k) row.dt[k] = real(r, dt[k]), row.reac[k] = real(r, reac[k]);
    row.axial_force = real(r, "axial_force");
    std::optional<int> used = integer(r, "passes");
    if (used) row.corrections = *used;  // the number of the last pass, as the report counts
    row.conv_factor = real(r, "conv_factor");
    row.stiff_factor = real(r, "stiff_factor");
    row.neg_pivots = integer(r, "neg_pivots");
    row.load_step = real(r, "load_step");
    row.arc_length = real(r, "arc_length");
    const std::string* status = cell(r, "status");
    row.failed = status && *status != "converged";
    row.last_pass = status && *status == "last_pass";
    row.switched = integer(r, "switched").value_or(0) == 1;
    row.sign_reversed = integer(r, "sign").value_or(1) == -1;
    if (passes_inc_ == row.inc) row.passes = std::move(passes_);
    if (!row.passes.empty()) row.corrections = row.passes.back().pass;
    passes_.clear();
    passes_inc_ = 0;
    p_.rows.push_back(std::move(row));
  } else if (kind == "stop") {
    const std::string* m = cell(r, "message");
    if (m) p_.stop = *m;
    p_.early = "the run stopped" + (m ? " (\"" + *m + "\")" : std::string()) + path_extent(p_);
  } else if (kind == "end") {
    ended_ = true;
    // An interrupted run (exit code 128 + signal) has no stop row.
    const std::optional<int> code = integer(r, "status");
    const std::string* m = cell(r, "message");
    if (code && *code > 128 && p_.early.empty())
      p_.early =
          "the run was interrupted" + (m ? " (\"" + *m + "\")" : std::string()) + path_extent(p_);
  } else {
    fail("unknown row kind \"" + kind + "\"");
  }
}

Path TraceReader::run() {
  p_.name = in_.name();
  p_.from_trace = true;
  std::string l;
  bool header = false;
  while (in_.next(l)) {
    if (!header && l.rfind("# ", 0) == 0) {
      size_t eq = l.find(" = ");
      if (eq == std::string::npos) fail("a constant line without \" = \"");
      constant(std::string_view(l).substr(2, eq - 2), std::string_view(l).substr(eq + 3));
      continue;
    }
    std::vector<std::string> r = cells(l);
    if (!header) {
      for (size_t k = 0; k < r.size(); ++k) cols_[r[k]] = k;
      if (!cols_.count("kind") || !cols_.count("inc")) fail("not the header row of a trace");
      header = true;
      continue;
    }
    row(r);
  }
  if (!header) throw ReportError(in_.name() + ": the trace ends before its header row");
  if (!passes_.empty()) {
    Row r;
    r.inc = passes_inc_;
    r.passes = std::move(passes_);
    r.failed = true;
    p_.stopped = std::move(r);
  }
  if (!ended_) p_.early = "the trace ends early (the run was interrupted?)" + path_extent(p_);
  p_.can_switch = switches_["IAUTO"] && !switches_["IARC"] && switches_["ISWCH"];
  p_.arc_control = switches_["IARC"];
  return std::move(p_);
}

}  // namespace

Path read_trace(LineReader& in) {
  return TraceReader(in).run();
}

}  // namespace barpath
