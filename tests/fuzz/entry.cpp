// The libFuzzer entry of one fuzz binary; build.sh compiles it once per target with
// NLBAR_FUZZ_TARGET set to the target's function name.
#include "tests/fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return nlbar::fuzz::NLBAR_FUZZ_TARGET(data, size);
}
