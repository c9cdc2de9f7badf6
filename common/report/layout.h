// A report layout compiled into a flat list of items: texts, blanks, line ends and value fields,
// with repeat counts and groups expanded, so that writing a statement is a walk along the list.
// The layout language: quoted texts, nX blanks, / line ends, rIw integer and rGw.d real fields,
// r(...) groups; items separated by blanks or commas.
//
// The reading is constexpr: a literal layout is compiled while the program is compiled
// (common/report/static_layout.h), any other text when it is written, by the same code.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/report/gfield.h"

namespace nlbar {

enum class ItemKind { kText, kBlanks, kSlash, kInt, kReal };

constexpr bool is_value_field(ItemKind k) {
  return k == ItemKind::kInt || k == ItemKind::kReal;
}

// Text and blank items up to this width are copied as one piece of this width.
inline constexpr std::size_t kCopyWidth = 32;

struct Item {
  ItemKind kind = ItemKind::kText;
  int a = 0;  // text offset, blank count, or field width
  int b = 0;  // text length, or significant digits
};

// `restart` is where a statement with values left over starts again: the first item of the
// last top-level group, or 0. `pass_bytes` bounds what one pass over the items appends, so
// that room for a pass is made once, before it, and no item checks the buffer.
struct LayoutPlan {
  std::vector<Item> items;
  std::size_t restart = 0;
  bool values_after_restart = false;
  std::size_t pass_bytes = 0;
};

// A compiled layout as the writer walks it, wherever its items are kept. `padded` is the text
// followed by kCopyWidth blanks, so that any text item can be copied in one piece of that fixed
// width (the output buffer has room beyond a pass for the bytes after it).
struct LayoutView {
  std::string_view text;
  const char* padded = nullptr;
  const Item* items = nullptr;
  std::size_t count = 0;
  std::size_t restart = 0;
  bool values_after_restart = false;
  std::size_t pass_bytes = 0;
};

// Throws the error of a malformed layout, std::invalid_argument("report layout 'TEXT': WHAT at
// column N"). Not constexpr, so that reaching it while a literal layout is compiled stops the
// program's compilation there, with this name in the compiler's message.
[[noreturn]] void malformed_report_layout(std::string_view text, const char* what,
                                          std::size_t column);

namespace layout_detail {

class LayoutParser {
 public:
  constexpr explicit LayoutParser(std::string_view s) : s_(s) {}

  constexpr LayoutPlan parse() {
    std::size_t last_group = 0;
    bool has_group = false;
    parse_items(0, &last_group, &has_group);
    if (pos_ < s_.size()) fail("unmatched ')'");
    p_.restart = has_group ? last_group : 0;
    for (std::size_t i = p_.restart; i < p_.items.size(); ++i) {
      if (is_value_field(p_.items[i].kind)) p_.values_after_restart = true;
    }
    for (const Item& it : p_.items) {
      p_.pass_bytes += it.kind == ItemKind::kSlash  ? 2
                       : it.kind == ItemKind::kText ? static_cast<std::size_t>(it.b)
                                                    : static_cast<std::size_t>(it.a);
    }
    return std::move(p_);
  }

 private:
  [[noreturn]] void fail(const char* what) const { malformed_report_layout(s_, what, pos_ + 1); }

  constexpr void skip_separators() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == ',')) ++pos_;
  }

  constexpr bool digit() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }

  constexpr int number() {
    if (!digit()) fail("number expected");
    long n = 0;
    while (digit()) {
      n = n * 10 + (s_[pos_++] - '0');
      if (n > 10000) fail("number too large");
    }
    return static_cast<int>(n);
  }

  constexpr void add(Item it, int count) {
    for (int k = 0; k < count; ++k) p_.items.push_back(it);
  }

  // A text item, or a counted item (blanks, fields, a group) from its count on.
  constexpr void parse_item(int depth, std::size_t* last_group, bool* has_group) {
    const char c = s_[pos_];
    if (c == '"') {
      // A loop, not string_view::find: the sanitizers' checks of find's pointers are not
      // constant expressions, and a sanitized build reads the literal layouts too.
      std::size_t close = pos_ + 1;
      while (close < s_.size() && s_[close] != '"') ++close;
      if (close == s_.size()) fail("unterminated text");
      add({ItemKind::kText, static_cast<int>(pos_ + 1), static_cast<int>(close - pos_ - 1)}, 1);
      pos_ = close + 1;
      return;
    }
    if (c == '/') {
      add({ItemKind::kSlash}, 1);
      ++pos_;
      return;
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
      add({ItemKind::kBlanks, count}, 1);
    } else if (code == 'I') {
      ++pos_;
      const int w = number();
      if (w == 0) fail("zero field width");
      add({ItemKind::kInt, w}, count);
    } else if (code == 'G') {
      ++pos_;
      const int w = number();
      if (pos_ >= s_.size() || s_[pos_] != '.') fail("'.' expected in G field");
      ++pos_;
      const int d = number();
      if (w == 0 || d == 0 || d > kMaxFieldDigits) fail("bad G field width or digits");
      add({ItemKind::kReal, w, d}, count);
    } else {
      fail("unknown field code");
    }
  }

  // Items up to the end of the text or the ')' closing the current group. At depth 0 the start
  // of each group is recorded in *last_group.
  constexpr void parse_items(int depth, std::size_t* last_group, bool* has_group) {
    for (;;) {
      skip_separators();
      if (pos_ >= s_.size()) {
        if (depth > 0) fail("missing ')'");
        return;
      }
      if (s_[pos_] == ')') {
        if (depth > 0) ++pos_;  // at depth 0 reported by parse()
        return;
      }
      parse_item(depth, last_group, has_group);
    }
  }

  LayoutPlan p_;
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace layout_detail

// Reads a layout. Throws std::invalid_argument on a malformed layout (at compile time: does
// not compile).
constexpr LayoutPlan plan_layout(std::string_view text) {
  return layout_detail::LayoutParser(text).parse();
}

// A layout compiled when it is written, owning its items.
class ParsedLayout {
 public:
  explicit ParsedLayout(std::string_view text);
  ParsedLayout(const ParsedLayout&) = delete;
  ParsedLayout& operator=(const ParsedLayout&) = delete;
  const LayoutView& view() const { return view_; }

 private:
  std::string padded_;
  LayoutPlan plan_;
  LayoutView view_;
};

}  // namespace nlbar
