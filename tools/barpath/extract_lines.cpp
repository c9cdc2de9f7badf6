// The lines of a report, one at a time (extract_scan.h): the echo's structure and control
// data, the progress lines of each increment (its passes, its load factor, its final totals)
// and a truss's monitored displacements. A heading line leaves the value line after it
// pending; an increment ends at the line that closes it in its program's report.
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "common/trace/trace_layout.h"
#include "tools/barpath/extract_scan.h"
#include "tools/barpath/fields.h"
#include "tools/barpath/kinds.h"
#include "tools/barpath/report_labels.h"

namespace barpath::scan {

using namespace labels;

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

// A heading line leaves the line after it to be read as its values; any other line is tested
// against the labels in one fixed order, the first that matches taking it. The order matters
// where a label opens another's line: the echo's and the run's lines come first, then, inside
// an increment only, its state and its progress.
void Scanner::line(std::string_view l) {
  if (const Pending pending = std::exchange(pending_, Pending::none); pending != Pending::none)
    return announced(l, pending);
  // Every label opens with a blank and a capital, "=" or "*": value and blank lines, most of a
  // long report, need no label test.
  if (l.size() < 2 || l[0] != ' ' || !((l[1] >= 'A' && l[1] <= 'Z') || l[1] == '=' || l[1] == '*'))
    return;
  if (structure_line(l) || control_line(l) || bounds_line(l) || !cur_) return;
  if (!state_line(l)) progress_line(l);
}

// The value line after a heading, whatever it holds.
void Scanner::announced(std::string_view l, Pending pending) {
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
      return;
  }
}

// The echo's structure: the headings of the load and restraint vectors, and the bar's geometry
// and springs, read outside an increment only so that no line of an increment's output can
// overwrite what the echo gave.
bool Scanner::structure_line(std::string_view l) {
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
  } else {
    return false;
  }
  return true;
}

// The echo's control data: the increments asked for, the tolerance and, for the arc-length
// programs, how increments are sized, controlled and restarted.
bool Scanner::control_line(std::string_view l) {
  if (starts(l, kNinc)) {
    ninc_ = integer(l, kNinc);
    ninc_line_ = true;
  } else if (starts(l, kBetok.substr(0, kBetok.size() - 1))) {
    p_.betok = real(l, kBetok.substr(0, kBetok.size() - 1));
  } else if (arc() && starts(l, kIauto)) {
    iauto_ = integer(l, kIauto).value_or(0);
  } else if (arc() && starts(l, kIarc)) {
    iarc_ = integer(l, kIarc).value_or(0);
  } else if (arc() && starts(l, kIswch)) {
    iswch_ = integer(l, kIswch).value_or(0);
  } else if (arc() && starts(l, kIres)) {
    p_.restart = integer(l, kIres).value_or(0) == 1;
  } else if (arc() && starts(l, kItemx)) {
    // Beyond 99999 passes no increment is read as converged only in its last pass.
    itemx_ = integer(l, kItemx).value_or(std::numeric_limits<int>::max());
  } else {
    return false;
  }
  return true;
}

// The lines that open an increment, each program's own, and those of the run around its
// increments: a truss's list of monitored directions, bararc's end of run and the bar force
// barinc writes after an increment has ended.
bool Scanner::bounds_line(std::string_view l) {
  const Program prog = p_.program;
  if (prog == Program::barnew && l == kPredictor) {
    begin(1, 1.0);  // barnew solves the one load level of the load vector itself
  } else if ((prog == Program::barinc || prog == Program::baritr) && starts(l, kInc)) {
    std::optional<int> inc = integer(l, kInc, kLdFactor);
    begin(inc, real(l, l.substr(0, find_label(l, kLdFactor) + kLdFactor.size())));
  } else if (arc() && starts(l, kIncrement)) {
    begin(integer(l, kIncrement), 0.0);
  } else if (is_truss(p_) && !cur_ && starts(l, kMonEcho)) {
    monitor_lines_ = static_cast<size_t>(std::max(0, integer(l, kMonEcho).value_or(0)));
    pending_ = Pending::monitor_heading;
  } else if (arc() && starts(l, kEndOfRun)) {
    ended_ = true;
  } else if (prog == Program::barinc && starts(l, kAnUpdate)) {
    // With full output barinc writes the bar force after the displacements that end its
    // increment.
    if (Row* last = feed_.last(); !cur_ && last && last->inc == last_inc_) {
      last->axial_force = real(l, kAnUpdate);
    }
  } else {
    return false;
  }
  return true;
}

// Inside an increment, the state of its tangent and its control: the stiffness factor and
// negative pivots, a bifurcation passed, the monitored displacements (the last lines of a
// truss's increment), a switch to arc-length control and a reversed load increment.
bool Scanner::state_line(std::string_view l) {
  const Program prog = p_.program;
  if (arc() && starts(l, kCstif)) {
    cur_->stiff_factor = real(l, kCstif, kNegPivs);
    cur_->neg_pivots = integer(l, l.substr(0, find_label(l, kNegPivs) + kNegPivs.size()));
  } else if (prog == Program::baritr && starts(l, kNegWarning)) {
    cur_->neg_pivots = integer(l, kNegWarning);
  } else if (is_truss(p_) && starts(l, kBifurcation)) {
    cur_->bifurcation = true;
  } else if (is_truss(p_) && l == kMonitored) {
    cur_->mon.clear();
    if (p_.monitors.empty())
      finish();
    else
      pending_ = Pending::monitor_values;
  } else if (arc() && starts(l, kSwitched)) {
    cur_->switched = true;
  } else if (arc() && l == kSignSwitch) {
    cur_->sign_reversed = true;
  } else {
    return false;
  }
  return true;
}

// Inside an increment, its progress: the load factor and step, each pass's convergence
// factor, a failure, and the totals whose headings or line end the increment.
void Scanner::progress_line(std::string_view l) {
  const Program prog = p_.program;
  if (arc() && starts(l, kTotalLd)) {
    cur_->load_factor = real(l, kTotalLd, kIncFactor);
    size_t f = find_label(l, kIncFactor), n = find_label(l, kIncLength);
    cur_->load_step = real(l.substr(f), kIncFactor, kIncLength);
    if (n != std::string_view::npos) cur_->arc_length = real(l.substr(n), kIncLength);
  } else if (arc() && starts(l, kArcAdjust)) {
    cur_->load_factor = real(l, kArcAdjust);
  } else if (starts(l, kPass)) {
    std::optional<int> pass = integer(l, kPass, kConvFac);
    double conv = real(l, l.substr(0, find_label(l, kConvFac) + kConvFac.size()));
    int n = pass ? *pass : static_cast<int>(cur_->passes.size());
    cur_->corrections = n;
    cur_->conv_factor = conv;
    cur_->passes.push_back({n, conv});
  } else if (arc() && l == kArcFailed) {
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

}  // namespace barpath::scan
