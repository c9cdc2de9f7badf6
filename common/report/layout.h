// A report layout compiled into a flat list of items: texts, blanks, line ends and value fields,
// with repeat counts and groups expanded, so that writing a statement is a walk along the list.
// The layout language: quoted texts, nX blanks, / line ends, rIw integer and rGw.d real fields,
// r(...) groups; items separated by blanks or commas.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nlbar {

enum class ItemKind { kText, kBlanks, kSlash, kInt, kReal };

// Text and blank items up to this width are copied as one piece of this width.
inline constexpr std::size_t kCopyWidth = 32;

struct Item {
  ItemKind kind;
  int a = 0;  // text offset, blank count, or field width
  int b = 0;  // text length, or significant digits
};

// `restart` is where a statement with values left over starts again: the first item of the
// last top-level group, or 0. `pass_bytes` bounds what one pass over the items appends, so
// that room for a pass is made once, before it, and no item checks the buffer.
struct ParsedLayout {
  std::string text;
  // The text followed by kCopyWidth bytes, so that any text item can be copied in one piece of
  // that fixed width (the output buffer has room beyond a pass for the bytes after it).
  std::string padded;
  std::vector<Item> items;
  std::size_t restart = 0;
  bool values_after_restart = false;
  std::size_t pass_bytes = 0;
};

// Compiles p.text into the rest of p. Throws std::invalid_argument on a malformed layout.
void compile_layout(ParsedLayout& p);

}  // namespace nlbar
