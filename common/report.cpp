// The report writer: compiles a layout text into a flat list of items once, then runs the
// statement's values through it, line by line.
#include "common/report.h"

#include <cstring>
#include <stdexcept>

#include "common/gfield.h"

namespace nlbar {

namespace {

enum class ItemKind { kText, kBlanks, kSlash, kInt, kReal };

struct Item {
  ItemKind kind;
  int a = 0;  // text offset, blank count, or field width
  int b = 0;  // text length, or significant digits
};

}  // namespace

// Repeat counts and groups are expanded when the layout is compiled, so writing is a walk
// along `items`. `restart` is where a statement with values left over starts again: the first
// item of the last top-level group, or 0.
struct ParsedLayout {
  std::string text;
  std::vector<Item> items;
  std::size_t restart = 0;
  bool values_after_restart = false;
};

namespace {

class LayoutParser {
 public:
  explicit LayoutParser(ParsedLayout& p) : p_(p), s_(p.text) {}

  void parse() {
    std::size_t last_group = 0;
    bool has_group = false;
    parse_items(0, &last_group, &has_group);
    if (pos_ < s_.size()) fail("unmatched ')'");
    p_.restart = has_group ? last_group : 0;
    for (std::size_t i = p_.restart; i < p_.items.size(); ++i) {
      const ItemKind k = p_.items[i].kind;
      if (k == ItemKind::kInt || k == ItemKind::kReal) p_.values_after_restart = true;
    }
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument("report layout '" + std::string(s_) + "': " + what + " at column " +
                                std::to_string(pos_ + 1));
  }

  void skip_separators() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == ',')) ++pos_;
  }

  bool digit() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }

  int number() {
    if (!digit()) fail("number expected");
    long n = 0;
    while (digit()) {
      n = n * 10 + (s_[pos_++] - '0');
      if (n > 10000) fail("number too large");
    }
    return static_cast<int>(n);
  }

  // Items up to the end of the text or the ')' closing the current group. At depth 0 the start
  // of each group is recorded in *last_group.
  void parse_items(int depth, std::size_t* last_group, bool* has_group) {
    for (;;) {
      skip_separators();
      if (pos_ >= s_.size()) {
        if (depth > 0) fail("missing ')'");
        return;
      }
      const char c = s_[pos_];
      if (c == ')') {
        if (depth == 0) return;  // reported by parse()
        ++pos_;
        return;
      }
      if (c == '"') {
        const std::size_t close = s_.find('"', pos_ + 1);
        if (close == std::string_view::npos) fail("unterminated text");
        p_.items.push_back(
            {ItemKind::kText, static_cast<int>(pos_ + 1), static_cast<int>(close - pos_ - 1)});
        pos_ = close + 1;
        continue;
      }
      if (c == '/') {
        p_.items.push_back({ItemKind::kSlash});
        ++pos_;
        continue;
      }
      int count = 1;
      const bool counted = digit();
      if (counted) {
        count = number();
        if (count == 0) fail("zero repeat count");
      }
      if (pos_ >= s_.size()) fail("field code expected");
      const char code = s_[pos_];
      if (code == '(') {
        ++pos_;
        const std::size_t begin = p_.items.size();
        if (depth == 0) {
          *last_group = begin;
          *has_group = true;
        }
        parse_items(depth + 1, last_group, has_group);
        const std::size_t end = p_.items.size();
        for (int k = 1; k < count; ++k) {
          for (std::size_t i = begin; i < end; ++i) p_.items.push_back(p_.items[i]);
        }
      } else if (code == 'X') {
        if (!counted) fail("blank count expected before X");
        ++pos_;
        p_.items.push_back({ItemKind::kBlanks, count});
      } else if (code == 'I') {
        ++pos_;
        const int w = number();
        if (w == 0) fail("zero field width");
        for (int k = 0; k < count; ++k) p_.items.push_back({ItemKind::kInt, w});
      } else if (code == 'G') {
        ++pos_;
        const int w = number();
        if (pos_ >= s_.size() || s_[pos_] != '.') fail("'.' expected in G field");
        ++pos_;
        const int d = number();
        if (w == 0 || d == 0 || d > 40) fail("bad G field width or digits");
        for (int k = 0; k < count; ++k) p_.items.push_back({ItemKind::kReal, w, d});
      } else {
        fail("unknown field code");
      }
    }
  }

  ParsedLayout& p_;
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Walks the values of a statement, expanding runs, one scalar at a time.
class ValueCursor {
 public:
  ValueCursor(const ReportArg* first, const ReportArg* last) : it_(first), end_(last) { settle(); }

  bool done() const { return it_ == end_; }
  ReportArg::Kind kind() const {  // kInt or kReal
    const ReportArg::Kind k = it_->kind();
    return (k == ReportArg::kInts) ? ReportArg::kInt
                                   : (k == ReportArg::kReals ? ReportArg::kReal : k);
  }
  int int_value() const {
    return it_->kind() == ReportArg::kInts ? it_->ints()[index_] : it_->int_value();
  }
  double real_value() const {
    return it_->kind() == ReportArg::kReals ? it_->reals()[index_] : it_->real_value();
  }
  void next() {
    const ReportArg::Kind k = it_->kind();
    if (k == ReportArg::kInt || k == ReportArg::kReal) {
      ++it_;
    } else {
      ++index_;
    }
    settle();
  }

 private:
  // Steps past exhausted (or empty) runs.
  void settle() {
    while (it_ != end_) {
      const ReportArg::Kind k = it_->kind();
      const std::size_t n = k == ReportArg::kInts    ? it_->ints().size()
                            : k == ReportArg::kReals ? it_->reals().size()
                                                     : 1;
      if (k != ReportArg::kInts && k != ReportArg::kReals) return;
      if (index_ < n) return;
      ++it_;
      index_ = 0;
    }
  }

  const ReportArg* it_;
  const ReportArg* end_;
  std::size_t index_ = 0;
};

}  // namespace

namespace {
constexpr std::size_t kFieldCacheSize = 512;  // a power of two
}  // namespace

Report::Report(std::ostream& out)
    : out_(out), field_cache_(std::make_unique<FieldCacheEntry[]>(kFieldCacheSize)) {}

void Report::append_real(double value, int w, int d) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t h = (bits ^ (bits >> 29) ^ (bits >> 47)) * 0x9E3779B97F4A7C15ull;
  FieldCacheEntry& e = field_cache_[(h >> 40) & (kFieldCacheSize - 1)];
  if (e.bits == bits && e.w == w && e.d == d) {
    line_.append(e.text, e.len);
    return;
  }
  const std::size_t start = line_.size();
  append_gfield(line_, value, w, d);
  const std::size_t len = line_.size() - start;
  if (len <= sizeof e.text) {
    e.bits = bits;
    e.w = static_cast<std::int16_t>(w);
    e.d = static_cast<std::int16_t>(d);
    e.len = static_cast<std::uint8_t>(len);
    std::memcpy(e.text, line_.data() + start, len);
  }
}

void Report::flush() {
  out_.flush();
  if (!out_) throw ReportWriteError();
}
Report::~Report() = default;

const ParsedLayout& Report::parsed(std::string_view layout) {
  const auto at = by_address_.find(layout.data());
  if (at != by_address_.end() && at->second->text == layout) return *at->second;
  const ParsedLayout& p = parsed_by_text(layout);
  by_address_[layout.data()] = &p;
  return p;
}

const ParsedLayout& Report::parsed_by_text(std::string_view layout) {
  const auto found = cache_.find(layout);
  if (found != cache_.end()) return *found->second;
  auto p = std::make_unique<ParsedLayout>();
  p->text.assign(layout);
  LayoutParser(*p).parse();
  // The key views the compiled copy, so the cache does not depend on the caller's storage.
  const std::string_view key(p->text);
  return *cache_.emplace(key, std::move(p)).first->second;
}

void Report::write(std::string_view layout, std::initializer_list<ReportArg> values) {
  const ParsedLayout& p = parsed(layout);
  const char* text = p.text.data();
  ValueCursor v(values.begin(), values.end());
  line_.clear();
  std::size_t i = 0;
  for (;;) {
    if (i == p.items.size()) {
      if (v.done()) break;
      if (!p.values_after_restart) {
        line_.clear();
        throw std::invalid_argument("report layout '" + p.text +
                                    "': values left over and no value field to take them");
      }
      line_ += "\r\n";
      i = p.restart;
      continue;
    }
    const Item& it = p.items[i];
    if (it.kind == ItemKind::kInt || it.kind == ItemKind::kReal) {
      if (v.done()) break;
      const bool is_int = it.kind == ItemKind::kInt;
      if (is_int != (v.kind() == ReportArg::kInt)) {
        line_.clear();
        throw std::invalid_argument(
            "report layout '" + p.text +
            "': " + (is_int ? "real value for an I field" : "integer value for a G field"));
      }
      if (is_int) {
        append_ifield(line_, v.int_value(), it.a);
      } else {
        append_real(v.real_value(), it.a, it.b);
      }
      v.next();
    } else if (it.kind == ItemKind::kText) {
      line_.append(text + it.a, static_cast<std::size_t>(it.b));
    } else if (it.kind == ItemKind::kBlanks) {
      line_.append(static_cast<std::size_t>(it.a), ' ');
    } else {
      line_ += "\r\n";
    }
    ++i;
  }
  line_ += "\r\n";
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  if (!out_) throw ReportWriteError();
}

}  // namespace nlbar
