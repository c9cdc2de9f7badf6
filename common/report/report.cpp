// The report writer: a statement's values run through the items of its compiled layout
// (common/report/layout.h), each appended in place in the output buffer.
#include "common/report/report.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/output/block_writer.h"
#include "common/output/fixed_copies.h"
#include "common/report/layout.h"
#include "common/stop/interrupt.h"

namespace nlbar {

namespace {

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
// Room beyond a pass of a layout: its line end, and what the fixed-size copies of a text or
// blank item and of a cached field's blanks and text write beyond the item.
constexpr std::size_t kSlack = 64;
static_assert(kSlack >= kCopyWidth + 2);
static_assert(kBlankPieceWidth >= kCopyWidth);
}  // namespace

Report::Report(std::ostream& out, std::size_t block, bool background)
    : out_(out),
      block_(block),
      background_(background && block > 0),
      field_cache_(std::make_unique<FieldCacheEntry[]>(kFieldCacheSize)) {
  // A whole block and a few statements beyond it, from the start: the memory of a run does not
  // depend on the length of its report.
  cap_ = block_ + 4096;
  buf_.reset(new char[cap_]);  // not cleared: pages a short report never reaches stay untouched
}

// What is still held goes out; a failure stays in the state of the stream for its owner.
Report::~Report() {
  if (writer_) {
    if (!writer_->wait()) failed_ = true;
    writer_.reset();
  }
  if (!failed_ && len_ > 0) out_.write(buf_.get(), static_cast<std::streamsize>(len_));
}

void Report::lost() {
  failed_ = true;
  len_ = 0;
  throw ReportWriteError();
}

void Report::put(const char* data, std::size_t n) {
  out_.write(data, static_cast<std::streamsize>(n));
  if (!out_) lost();
}

// The writer and its second buffer come with the first full block, so a short report never
// has either. Without the memory or a thread the blocks are written here, as without one.
bool Report::start_writer() {
  if (writer_) return true;
  if (!background_) return false;
  try {
    spare_.reset(new char[cap_]);
    spare_cap_ = cap_;
    writer_ = std::make_unique<BlockWriter>(out_);
  } catch (const std::exception&) {
    background_ = false;
    spare_.reset();
    return false;
  }
  return true;
}

// Whole blocks go out; the rest moves to the front of a buffer for the next statements.
void Report::send_blocks(std::size_t n) {
  const std::size_t out = n - n % block_;
  if (start_writer()) {
    // The spare buffer is free once the block in flight is written; the rest, shorter than a
    // block, goes there and this buffer goes to the writer.
    if (!writer_->wait()) lost();
    std::memcpy(spare_.get(), buf_.get() + out, n - out);
    writer_->hand_over(buf_.get(), out);
    std::swap(buf_, spare_);
    std::swap(cap_, spare_cap_);
    len_ = n - out;
    return;
  }
  char* b = buf_.get();
  put(b, out);
  std::memmove(b, b + out, n - out);
  len_ = n - out;
}

void Report::flush() {
  if (failed_) throw ReportWriteError();
  if (writer_ && !writer_->wait()) lost();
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
    put_gfield(at, value, w, d);
    return;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t h = (bits ^ (bits >> 29) ^ (bits >> 47)) * 0x9E3779B97F4A7C15ull;
  FieldCacheEntry& e = field_cache_[(h >> 40) & (kFieldCacheSize - 1)];
  if (e.bits == bits && e.d == d && e.len != 0 && e.len <= w) {
    put_cached(at, e, w);
    return;
  }
  put_real_new(e, at, value, w, d);
}

// The cached text right-justified in w columns, in two copies of the entry's size (the buffer
// has room after the field).
inline void Report::put_cached(char* at, const FieldCacheEntry& e, int w) {
  static_assert(kBlankPieceWidth >= kFieldCacheText && kSlack >= kFieldCacheText);
  std::memcpy(at, kBlankPiece, kFieldCacheText);
  std::memcpy(at + (w - e.len), e.text, kFieldCacheText);
}

// A field the cache does not hold: written, and its text kept in place of the entry's. The text
// is the same in every width, so a value written in G13.5 and then in G12.5 (a matrix before
// and after its boundary conditions) is found again.
void Report::put_real_new(FieldCacheEntry& e, char* at, double value, int w, int d) {
  char text[kGFieldTextRoom];
  const int n = gfield_text(text, value, d);
  if (n > w) {
    std::memset(at, '*', static_cast<std::size_t>(w));
    return;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  e.bits = bits;
  e.d = static_cast<std::uint16_t>(d);
  e.len = static_cast<std::uint8_t>(n);
  std::memcpy(e.text, text, kFieldCacheText);
  put_cached(at, e, w);
}

void Report::write_items(const LayoutView& p, std::span<const ReportArg> values) {
  // A statement boundary: an interrupted run ends here, its report holding whole lines.
  check_interrupt();
  // The stream is the writer's while it has a block: its failures are found at the next one.
  if (failed_ || (!writer_ && !out_)) {
    failed_ = true;
    throw ReportWriteError();
  }
  const char* text = p.padded;
  const Item* const items = p.items;
  const std::size_t count = p.count;
  ValueCursor v(values.data(), values.data() + values.size());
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
        throw std::invalid_argument("report layout '" + std::string(p.text) +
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
            "report layout '" + std::string(p.text) +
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
        std::memcpy(b + n, kBlankPiece, kCopyWidth);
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
    send_blocks(n);
  }
}

}  // namespace nlbar
