// Reading a report back into increments (extract.h).
//
// Every report opens with the echo of the structure data, whose first line gives NV; the bar
// model shows in the echo (the shallow bar echoes "EA = ", the large-strain bar "E = " and its
// element type; a truss's echo opens with its sizes, "NN = "), and each program's control block
// has a line no other program writes. The
// echo lines are held until that line tells the program; then the scan follows the progress
// lines of the increments, one line at a time: they are written whatever the write control
// is, so the diagnostic blocks in between never need to be understood.
#include "tools/barpath/extract.h"

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

#include "common/trace/trace_layout.h"
#include "tools/barpath/fields.h"
#include "tools/barpath/kinds.h"
#include "tools/barpath/report_labels.h"
#include "tools/barpath/trace.h"

namespace barpath {

namespace {

// Echo lines held at most before the program is known: every echo is far shorter.
constexpr size_t kMaxEcho = 400;

using namespace labels;

// Where `label` stands in `line` (npos when nowhere). Labels open with a blank, of which a
// line has many: the search is for the rest, which is rare, and then checks the blank.
size_t find_label(std::string_view line, std::string_view label) {
  const std::string_view rest = label.substr(1);
  for (size_t at = line.find(rest, 1); at != std::string_view::npos; at = line.find(rest, at + 1))
    if (line[at - 1] == label[0]) return at - 1;
  return std::string_view::npos;
}

// Every label is two characters long at least; most lines differ from a label in its second.
bool starts(std::string_view line, std::string_view label) {
  return line.size() >= label.size() && line[1] == label[1] &&
         line.compare(0, label.size(), label) == 0;
}

// The value line that follows a heading line.
enum class Pending {
  none,
  qfi,
  ibc,
  spring_var,
  inc_disps,
  final_disps,
  final_reacs,
  monitor_heading,  // a truss's list of monitored directions
  monitor_echo,
  monitor_values,  // a truss's monitored displacements after an increment
};

class Scanner {
 public:
  Scanner(LineReader& in, Path& p, RowSink* rows) : in_(in), p_(p), feed_(p, rows) {}
  void run(const std::string& first);

 private:
  [[noreturn]] void fail(long long line, const std::string& what) const {
    throw ReportError(in_.name() + ", line " + std::to_string(line) + ": " + what);
  }
  // The text of the line after `label`, up to `next` (to the end when `next` is empty).
  std::string_view after(std::string_view l, std::string_view label,
                         std::string_view next = {}) const;
  double real(std::string_view l, std::string_view label, std::string_view next = {}) const;
  // Empty for a field that overflowed its width (asterisks).
  std::optional<int> integer(std::string_view l, std::string_view label,
                             std::string_view next = {}) const;
  void values(std::string_view l, int w, std::array<std::optional<double>, 5>& v) const;
  bool identify(std::string_view l);
  void line(std::string_view l);
  void begin(std::optional<int> inc, double lf);
  void finish();
  void note_early();
  void monitor_line(std::string_view l, Pending pending);

  LineReader& in_;
  Path& p_;
  RowFeed feed_;
  long long at_ = 0;  // number of the line being read
  bool shallow_ = false, large_ = false, truss_ = false, known_ = false;
  size_t monitor_lines_ = 0;  // of the monitors' list or values being read
  // The lines of the programs detected by a line seen so far (Signature::When::so_far).
  std::array<bool, kKindCount> seen_{};  // by Program
  std::optional<int> ninc_;              // increments the run was asked for, when the echo says
  bool ninc_line_ = false;  // the echo's NINC line has been read (NINC may have overflowed)
  int iauto_ = 0, itemx_ = 0, iarc_ = 0, iswch_ = 0;
  Pending pending_ = Pending::none;
  std::optional<Row> cur_;                     // the increment being read
  int last_inc_ = 0;                           // number of the last increment begun
  bool ended_ = false;                         // bararc's end-of-run block seen
  std::optional<std::string_view> last_stop_;  // the last line that is not blank, when a stop line
  void note_text(std::string_view l);
};

std::string_view Scanner::after(std::string_view l, std::string_view label,
                                std::string_view next) const {
  std::string_view rest = l.substr(label.size());
  if (!next.empty()) {
    size_t at = find_label(rest, next);
    if (at == std::string_view::npos) {
      fail(at_,
           "no \"" + std::string(trim(next)) + "\" after \"" + std::string(trim(label)) + "\"");
    }
    rest = rest.substr(0, at);
  }
  return trim(rest);
}

double Scanner::real(std::string_view l, std::string_view label, std::string_view next) const {
  std::string_view text = after(l, label, next);
  Field f = read_real(text);
  if (!f.ok) {
    fail(at_, "cannot read \"" + std::string(text) + "\" after \"" + std::string(trim(label)) +
                  "\" as a number");
  }
  return f.value.value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<int> Scanner::integer(std::string_view l, std::string_view label,
                                    std::string_view next) const {
  std::string_view text = after(l, label, next);
  Field f = read_int(text);
  if (!f.ok) {
    fail(at_, "cannot read \"" + std::string(text) + "\" after \"" + std::string(trim(label)) +
                  "\" as a whole number");
  }
  if (!f.value) return std::nullopt;
  return static_cast<int>(*f.value);
}

void Scanner::values(std::string_view l, int w, std::array<std::optional<double>, 5>& v) const {
  std::vector<std::string_view> f = fixed_fields(l, p_.nv, w);
  for (int k = 0; k < p_.nv; ++k) {
    Field r = read_real(f[k]);
    if (!r.ok) {
      fail(at_, "cannot read value " + std::to_string(k + 1) + " (\"" + std::string(f[k]) +
                    "\") as a number");
    }
    v[k] = r.value;
  }
}

// Notes the echo line and tells whether it names the program: a program of the bar model the
// echo shows whose line has come, one seen so far before one on this line, each in the
// registry's order.
bool Scanner::identify(std::string_view l) {
  using programs::Signature;
  shallow_ = shallow_ || starts(l, kShallowEA);
  large_ = large_ || ((starts(l, kLargeE) || starts(l, kElementType)) && !truss_);
  truss_ = truss_ || starts(l, kNN);
  std::array<bool, kKindCount> here{};
  for (std::size_t k = 0; k < kKindCount; ++k) {
    const Signature& sig = programs::kDetection[kEntry[k]].signature;
    here[k] = sig.match == Signature::Match::whole_line ? l == sig.text : starts(l, sig.text);
    if (sig.when == Signature::When::so_far) seen_[k] = seen_[k] || here[k];
  }
  if (shallow_ + large_ + truss_ != 1) return false;
  const auto model = shallow_ ? programs::Model::shallow
                     : large_ ? programs::Model::large
                              : programs::Model::truss;
  for (const Signature::When when : {Signature::When::so_far, Signature::When::this_line}) {
    for (std::size_t k = 0; k < kKindCount; ++k) {
      const programs::Detection& d = programs::kDetection[kEntry[k]];
      if (d.model != model || d.signature.when != when) continue;
      if (when == Signature::When::so_far ? seen_[k] : here[k]) {
        p_.program = static_cast<Program>(k);
        known_ = true;
        return true;
      }
    }
  }
  return false;
}

void Scanner::begin(std::optional<int> inc, double lf) {
  cur_ = Row{};
  // An increment number too wide for its field (from 100000 on) is counted instead.
  cur_->inc = inc ? *inc : last_inc_ + 1;
  cur_->load_factor = lf;
  if (p_.program == Program::baritr) cur_->neg_pivots = 0;  // the warning appears only when > 0
  last_inc_ = cur_->inc;
}

void Scanner::finish() {
  // With automatic increments a convergence found only in the last allowed pass counts as a
  // failure too: the increment sizing sets the state back just the same.
  if ((p_.program == Program::bararc || is_truss(p_)) && iauto_ == 1 &&
      (!cur_->corrections || *cur_->corrections >= itemx_ - 1)) {
    cur_->last_pass = !cur_->failed && cur_->corrections.has_value();
    cur_->failed = true;
  }
  feed_.add(std::move(*cur_));
  cur_.reset();
}

void Scanner::line(std::string_view l) {
  const Program prog = p_.program;
  const bool arc = prog == Program::bararc || prog == Program::bartruss;
  Pending pending = pending_;
  pending_ = Pending::none;
  switch (pending) {
    case Pending::qfi:
      return values(l, 13, p_.qfi);
    case Pending::ibc:
      for (std::vector<std::string_view> f = fixed_fields(l, p_.nv, 5); int k : {0, 1, 2, 3, 4}) {
        if (k >= p_.nv) break;
        Field v = read_int(f[k]);
        if (v.ok && v.value) p_.ibc[k] = static_cast<int>(*v.value);
      }
      return;
    case Pending::spring_var:
      if (starts(l, kSpringVar.substr(0, kSpringVar.size() - 1))) {
        std::optional<int> v = integer(l, kSpringVar.substr(0, kSpringVar.size() - 1));
        if (v) p_.springs.back().first = *v;
      }
      return;
    case Pending::inc_disps:
      values(l, 13, cur_->dt);
      return finish();
    case Pending::final_disps:
      return values(l, 12, cur_->dt);
    case Pending::final_reacs:
      return values(l, 12, cur_->reac);
    case Pending::monitor_heading:
    case Pending::monitor_echo:
    case Pending::monitor_values:
      return monitor_line(l, pending);
    case Pending::none:
      break;
  }
  // Every label opens with a blank and a capital, "=" or "*": value and blank lines, most of a
  // long report, need no label test.
  if (l.size() < 2 || l[0] != ' ' || !((l[1] >= 'A' && l[1] <= 'Z') || l[1] == '=' || l[1] == '*'))
    return;
  if (l == kQfi.substr(0, kQfi.size() - 1) || l == kQfi) {
    pending_ = Pending::qfi;
  } else if (l == kIbc) {
    pending_ = Pending::ibc;
  } else if (!cur_ && starts(l, kShallowAL)) {
    p_.x[1] = real(l, kShallowAL, kShallowAnit);
    p_.anit = real(l.substr(l.find(kShallowAnit)), kShallowAnit);
  } else if (!cur_ && starts(l, kShallowAnit)) {
    p_.anit = real(l, kShallowAnit);  // the large-strain bar's own line
  } else if (!cur_ && starts(l, kX1)) {
    p_.x[0] = real(l, kX1, kX2);
    p_.x[1] = real(l.substr(find_label(l, kX2)), kX2);
  } else if (!cur_ && starts(l, kZ1)) {
    p_.z[0] = real(l, kZ1, kZ2);
    p_.z[1] = real(l.substr(find_label(l, kZ2)), kZ2);
  } else if (!cur_ && starts(l, kSpring.substr(0, kSpring.size() - 1))) {
    p_.springs.push_back({0, real(l, kSpring.substr(0, kSpring.size() - 1))});
    pending_ = Pending::spring_var;
  } else if (!cur_ && starts(l, kK15.substr(0, kK15.size() - 1))) {
    p_.k15 = real(l, kK15.substr(0, kK15.size() - 1));
  } else if (starts(l, kNinc)) {
    ninc_ = integer(l, kNinc);
    ninc_line_ = true;
  } else if (starts(l, kBetok.substr(0, kBetok.size() - 1))) {
    p_.betok = real(l, kBetok.substr(0, kBetok.size() - 1));
  } else if (arc && starts(l, kIauto)) {
    iauto_ = integer(l, kIauto).value_or(0);
  } else if (arc && starts(l, kIarc)) {
    iarc_ = integer(l, kIarc).value_or(0);
  } else if (arc && starts(l, kIswch)) {
    iswch_ = integer(l, kIswch).value_or(0);
  } else if (arc && starts(l, kIres)) {
    p_.restart = integer(l, kIres).value_or(0) == 1;
  } else if (arc && starts(l, kItemx)) {
    // Beyond 99999 passes no increment is read as converged only in its last pass.
    itemx_ = integer(l, kItemx).value_or(std::numeric_limits<int>::max());
  } else if (prog == Program::barnew && l == kPredictor) {
    begin(1, 1.0);  // barnew solves the one load level of the load vector itself
  } else if ((prog == Program::barinc || prog == Program::baritr) && starts(l, kInc)) {
    std::optional<int> inc = integer(l, kInc, kLdFactor);
    begin(inc, real(l, l.substr(0, find_label(l, kLdFactor) + kLdFactor.size())));
  } else if (arc && starts(l, kIncrement)) {
    begin(integer(l, kIncrement), 0.0);
  } else if (is_truss(p_) && !cur_ && starts(l, kMonEcho)) {
    monitor_lines_ = static_cast<size_t>(std::max(0, integer(l, kMonEcho).value_or(0)));
    pending_ = Pending::monitor_heading;
  } else if (arc && starts(l, kEndOfRun)) {
    ended_ = true;
  } else if (prog == Program::barinc && starts(l, kAnUpdate)) {
    // With full output barinc writes the bar force after the displacements that end its
    // increment.
    if (Row* last = feed_.last(); !cur_ && last && last->inc == last_inc_) {
      last->axial_force = real(l, kAnUpdate);
    }
  } else if (!cur_) {
    return;
  } else if (arc && starts(l, kCstif)) {
    cur_->stiff_factor = real(l, kCstif, kNegPivs);
    cur_->neg_pivots = integer(l, l.substr(0, find_label(l, kNegPivs) + kNegPivs.size()));
  } else if (prog == Program::baritr && starts(l, kNegWarning)) {
    cur_->neg_pivots = integer(l, kNegWarning);
  } else if (is_truss(p_) && starts(l, kBifurcation)) {
    cur_->bifurcation = true;
  } else if (is_truss(p_) && l == kMonitored) {
    cur_->mon.clear();
    if (p_.monitors.empty()) return finish();
    pending_ = Pending::monitor_values;
  } else if (arc && starts(l, kSwitched)) {
    cur_->switched = true;
  } else if (arc && l == kSignSwitch) {
    cur_->sign_reversed = true;
  } else if (arc && starts(l, kTotalLd)) {
    cur_->load_factor = real(l, kTotalLd, kIncFactor);
    size_t f = find_label(l, kIncFactor), n = find_label(l, kIncLength);
    cur_->load_step = real(l.substr(f), kIncFactor, kIncLength);
    if (n != std::string_view::npos) cur_->arc_length = real(l.substr(n), kIncLength);
  } else if (arc && starts(l, kArcAdjust)) {
    cur_->load_factor = real(l, kArcAdjust);
  } else if (starts(l, kPass)) {
    std::optional<int> pass = integer(l, kPass, kConvFac);
    double conv = real(l, l.substr(0, find_label(l, kConvFac) + kConvFac.size()));
    int n = pass ? *pass : static_cast<int>(cur_->passes.size());
    cur_->corrections = n;
    cur_->conv_factor = conv;
    cur_->passes.push_back({n, conv});
  } else if (arc && l == kArcFailed) {
    cur_->failed = true;
  } else if (prog == Program::barinc && l == kIncDisps) {
    pending_ = Pending::inc_disps;
  } else if (l == kFinalDisps) {
    pending_ = Pending::final_disps;
  } else if (l == kFinalReacs) {
    pending_ = Pending::final_reacs;
  } else if (starts(l, kBarForce)) {
    cur_->axial_force = real(l, kBarForce);
    finish();
  }
}

// The echo's list of monitored directions (NODE, DIR, VAR. NO. in fields of 7, 7 and 10
// after the opening blank) and, after an increment, their values in that order, one line each
// ("NODE" I6 " Z-DISP. = " G13.5); the last value ends the increment.
void Scanner::monitor_line(std::string_view l, Pending pending) {
  if (pending == Pending::monitor_heading) {
    if (l != kMonHeading) fail(at_, "no \"" + std::string(trim(kMonHeading)) + "\" heading");
    if (monitor_lines_ > 0) pending_ = Pending::monitor_echo;
    return;
  }
  if (pending == Pending::monitor_echo) {
    std::vector<std::string_view> f = fixed_fields(l, 2, 7);
    const Field node = read_int(f[0]), dir = read_int(f[1]);
    if (!node.ok || !dir.ok || !node.value || !dir.value || *node.value < 1 || *dir.value < 1 ||
        *dir.value > 3 || *node.value > std::numeric_limits<int>::max())
      fail(at_, "cannot read \"" + std::string(trim(l)) + "\" as a monitored NODE and DIR");
    p_.monitors.push_back(
        nlbar::monitor_column(static_cast<int>(*node.value), static_cast<int>(*dir.value)));
    if (p_.monitors.size() < monitor_lines_) pending_ = Pending::monitor_echo;
    return;
  }
  const size_t at = l.find(kMonValue);
  if (!starts(l, kMonNode) || at == std::string_view::npos)
    fail(at_, "not the line of monitored displacement " + std::to_string(cur_->mon.size() + 1));
  cur_->mon.push_back(real(l.substr(at), kMonValue));
  if (cur_->mon.size() < p_.monitors.size())
    pending_ = Pending::monitor_values;
  else
    finish();
}

void Scanner::note_text(std::string_view l) {
  if (trim(l).empty()) return;
  last_stop_.reset();
  for (std::string_view stop : kStopLines)
    if (l == stop) last_stop_ = stop;
}

void Scanner::note_early() {
  std::string why;
  if (last_stop_) {
    why = " (after \"" + std::string(trim(*last_stop_)) + "\")";
    p_.stop = std::string(trim(*last_stop_));
  }
  const std::string of = ninc_ ? " of " + std::to_string(*ninc_) : "";
  const int done = feed_.any() ? last_inc_ : 0;
  if (p_.program == Program::barnew) {
    if (!feed_.any())
      p_.early = "the report ends before the final displacements" + why + ": no point";
  } else if (cur_) {
    if (!cur_->passes.empty()) p_.stopped = cur_, p_.stopped->failed = true;
    std::string last = !feed_.any()
                           ? "no increment is complete"
                           : "the path goes up to increment " + std::to_string(feed_.last_inc());
    p_.early = "the report ends in increment " + std::to_string(last_inc_) + of + why + ": " + last;
  } else if (!ninc_line_) {
    // A report cut off inside its echo.
    p_.early = "the report ends before its number of increments (NINC)";
  } else if (ninc_ && done < *ninc_) {
    p_.early = "the report ends after increment " + std::to_string(done) + of + why;
  } else if ((p_.program == Program::bararc || is_truss(p_)) && iauto_ == 1 && !ended_) {
    p_.early = "the report ends after its last increment, before \"AT END OF RUN\"";
  }
}

void Scanner::run(const std::string& first) {
  std::string l = first;
  at_ = in_.number();
  while (trim(l).empty()) {
    if (!in_.next(l)) throw ReportError(in_.name() + ": " + kNotARun);
    at_ = in_.number();
  }
  std::vector<std::pair<long long, std::string>> echo;
  if (starts(l, kNN)) {
    // A truss: its sizes open the echo, and its displacements are the monitored ones.
    p_.nv = 0;
    echo.push_back({at_, l});
    identify(l);
  } else {
    if (!starts(l, kNV)) throw ReportError(in_.name() + ": " + kNotARun);
    std::optional<int> nv = integer(l, kNV);
    if (!nv || (*nv != 4 && *nv != 5)) {
      fail(at_, "NV = " + std::string(after(l, kNV)) + ": the run stopped at its input check");
    }
    p_.nv = *nv;
  }
  while (!known_) {
    if (echo.size() >= kMaxEcho || !in_.next(l)) {
      throw ReportError(in_.name() + ": " + kNotARun +
                        " (or one that ends before its control data)");
    }
    echo.push_back({in_.number(), l});
    identify(l);
  }
  for (const auto& [n, text] : echo) {
    at_ = n;
    line(text);
    note_text(text);
  }
  echo.clear();
  for (std::string_view v; in_.next(v);) {
    at_ = in_.number();
    line(v);
    note_text(v);
  }
  p_.can_switch = iauto_ == 1 && iarc_ == 0 && iswch_ == 1;
  p_.arc_control = iarc_ == 1;
  feed_.finish();
  note_early();
}

}  // namespace

Path read_report(LineReader& in, const std::string& first, RowSink* rows) {
  Path p;
  p.name = in.name();
  Scanner(in, p, rows).run(first);
  return p;
}

Path read_run(const std::string& file, RowSink* rows) {
  LineReader in(file);
  std::string first;
  if (!in.next(first)) throw ReportError(file + ": " + kNotARun);
  if (first == kTraceFirstLine) return read_trace(in, rows);
  return read_report(in, first, rows);
}

}  // namespace barpath
