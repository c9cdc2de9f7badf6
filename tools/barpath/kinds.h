// The programs whose reports and traces barpath reads, in the order of Program: the program
// registry's entries that have a report line (programs/registry.h), checked at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "programs/registry.h"

namespace barpath {

namespace programs = nlbar::programs;

// The programs whose reports barpath reads, each in its own way, in the order of Program: the
// registry's entries that have a report line, in the registry's order (a program without one
// is not barpath's to read).
inline constexpr std::string_view kKinds[] = {"barinc", "barnew", "baritr", "bararc", "bartruss"};
inline constexpr std::size_t kKindCount = std::size(kKinds);

// The registry's index of each kind; kProgramCount for a kind the registry does not list with
// a report line.
inline constexpr std::array<std::size_t, kKindCount> kEntry = [] {
  std::array<std::size_t, kKindCount> at{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < programs::kProgramCount; ++i)
    if (!programs::kDetection[i].signature.text.empty() && k < kKindCount) at[k++] = i;
  for (; k < kKindCount; ++k) at[k] = programs::kProgramCount;
  return at;
}();

constexpr bool kinds_are_the_entries_with_report_lines() {
  std::size_t with_lines = 0;
  for (const programs::Detection& d : programs::kDetection)
    with_lines += d.signature.text.empty() ? 0 : 1;
  if (with_lines != kKindCount) return false;
  for (std::size_t k = 0; k < kKindCount; ++k)
    if (kEntry[k] == programs::kProgramCount || programs::kDetection[kEntry[k]].name != kKinds[k])
      return false;
  return true;
}
static_assert(kinds_are_the_entries_with_report_lines(),
              "barpath's Program must list the registry's programs that have a report line");

}  // namespace barpath
