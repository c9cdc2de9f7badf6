// Replays the committed fuzz corpus (tests/fuzz/corpus/<target>/) through the fuzz targets, so
// that every seed and every input a fuzzer once found keeps being checked by the ordinary
// build, without clang. A target aborts on a broken rule, which fails this test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/fuzz/targets.cpp"
#include "tests/support/run.h"

namespace nlbar::fuzz {
void PrintTo(const NamedTarget& t, std::ostream* os) {
  *os << t.name;
}
}  // namespace nlbar::fuzz

namespace {

namespace fs = std::filesystem;

class Corpus : public testing::TestWithParam<nlbar::fuzz::NamedTarget> {};

TEST_P(Corpus, EveryStoredInputKeepsTheRules) {
  const fs::path dir =
      nlbar::test::source_path(std::string("tests/fuzz/corpus/") + GetParam().name);
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = nlbar::test::read_file(entry.path().string());
    SCOPED_TRACE(entry.path().string());
    GetParam().fn(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "no seed in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus,
                         testing::ValuesIn(nlbar::fuzz::kTargets,
                                           nlbar::fuzz::kTargets + nlbar::fuzz::kTargetCount),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
