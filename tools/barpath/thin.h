// The increments of a run kept for the plots and the page in bounded memory: a run longer than
// a limit is thinned as it is read, every second of the ordinary increments dropped each time
// the limit is reached, while the increments that tell the path's shape are kept: increment 0
// (the state the run started from), the first and the last, failed ones, limit points and turning
// points (where the load factor or a displacement changes direction), the increments where the sign
// rule, the switch to arc length or the count of negative pivots changes. Only a run that has more
// of those than half the limit has them thinned too. Increments asked for by number (--inc) count
// as shape ones.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "tools/barpath/extract.h"

namespace barpath {

class RowStore {
 public:
  // `limit`: the increments the run made that are kept at most (increment 0 comes on top);
  // `wanted`: the increment numbers always kept (none when null); it must outlive the store.
  explicit RowStore(std::size_t limit, const std::set<int>* wanted = nullptr)
      : limit_(limit < 4 ? 4 : limit), wanted_(wanted) {}
  // The next increment of the run.
  void add(Row&& r);
  // The increments kept, in order; the store is empty after.
  std::vector<Row> take();
  // Increments added so far, and whether some of them were dropped.
  std::size_t seen() const { return seen_; }
  bool thinned() const { return thinned_; }

 private:
  struct Kept {
    Row row;
    std::size_t index;  // among all increments added
    bool shape;         // an increment that tells the shape of the path
    bool fixed;         // increment 0 or the first increment made: never dropped
  };
  // Whether the increment at `index` is kept when it is no shape increment.
  bool on_stride(std::size_t index) const { return index % every_ == 0; }
  void settle(const Row& next);
  void thin();

  std::size_t limit_;
  const std::set<int>* wanted_;
  std::size_t seen_ = 0;
  std::size_t every_ = 1;  // ordinary increments kept: those whose index it divides
  bool thinned_ = false;
  std::vector<Kept> kept_;
  // The last increment on the path (not failed), kept until the next one tells whether it is
  // a turning point; its values (load factor, DT(1..5)) and each one's last direction.
  std::optional<std::size_t> open_;  // its index
  std::array<double, 6> last_{};
  std::array<int, 6> direction_{};  // -1, 0 (none yet), +1
  bool last_reversed_ = false, last_negative_ = false;
  bool made_any_ = false;  // an increment other than increment 0 has been added
  std::size_t start_ = 0;  // 1 once increment 0 is kept: the limit counts the increments made
};

}  // namespace barpath
