// Reading a report back into increments (extract.h).
//
// Every report opens with the echo of the structure data, whose first line gives NV; the bar
// model shows in the echo (the shallow bar echoes "EA = ", the large-strain bar "E = " and its
// element type; a truss's echo opens with its sizes, "NN = "), and each program's control block
// has a line no other program writes. The
// echo lines are held until that line tells the program; then the scan follows the progress
// lines of the increments, one line at a time: they are written whatever the write control
// is, so the diagnostic blocks in between never need to be understood.
//
// This file holds the frame of the scan and the readers of a line's values; the lines
// themselves are read in extract_lines.cpp.
#include "tools/barpath/extract.h"

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

#include "tools/barpath/extract_scan.h"
#include "tools/barpath/fields.h"
#include "tools/barpath/kinds.h"
#include "tools/barpath/report_labels.h"
#include "tools/barpath/trace.h"

namespace barpath {

namespace scan {

namespace {

// Echo lines held at most before the program is known: every echo is far shorter.
constexpr size_t kMaxEcho = 400;

}  // namespace

using namespace labels;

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

}  // namespace scan

Path read_report(LineReader& in, const std::string& first, RowSink* rows) {
  Path p;
  p.name = in.name();
  scan::Scanner(in, p, rows).run(first);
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
