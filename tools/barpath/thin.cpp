// Thinning a long run as it is read (thin.h).
#include "tools/barpath/thin.h"

#include <algorithm>

namespace barpath {

namespace {

std::array<double, 6> values(const Row& r) {
  std::array<double, 6> v{r.load_factor};
  for (int k = 0; k < 5; ++k) v[k + 1] = r.dt[k].value_or(0.0);
  return v;
}

}  // namespace

// The open increment (the last on the path) is a turning point when `next` moves any of its
// values the other way than that value last moved; it stays when it is one, or is the
// stride's, and goes otherwise.
void RowStore::settle(const Row& next) {
  const std::array<double, 6> v = values(next);
  bool turn = false;
  for (int k = 0; k < 6; ++k) {
    const int d = v[k] > last_[k] ? 1 : v[k] < last_[k] ? -1 : 0;
    if (d == 0) continue;
    turn = turn || (open_ && direction_[k] == -d);
    direction_[k] = d;
  }
  last_ = v;
  if (!open_) return;
  auto it =
      std::find_if(kept_.rbegin(), kept_.rend(), [&](const Kept& k) { return k.index == *open_; });
  if (it != kept_.rend()) {
    it->shape = it->shape || turn;
    if (!it->shape && !on_stride(it->index)) {
      kept_.erase(std::next(it).base());
      thinned_ = true;
    }
  }
  open_.reset();
}

void RowStore::add(Row&& r) {
  const std::size_t index = seen_++;
  const bool negative = r.neg_pivots.value_or(0) > 0;
  const bool fixed = r.inc == 0 || !made_any_;
  made_any_ = made_any_ || r.inc != 0;
  start_ += r.inc == 0;
  bool shape = fixed || r.failed || r.switched || r.bifurcation ||
               r.sign_reversed != last_reversed_ || negative != last_negative_ ||
               (wanted_ && wanted_->count(r.inc));
  last_reversed_ = r.sign_reversed, last_negative_ = negative;
  if (!r.failed) {
    settle(r);
    open_ = index;
  }
  kept_.push_back({std::move(r), index, shape, fixed});
  if (kept_.size() > limit_ + start_) thin();
}

// Drops every second shape increment (never a fixed one or the open one) while they are more
// than half the limit, then halves the ordinary increments (never the open one) until the
// store is three quarters full at most.
void RowStore::thin() {
  thinned_ = true;
  const auto fixed = [&](const Kept& k) { return k.fixed || (open_ && k.index == *open_); };
  const auto count = [&](bool shape) {
    return static_cast<std::size_t>(std::count_if(
        kept_.begin(), kept_.end(), [&](const Kept& k) { return k.shape == shape && !fixed(k); }));
  };
  while (count(true) > limit_ / 2) {
    bool drop = false;
    std::erase_if(kept_, [&](const Kept& k) { return k.shape && !fixed(k) && (drop = !drop); });
  }
  while (kept_.size() > limit_ / 2 + limit_ / 4 + start_ && count(false) > 0) {
    every_ *= 2;
    std::erase_if(kept_,
                  [&](const Kept& k) { return !k.shape && !fixed(k) && !on_stride(k.index); });
  }
}

std::vector<Row> RowStore::take() {
  std::vector<Row> out;
  out.reserve(kept_.size());
  for (Kept& k : kept_) out.push_back(std::move(k.row));
  kept_.clear();
  return out;
}

}  // namespace barpath
