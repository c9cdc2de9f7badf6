// The libFuzzer entry of one fuzz binary; build.sh compiles it once per target with
// NLBAR_FUZZ_TARGET set to the target's name (one of targets.h's kTargets).
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/fuzz/targets.h"

namespace {

nlbar::fuzz::Target target_named(std::string_view name) {
  for (std::size_t k = 0; k < nlbar::fuzz::kTargetCount; ++k)
    if (nlbar::fuzz::kTargets[k].name == name) return nlbar::fuzz::kTargets[k].fn;
  std::fprintf(stderr, "no fuzz target %s\n", NLBAR_FUZZ_TARGET);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const nlbar::fuzz::Target target = target_named(NLBAR_FUZZ_TARGET);
  return target(data, size);
}
