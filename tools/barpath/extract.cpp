// Reading a report back into increments (extract.h).
//
// Every report opens with the echo of the structure data, whose first line gives NV; the bar
// model shows in the echo (the shallow bar echoes "EA = ", the large-strain bar "E = " and its
// element type), and each program's control block has a line no other program writes. After
// the echo the scan follows the progress lines of the increments: they are written whatever
// the write control is, so the diagnostic blocks in between never need to be understood.
#include "tools/barpath/extract.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include "tools/barpath/fields.h"

namespace barpath {

const char* program_name(Program p) {
  switch (p) {
    case Program::barinc:
      return "barinc";
    case Program::barnew:
      return "barnew";
    case Program::baritr:
      return "baritr";
    case Program::bararc:
      return "bararc";
  }
  return "";
}

namespace {

// Report labels, each with the one blank that opens its line.
constexpr std::string_view kNV = " NV = NO. OF VARBLS. = ";
constexpr std::string_view kShallowEA = " EA = ";
constexpr std::string_view kLargeE = " E = ";
constexpr std::string_view kElementType = " ELEMENT TYPE = ";
constexpr std::string_view kIncLoad = " INCREMENTAL LOAD FACTOR = ";
constexpr std::string_view kNinc = " NO. OF INCS. (NINC) = ";
constexpr std::string_view kIterty = " ITERATIVE SOLN. TYPE, ITERTY = ";
constexpr std::string_view kIauto = " IAUTO = ";
constexpr std::string_view kItemx = " MAX NO OF ITERATIONS = ";
constexpr std::string_view kPredictor = " STARTING PREDICTOR DISPS ARE";
constexpr std::string_view kInc = " INC = ";
constexpr std::string_view kLdFactor = " LD. FACTOR = ";
constexpr std::string_view kIncrement = " INCREMENT NO. = ";
constexpr std::string_view kCstif = " CURRENT STIFF. FACTOR = ";
constexpr std::string_view kNegPivs = " NO. OF NEG. PIVS. = ";
constexpr std::string_view kNegWarning = " *** WARNING, NO. OF NEG. PIVOTS = ";
constexpr std::string_view kTotalLd = " TOTAL LD FACTOR = ";
constexpr std::string_view kIncFactor = " INC FACTOR = ";
constexpr std::string_view kArcAdjust = " TOTAL LOAD FACTOR AFTER ARC-L ADJUST = ";
constexpr std::string_view kPass = " ITERN. NO. = ";
constexpr std::string_view kConvFac = " CONV. FAC. = ";
constexpr std::string_view kIncDisps = " TOTAL DISPS. ARE";
constexpr std::string_view kAnUpdate = " AXIAL FORCE AN = ";
constexpr std::string_view kFinalDisps = " FINAL TOTAL DISPLACEMENTS ARE";
constexpr std::string_view kFinalReacs = " FINAL REACTIONS ARE";
constexpr std::string_view kBarForce = " AXIAL FORCE IN BAR IS ";
constexpr std::string_view kArcFailed = " FAILED TO CONVERGE OR L.S. TROUBLE ****";
constexpr std::string_view kEndOfRun = " AT END OF RUN ";

// Lines after which a program stops in the middle of an increment; quoted when a report ends
// with one of them.
constexpr std::string_view kStopLines[] = {" FAILED TO CONVERGE ****", kArcFailed,
                                           "STOP BECAUSE NO OF NEG PIVS. GT. 1"};

bool starts(std::string_view line, std::string_view label) {
  return line.substr(0, label.size()) == label;
}

class Scanner {
 public:
  Scanner(const std::string& text, const std::string& name);
  Path run();

 private:
  [[noreturn]] void fail(size_t i, const std::string& what) const;
  // The text of line i after `label`, up to `next` (to the end when `next` is empty), trimmed.
  std::string_view after(size_t i, std::string_view label, std::string_view next = {}) const;
  double real(size_t i, std::string_view label, std::string_view next = {}) const;
  int integer(size_t i, std::string_view label, std::string_view next = {}) const;
  // A whole number in an I5 field, which overflows (all asterisks: empty) beyond 99999 or
  // below -9999; any echoed count or number of an increment or pass can.
  std::optional<int> wide(size_t i, std::string_view label, std::string_view next = {}) const;
  // Reads the NV values of the line after heading line i (layout 1X nGw.d); false when the
  // report ends before that line.
  bool values_after(size_t i, int w, std::array<std::optional<double>, 5>& v) const;
  void identify(Path& p);
  void note_early(Path& p, bool in_increment, int inc) const;

  std::string text_;
  std::string name_;
  std::vector<std::string_view> lines_;
  int nv_ = 0;
  bool ninc_seen_ = false;   // the echo has given the number of increments NINC
  std::optional<int> ninc_;  // NINC, unless it overflowed its field
  int iauto_ = 0;
  int itemx_ = 0;
};

Scanner::Scanner(const std::string& text, const std::string& name) : text_(text), name_(name) {
  std::string_view all(text_);
  size_t start = 0;
  // A last line without its line end is left out: a report cut off by a stopped program may
  // end in the middle of a line, and a number cut short would read as another number.
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) break;
    std::string_view line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    start = end + 1;
  }
}

void Scanner::fail(size_t i, const std::string& what) const {
  throw ReportError(name_ + ", line " + std::to_string(i + 1) + ": " + what);
}

std::string_view Scanner::after(size_t i, std::string_view label, std::string_view next) const {
  std::string_view rest = lines_[i].substr(label.size());
  if (!next.empty()) {
    size_t at = rest.find(next);
    if (at == std::string_view::npos) {
      fail(i, "no \"" + std::string(trim(next)) + "\" after \"" + std::string(trim(label)) + "\"");
    }
    rest = rest.substr(0, at);
  }
  return trim(rest);
}

double Scanner::real(size_t i, std::string_view label, std::string_view next) const {
  std::string_view text = after(i, label, next);
  Field f = read_real(text);
  if (!f.ok) {
    fail(i, "cannot read \"" + std::string(text) + "\" after \"" + std::string(trim(label)) +
                "\" as a number");
  }
  return f.value.value_or(std::numeric_limits<double>::quiet_NaN());
}

std::optional<int> Scanner::wide(size_t i, std::string_view label, std::string_view next) const {
  Field f = read_int(after(i, label, next));
  if (f.ok && !f.value) return std::nullopt;
  return integer(i, label, next);
}

int Scanner::integer(size_t i, std::string_view label, std::string_view next) const {
  std::string_view text = after(i, label, next);
  Field f = read_int(text);
  if (!f.ok || !f.value) {
    fail(i, "cannot read \"" + std::string(text) + "\" after \"" + std::string(trim(label)) +
                "\" as a whole number");
  }
  return static_cast<int>(*f.value);
}

bool Scanner::values_after(size_t i, int w, std::array<std::optional<double>, 5>& v) const {
  if (i + 1 >= lines_.size()) return false;
  std::vector<std::string_view> f = fixed_fields(lines_[i + 1], nv_, w);
  for (int k = 0; k < nv_; ++k) {
    Field r = read_real(f[k]);
    if (!r.ok) {
      fail(i + 1, "cannot read value " + std::to_string(k + 1) + " (\"" + std::string(f[k]) +
                      "\") under \"" + std::string(trim(lines_[i])) + "\" as a number");
    }
    v[k] = r.value;
  }
  return true;
}

void Scanner::identify(Path& p) {
  size_t first = 0;
  while (first < lines_.size() && trim(lines_[first]).empty()) ++first;
  if (first == lines_.size() || !starts(lines_[first], kNV)) {
    throw ReportError(name_ + ": not a report of barinc, barnew, baritr or bararc");
  }
  bool shallow = false, large = false, predictor = false, incremental = false, iterty = false,
       iauto = false;
  for (size_t i = first + 1; i < lines_.size(); ++i) {
    std::string_view l = lines_[i];
    shallow = shallow || starts(l, kShallowEA);
    large = large || starts(l, kLargeE) || starts(l, kElementType);
    predictor = predictor || l == kPredictor;
    incremental = incremental || starts(l, kIncLoad);
    iterty = iterty || starts(l, kIterty);
    iauto = iauto || starts(l, kIauto);
  }
  if (shallow && !large && predictor) {
    p.program = Program::barnew;
  } else if (shallow && !large && incremental) {
    p.program = Program::barinc;
  } else if (large && !shallow && iauto) {
    p.program = Program::bararc;
  } else if (large && !shallow && iterty) {
    p.program = Program::baritr;
  } else {
    throw ReportError(name_ +
                      ": not a report of barinc, barnew, baritr or bararc (or one that ends "
                      "before its control data)");
  }
  nv_ = integer(first, kNV);
  if (nv_ != 4 && nv_ != 5) {
    fail(first, "NV = " + std::to_string(nv_) + ": the run stopped at its input check");
  }
  p.nv = nv_;
}

void Scanner::note_early(Path& p, bool in_increment, int inc) const {
  std::string why;
  for (size_t i = lines_.size(); i-- > 0;) {
    if (trim(lines_[i]).empty()) continue;
    for (std::string_view stop : kStopLines) {
      if (lines_[i] == stop) why = " (after \"" + std::string(trim(stop)) + "\")";
    }
    break;
  }
  std::string last = p.rows.empty()
                         ? "no increment is complete"
                         : "the path goes up to increment " + std::to_string(p.rows.back().inc);
  const std::string of = ninc_ ? " of " + std::to_string(*ninc_) : "";
  if (p.program == Program::barnew) {
    p.early = "the report ends before the final displacements" + why + ": no point";
  } else if (in_increment) {
    p.early = "the report ends in increment " + std::to_string(inc) + of + why + ": " + last;
  } else if (!ninc_seen_) {
    // A report cut off inside its echo.
    p.early = "the report ends before its number of increments (NINC)";
  } else if (ninc_ && inc < *ninc_) {
    p.early = "the report ends after increment " + std::to_string(inc) + of + why;
  } else {
    p.early = "the report ends after its last increment, before \"AT END OF RUN\"";
  }
}

Path Scanner::run() {
  Path p;
  p.name = name_;
  identify(p);
  const Program prog = p.program;
  const bool arc = prog == Program::bararc;
  if (prog == Program::barnew) ninc_seen_ = true, ninc_ = 1;

  std::optional<Row> cur;  // the increment being read
  int last_inc = 0;        // number of the last increment begun
  bool ended = false;      // bararc's end-of-run block seen
  auto begin = [&](int inc, double lf) {
    cur = Row{};
    cur->inc = inc;
    cur->load_factor = lf;
    if (prog == Program::baritr) cur->neg_pivots = 0;  // the warning appears only when > 0
    last_inc = inc;
  };
  auto finish = [&]() {
    // With automatic increments a convergence found only in the last allowed pass counts as
    // a failure too: the increment sizing sets the state back just the same.
    if (arc && iauto_ == 1 && (!cur->corrections || *cur->corrections >= itemx_ - 1)) {
      cur->failed = true;
    }
    p.rows.push_back(*cur);
    cur.reset();
  };

  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view l = lines_[i];
    if (starts(l, kNinc)) {
      ninc_seen_ = true;
      ninc_ = wide(i, kNinc);
    } else if (arc && starts(l, kIauto)) {
      iauto_ = wide(i, kIauto).value_or(0);  // an overflowed IAUTO is not 1
    } else if (arc && starts(l, kItemx)) {
      // Beyond 99999 passes no increment is read as converged in its last pass.
      itemx_ = wide(i, kItemx).value_or(std::numeric_limits<int>::max());
    } else if (prog == Program::barnew && l == kPredictor) {
      begin(1, 1.0);  // barnew solves the one load level of the load vector itself
    } else if ((prog == Program::barinc || prog == Program::baritr) && starts(l, kInc)) {
      // Increments are numbered one by one, so an overflowed number is the next one.
      int inc = wide(i, kInc, kLdFactor).value_or(last_inc + 1);
      begin(inc, real(i, l.substr(0, l.find(kLdFactor) + kLdFactor.size())));
    } else if (arc && starts(l, kIncrement)) {
      begin(wide(i, kIncrement).value_or(last_inc + 1), 0.0);
    } else if (arc && starts(l, kEndOfRun)) {
      ended = true;
    } else if (prog == Program::barinc && starts(l, kAnUpdate)) {
      // With full output barinc writes the bar force after the displacements that end its
      // increment.
      if (!cur && !p.rows.empty() && p.rows.back().inc == last_inc) {
        p.rows.back().axial_force = real(i, kAnUpdate);
      }
    } else if (!cur) {
      continue;
    } else if (arc && starts(l, kCstif)) {
      cur->stiff_factor = real(i, kCstif, kNegPivs);
      cur->neg_pivots = integer(i, l.substr(0, l.find(kNegPivs) + kNegPivs.size()));
    } else if (prog == Program::baritr && starts(l, kNegWarning)) {
      cur->neg_pivots = integer(i, kNegWarning);
    } else if (arc && starts(l, kTotalLd)) {
      cur->load_factor = real(i, kTotalLd, kIncFactor);
    } else if (arc && starts(l, kArcAdjust)) {
      cur->load_factor = real(i, kArcAdjust);
    } else if (starts(l, kPass)) {
      // Passes are numbered one by one from 0.
      cur->corrections = wide(i, kPass, kConvFac).value_or(cur->corrections.value_or(-1) + 1);
      cur->conv_factor = real(i, l.substr(0, l.find(kConvFac) + kConvFac.size()));
    } else if (arc && l == kArcFailed) {
      cur->failed = true;
    } else if (prog == Program::barinc && l == kIncDisps) {
      if (!values_after(i, 13, cur->dt)) break;
      finish();
    } else if (l == kFinalDisps) {
      if (!values_after(i, 12, cur->dt)) break;
    } else if (l == kFinalReacs) {
      if (!values_after(i, 12, cur->reac)) break;
    } else if (starts(l, kBarForce)) {
      cur->axial_force = real(i, kBarForce);
      finish();
    }
  }

  const int done = p.rows.empty() ? 0 : last_inc;
  if (cur) {
    note_early(p, true, last_inc);
  } else if (prog == Program::barnew ? p.rows.empty() : !ninc_seen_ || (ninc_ && done < *ninc_)) {
    note_early(p, false, done);
  } else if (arc && iauto_ == 1 && !ended) {
    note_early(p, false, done);
  }
  return p;
}

}  // namespace

Path read_report_text(const std::string& text, const std::string& name) {
  return Scanner(text, name).run();
}

Path read_report(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ReportError(file + ": cannot open the file (" + std::strerror(errno) + ")");
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) throw ReportError(file + ": cannot read the file");
  return read_report_text(all.str(), file);
}

}  // namespace barpath
