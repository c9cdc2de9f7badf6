// The report layout compiler: a recursive-descent reading of the layout text into items.
#include "common/report/layout.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/report/gfield.h"

namespace nlbar {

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
    for (const Item& it : p_.items) {
      p_.pass_bytes += it.kind == ItemKind::kSlash  ? 2
                       : it.kind == ItemKind::kText ? static_cast<std::size_t>(it.b)
                                                    : static_cast<std::size_t>(it.a);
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
        if (w == 0 || d == 0 || d > kMaxFieldDigits) fail("bad G field width or digits");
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

}  // namespace

void compile_layout(ParsedLayout& p) {
  LayoutParser(p).parse();
  p.padded = p.text + std::string(kCopyWidth, ' ');
}

}  // namespace nlbar
