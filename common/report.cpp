// The report writer: compiles a layout text into a flat list of items once, then runs the
// statement's values through it, appending each item in place in the output buffer.
#include "common/report.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/interrupt.h"

namespace nlbar {

namespace {

enum class ItemKind { kText, kBlanks, kSlash, kInt, kReal };

// Text and blank items up to this width are copied as one piece of this width.
constexpr std::size_t kCopyWidth = 32;
constexpr char kBlankRun[kCopyWidth + 1] = "                                ";

struct Item {
  ItemKind kind;
  int a = 0;  // text offset, blank count, or field width
  int b = 0;  // text length, or significant digits
};

}  // namespace

// Repeat counts and groups are expanded when the layout is compiled, so writing is a walk
// along `items`. `restart` is where a statement with values left over starts again: the first
// item of the last top-level group, or 0.
// `pass_bytes` bounds what one pass over the items appends, so that room for a pass is made
// once, before it, and no item checks the buffer.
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

// Walks the values of a statement, expanding runs, one scalar at a time: a scalar is a run of
// one, so stepping on is a pointer increment until the run is used up.
class ValueCursor {
 public:
  ValueCursor(const ReportArg* first, const ReportArg* last) : it_(first), end_(last) { settle(); }

  bool done() const { return it_ == end_; }
  ReportArg::Kind kind() const { return kind_; }  // kInt or kReal
  int int_value() const { return *ints_; }
  double real_value() const { return *reals_; }
  void next() {
    if (kind_ == ReportArg::kReal) {
      ++reals_;
    } else {
      ++ints_;
    }
    if (--left_ == 0) {
      ++it_;
      settle();
    }
  }

 private:
  // Takes up the next argument that holds values, past empty runs.
  void settle() {
    for (; it_ != end_; ++it_) {
      switch (it_->kind()) {
        case ReportArg::kInt:
          set(ReportArg::kInt, 1, &it_->int_ref(), nullptr);
          return;
        case ReportArg::kReal:
          set(ReportArg::kReal, 1, nullptr, &it_->real_ref());
          return;
        case ReportArg::kInts:
          if (it_->ints().empty()) break;
          set(ReportArg::kInt, it_->ints().size(), it_->ints().data(), nullptr);
          return;
        case ReportArg::kReals:
          if (it_->reals().empty()) break;
          set(ReportArg::kReal, it_->reals().size(), nullptr, it_->reals().data());
          return;
      }
    }
  }
  void set(ReportArg::Kind k, std::size_t n, const int* ints, const double* reals) {
    kind_ = k;
    left_ = n;
    ints_ = ints;
    reals_ = reals;
  }

  const ReportArg* it_;
  const ReportArg* end_;
  ReportArg::Kind kind_ = ReportArg::kInt;
  std::size_t left_ = 0;
  const int* ints_ = nullptr;
  const double* reals_ = nullptr;
};

}  // namespace

namespace {
constexpr std::size_t kFieldCacheSize = 512;  // a power of two
// Room beyond a pass of a layout: its line end, the whole-entry copy of a cached field, the
// fixed-width copy of a text or blank item, and the 32 bytes a padded field may write.
constexpr std::size_t kSlack = 64;
static_assert(kSlack >= kCopyWidth + 2);
}  // namespace

Report::Report(std::ostream& out, std::size_t block)
    : out_(out),
      block_(block),
      slots_(64),
      field_cache_(std::make_unique<FieldCacheEntry[]>(kFieldCacheSize)) {
  // A whole block and a few statements beyond it, from the start: the memory of a run does not
  // depend on the length of its report.
  cap_ = block_ + 4096;
  buf_.reset(new char[cap_]);  // not cleared: pages a short report never reaches stay untouched
}

// What is still held goes out; a failure stays in the state of the stream for its owner.
Report::~Report() {
  if (!failed_ && len_ > 0) out_.write(buf_.get(), static_cast<std::streamsize>(len_));
}

void Report::put(const char* data, std::size_t n) {
  out_.write(data, static_cast<std::streamsize>(n));
  if (!out_) {
    failed_ = true;
    len_ = 0;
    throw ReportWriteError();
  }
}

void Report::flush() {
  if (failed_) throw ReportWriteError();
  const std::size_t n = len_;
  len_ = 0;
  if (n > 0) put(buf_.get(), n);
  out_.flush();
  if (!out_) throw ReportWriteError();
}

// Only a statement far longer than any line of a report makes the buffer grow.
void Report::reserve(std::size_t more) {
  if (len_ + more <= cap_) return;
  const std::size_t cap = std::max(2 * cap_, len_ + more);
  std::unique_ptr<char[]> grown(new char[cap]);
  std::memcpy(grown.get(), buf_.get(), len_);
  buf_ = std::move(grown);
  cap_ = cap;
}

// The real field at `at` (the buffer has room after it), from the cache of recent fields when
// it holds this value in this width and digits.
inline void Report::put_real(char* at, double value, int w, int d) {
  if (w > kFieldCacheText) {
    put_gfield_padded(at, value, w, d);
    return;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t h = (bits ^ (bits >> 29) ^ (bits >> 47)) * 0x9E3779B97F4A7C15ull;
  FieldCacheEntry& e = field_cache_[(h >> 40) & (kFieldCacheSize - 1)];
  const std::uint32_t format = static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(d) << 16;
  if (e.bits == bits && e.format == format) {
    std::memcpy(at, e.text, sizeof e.text);  // the field is w bytes; the rest is overwritten
    return;
  }
  put_real_new(e, at, value, w, d);
}

// A field the cache does not hold: written, and kept in place of the entry's.
void Report::put_real_new(FieldCacheEntry& e, char* at, double value, int w, int d) {
  put_gfield_padded(at, value, w, d);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  e.bits = bits;
  e.format = static_cast<std::uint32_t>(w) | static_cast<std::uint32_t>(d) << 16;
  std::memcpy(e.text, at, sizeof e.text);
}

Report::Slot& Report::slot(const char* key) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = (reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> 40 & mask;
  while (slots_[i].key != nullptr && slots_[i].key != key) i = (i + 1) & mask;
  return slots_[i];
}

const ParsedLayout& Report::compile(std::string_view layout) {
  for (const auto& p : layouts_) {
    if (p->text == layout) return *p;
  }
  auto p = std::make_unique<ParsedLayout>();
  p->text.assign(layout);
  LayoutParser(*p).parse();
  p->padded = p->text + std::string(kCopyWidth, ' ');
  layouts_.push_back(std::move(p));
  return *layouts_.back();
}

// A literal's slot is trusted on its address and length: a literal's text never changes, and
// a view of the same text under the same address and length is that text. A view whose text
// may change is compared in full. A miss compiles the layout (or finds it compiled under
// another address) and takes the slot.
const ParsedLayout& Report::parsed(std::string_view layout, bool literal) {
  Slot& s = slot(layout.data());
  if (s.key != nullptr && s.layout->text.size() == layout.size() &&
      (literal || s.layout->text == layout))
    return *s.layout;
  const ParsedLayout& p = compile(layout);
  if (s.key != nullptr) {
    s.layout = &p;
    return p;
  }
  // Kept at most half full, so that a probe ends soon at an empty slot.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& o : old) {
      if (o.key != nullptr) slot(o.key) = o;
    }
  }
  Slot& fresh = slot(layout.data());
  fresh.key = layout.data();
  fresh.layout = &p;
  ++used_;
  return p;
}

void Report::write(Layout layout, std::initializer_list<ReportArg> values) {
  write_parsed(parsed(layout.text(), true), values);
}

void Report::write_parsed(const ParsedLayout& p, std::initializer_list<ReportArg> values) {
  // A statement boundary: an interrupted run ends here, its report holding whole lines.
  check_interrupt();
  if (failed_ || !out_) {
    failed_ = true;
    throw ReportWriteError();
  }
  const char* text = p.padded.data();
  const Item* const items = p.items.data();
  const std::size_t count = p.items.size();
  ValueCursor v(values.begin(), values.end());
  const std::size_t start = len_;
  reserve(p.pass_bytes + kSlack);
  char* b = buf_.get();
  std::size_t n = len_;
  std::size_t i = 0;
  for (;;) {
    if (i == count) {
      if (v.done()) break;
      if (!p.values_after_restart) {
        len_ = start;
        throw std::invalid_argument("report layout '" + p.text +
                                    "': values left over and no value field to take them");
      }
      b[n++] = '\r';
      b[n++] = '\n';
      len_ = n;
      reserve(p.pass_bytes + kSlack);
      b = buf_.get();
      i = p.restart;
      continue;
    }
    const Item& it = items[i];
    if (it.kind == ItemKind::kInt || it.kind == ItemKind::kReal) {
      if (v.done()) break;
      const bool is_int = it.kind == ItemKind::kInt;
      if (is_int != (v.kind() == ReportArg::kInt)) {
        len_ = start;
        throw std::invalid_argument(
            "report layout '" + p.text +
            "': " + (is_int ? "real value for an I field" : "integer value for a G field"));
      }
      if (is_int) {
        n = static_cast<std::size_t>(put_ifield(b + n, v.int_value(), it.a) - b);
      } else {
        put_real(b + n, v.real_value(), it.a, it.b);
        n += static_cast<std::size_t>(it.a);
      }
      v.next();
    } else if (it.kind == ItemKind::kText) {
      const auto len = static_cast<std::size_t>(it.b);
      if (len <= kCopyWidth) {
        std::memcpy(b + n, text + it.a, kCopyWidth);
      } else {
        std::memcpy(b + n, text + it.a, len);
      }
      n += len;
    } else if (it.kind == ItemKind::kBlanks) {
      const auto len = static_cast<std::size_t>(it.a);
      if (len <= kCopyWidth) {
        std::memcpy(b + n, kBlankRun, kCopyWidth);
      } else {
        std::memset(b + n, ' ', len);
      }
      n += len;
    } else {
      b[n++] = '\r';
      b[n++] = '\n';
    }
    ++i;
  }
  b[n++] = '\r';
  b[n++] = '\n';
  len_ = n;
  if (block_ == 0) {
    len_ = 0;
    put(b, n);
  } else if (n >= block_) {
    // Whole blocks go out; the rest moves to the front for the next statements.
    const std::size_t out = n - n % block_;
    put(b, out);
    std::memmove(b, b + out, n - out);
    len_ = n - out;
  }
}

}  // namespace nlbar
