// The messages and names of the programs barpath reads (kinds.h).
#include "tools/barpath/kinds.h"

#include "tools/barpath/extract.h"

namespace barpath {

namespace {

// The message for a file that is none of them, NUL-ended: "not a report or trace of barinc,
// barnew, baritr, bararc or bartruss".
constexpr std::string_view kNotARunHead = "not a report or trace of ";
constexpr std::size_t not_a_run_size() {
  std::size_t n = kNotARunHead.size() + 1;
  for (std::string_view k : kKinds) n += k.size() + 4;
  return n;
}
constexpr auto kNotARunText = [] {
  std::array<char, not_a_run_size()> t{};
  std::size_t n = 0;
  auto put = [&](std::string_view s) {
    for (char c : s) t[n++] = c;
  };
  put(kNotARunHead);
  for (std::size_t k = 0; k < kKindCount; ++k) {
    if (k > 0) put(k + 1 == kKindCount ? " or " : ", ");
    put(kKinds[k]);
  }
  return t;
}();

}  // namespace

const char* const kNotARun = kNotARunText.data();

const char* program_name(Program p) {
  return kKinds[static_cast<std::size_t>(p)].data();
}

std::optional<Program> program_named(std::string_view name) {
  for (std::size_t k = 0; k < kKindCount; ++k)
    if (kKinds[k] == name) return static_cast<Program>(k);
  return std::nullopt;
}

}  // namespace barpath
