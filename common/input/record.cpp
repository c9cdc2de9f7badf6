// Reads, checks and usage lines of declared input records.
#include "common/input/record.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "common/stop/stop.h"

namespace nlbar {

namespace {

// Reads the whole number at the start of `s` and stops at the first character that does not belong
// to it. Text that does not begin with a number gives 0, so every limit or extent passed here must
// be written as a plain integer.
int to_int(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Column of the help in the usage lines, and the width they are wrapped to.
constexpr std::size_t kHelpColumn = 26;
constexpr std::size_t kWidth = 80;

// Why `value` is outside `a` ("A or B", "A to B", "at least A", "above A", "not 0"; B may be NV
// or NN), or nothing when it is inside.
std::string outside(std::string_view a, double value, Counts counts) {
  if (a == "not 0") return value == 0.0 ? "zero" : "";
  // The limit itself is admitted here but not by "above": 2 passes "at least 2", while 0 fails
  // "above 0" and gives "not above 0".
  if (a.rfind("at least ", 0) == 0)
    return value < to_int(a.substr(9)) ? "below " + std::string(a.substr(9)) : "";
  if (a.rfind("above ", 0) == 0) return value > to_int(a.substr(6)) ? "" : "not " + std::string(a);
  // Both ends are admitted, and only the upper one may be a count. With NV = 4, the value 5
  // against "1 to NV" gives "outside 1 to NV = 4"; the number is added because the name alone
  // would not tell the user the limit.
  if (const auto to = a.find(" to "); to != std::string_view::npos) {
    const std::string_view hi_text = a.substr(to + 4);
    const bool counted = hi_text == "NV" || hi_text == "NN";
    const int hi = hi_text == "NV" ? counts.NV : hi_text == "NN" ? counts.NN : to_int(hi_text);
    if (value < to_int(a.substr(0, to)) || value > hi)
      return "outside " + std::string(a) + (counted ? " = " + std::to_string(hi) : "");
    return "";
  }
  // Takes two alternatives only, since the text is split at the first " or ".
  if (const auto o = a.find(" or "); o != std::string_view::npos)
    if (value != to_int(a.substr(0, o)) && value != to_int(a.substr(o + 4)))
      return "not " + std::string(a);
  // An empty text, or one of no known form, admits every value, so a quantity that declares no
  // limits passes.
  return "";
}

}  // namespace

// A quantity without an extent is a single value; any extent other than the two names is read as a
// number, so "2" gives 2.
int count_of(const Quantity& q, Counts counts) {
  if (q.extent.empty()) return 1;
  if (q.extent == "NV") return counts.NV;
  if (q.extent == "NSPR") return counts.NSPR;
  return to_int(q.extent);
}

std::string values_text(const Quantity& q) {
  const std::string name(q.name);
  if (q.extent.empty()) return name;
  if (q.extent == "2") return name + "(1) " + name + "(2)";
  return name + "(1.." + std::string(q.extent) + ")";
}

std::string values_text(const Record& rec) {
  std::string s;
  for (const Quantity& q : rec.values) s += (s.empty() ? "" : " ") + values_text(q);
  return s;
}

// The sizes are compared before anything is read because read() steps through `into` in parallel
// with the record's values and relies on their equal length.
RecordRead::RecordRead(Reader& IR, const Record& rec, std::initializer_list<Into> into,
                       Counts counts)
    : IR_(IR), rec_(rec), counts_(counts) {
  if (into.size() != rec.values.size())
    throw std::logic_error("a record read into the wrong number of variables");
  read(IR, into);
  // The read is complete (its trailing text looked at): its joined place is final.
  joined_ = IR.joined();
  // Carried over so that a later warn() does not name the same joined place a second time.
  told_ = IR.joined_told();
}

void RecordRead::read(Reader& IR, std::initializer_list<Into> into) {
  auto r = IR.read();
  const Into* v = into.begin();
  for (const Quantity& q : rec_.values) {
    const int n = count_of(q, counts_);
    if (n < 0 || static_cast<std::size_t>(n) > v->room ||
        (q.kind == Kind::kInteger) != (v->i != nullptr))
      throw std::logic_error("a record read into a variable of the wrong kind or size");
    // Overwritten by each element, so an array is remembered by the line and text of its last
    // element.
    Where w;
    for (int k = 0; k < n; ++k) {
      const int index = q.extent.empty() ? 0 : k + 1;
      if (v->i != nullptr)
        r(v->i[k], q.name, index);
      else
        r(v->d[k], q.name, index);
      w = {IR.last_line(), IR.last_text()};
      // These checks run before the next value is taken, so a bad value is reported ahead of any
      // error further on in the record. A variable left unchanged by a null value is checked as
      // well.
      if (q.at_read || !q.usual.empty()) {
        const std::string label =
            std::string(q.name) + (index == 0 ? "" : "(" + std::to_string(index) + ")");
        const double value = v->i != nullptr ? v->i[k] : v->d[k];
        // The read's joined place so far, for the messages of these checks.
        joined_ = IR.joined();
        if (q.at_read) check(q, label, value, w);
        if (!q.usual.empty() && !outside(q.usual, value, counts_).empty())
          IR.warn_in_read(w.line, label, w.text, std::string(q.unusual));
      }
    }
    // Pushed even when the count is 0, so that where_ keeps the same positions as rec_.values;
    // quantity() hands out one index for both.
    where_.push_back(std::move(w));
    ++v;
  }
  r.finish();
}

const Quantity& RecordRead::quantity(std::string_view name, std::size_t* at) const {
  for (std::size_t k = 0; k < rec_.values.size(); ++k) {
    if (rec_.values[k].name != name) continue;
    if (at != nullptr) *at = k;
    return rec_.values[k];
  }
  throw std::logic_error("a check on a quantity the record does not hold");
}

// Tests the value the caller passes, but the message shows the text recorded at the read, without
// an index.
void RecordRead::check(std::string_view name, double value) const {
  std::size_t at = 0;
  const Quantity& q = quantity(name, &at);
  check(q, std::string(q.name), value, where_[at]);
}

// A refusal of a record with a joined place names the place first: the refused value is most
// likely one of the values the comma shifted.
InputError RecordRead::refusal(int line, const std::string& quantity, const std::string& value,
                               const std::string& reason) const {
  if (joined_.empty()) return InputError(IR_.file(), line, quantity, value, reason);
  const std::string where = line == joined_.line ? "" : "line " + std::to_string(line) + ": ";
  return InputError(
      IR_.file(), joined_.line,
      joined_text(joined_) + " (" + where + quantity + " = " + value + ": " + reason + ")");
}

void RecordRead::refuse(std::string_view name, const std::string& reason) const {
  std::size_t at = 0;
  const Quantity& q = quantity(name, &at);
  throw refusal(where_[at].line, std::string(q.name), where_[at].text, reason);
}

// A derived value has no place of its own in the input, so the line of the record's last quantity
// is given. The record must hold at least one.
void RecordRead::refuse_derived(const std::string& quantity, const std::string& value,
                                const std::string& reason) const {
  throw refusal(where_.back().line, quantity, value, reason);
}

void RecordRead::warn(std::string_view name, const std::string& what) const {
  std::size_t at = 0;
  quantity(name, &at);
  warn(name, where_[at].text, what);
}

void RecordRead::warn(std::string_view name, const std::string& value,
                      const std::string& what) const {
  // With a joined place, the first warning names that place instead of the value, and later ones
  // are dropped.
  if (joined_.empty()) return IR_.warn(line_of(name), std::string(name), value, what);
  if (told_) return;
  told_ = true;
  IR_.warn_joined(joined_);
}

// `w` is passed in because during read() the quantity being checked has no entry in where_ yet.
void RecordRead::check(const Quantity& q, const std::string& label, double value,
                       const Where& w) const {
  const std::string reason = outside(q.admits, value, counts_);
  if (reason.empty()) return;
  const std::string why = q.why.empty() ? reason : std::string(q.why);
  // A quantity with a stop text ends in a Stop that carries the refusal as its message; otherwise
  // the refusal itself is thrown.
  if (!q.stop.empty())
    throw Stop{std::string(q.stop), kExitInput, refusal(w.line, label, w.text, why).what()};
  throw refusal(w.line, label, w.text, why);
}

std::string RecordRead::explain(std::string_view name, const std::string& reason) const {
  std::size_t at = 0;
  const Quantity& q = quantity(name, &at);
  return refusal(where_[at].line, std::string(q.name), where_[at].text, reason).what();
}

int RecordRead::line_of(std::string_view name) const {
  std::size_t at = 0;
  quantity(name, &at);
  return where_[at].line;
}

std::string usage_lines(const std::vector<Record>& records, int first) {
  std::string out;
  int number = first;
  for (const Record& rec : records) {
    const std::string no = std::to_string(number++);
    std::string line = std::string(3 - no.size(), ' ') + no + "  " + values_text(rec);
    // Up to 24 characters are padded so that the help starts at column 26; a longer line gets two
    // blanks and its help starts further right.
    line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
    // A check or a condition is never broken over two lines: its blanks are held as 0x01
    // while the help is wrapped.
    auto unbroken = [](std::string t) {
      std::replace(t.begin(), t.end(), ' ', '\x01');
      return t;
    };
    std::string help(rec.help);
    std::string checks;
    for (const Quantity& q : rec.values)
      if (!q.admits.empty())
        checks += (checks.empty() ? "; " : ", ") +
                  unbroken(std::string(q.name) + " " + std::string(q.admits));
    help += checks;
    if (rec.present != "always")
      help += " " + unbroken("(only when " + std::string(rec.present) + ")");
    // Words are taken greedily; a line is broken before the word that would pass the width.
    std::size_t at = 0;
    bool first_word = true;
    while (at < help.size()) {
      const std::size_t end = std::min(help.find(' ', at), help.size());
      const std::string word = help.substr(at, end - at);
      // A line holds at most 79 characters: at 70, a word of 8 still fits and one of 9 moves down.
      // The first word never moves, and a word too long for a line is not split.
      if (!first_word && line.size() + 1 + word.size() > kWidth - 1) {
        out += line + "\n";
        line = std::string(kHelpColumn, ' ') + word;
      } else {
        line += (first_word ? "" : " ") + word;
      }
      first_word = false;
      at = end + 1;
    }
    out += line + "\n";
  }
  // Done once all lines are wrapped, since a blank restored earlier could be taken as a place to
  // break.
  std::replace(out.begin(), out.end(), '\x01', ' ');
  return out;
}

}  // namespace nlbar
