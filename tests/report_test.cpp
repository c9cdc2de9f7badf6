// The layout writer: how a statement walks its layout, reuses it when values remain, ends its
// lines, and rejects malformed layouts and values of the wrong type. Expected lines are put
// together by hand from the field rules (G13.5 of 1.0 is "   1.0000    " and so on).
#include "common/report/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "common/report/gfield.h"
#include "common/types/types.h"

namespace nlbar {
namespace {

using namespace std::string_view_literals;

// Runs one statement and returns its lines, each checked to end in CR LF.
std::vector<std::string> lines_of(std::string_view layout,
                                  std::initializer_list<ReportArg> values) {
  std::ostringstream os;
  Report r(os);
  r.write(layout, values);
  const std::string s = os.str();
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t end = s.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "line without CR LF: [" << s.substr(at) << "]";
    if (end == std::string::npos) break;
    lines.push_back(s.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

using Lines = std::vector<std::string>;

const std::string g1 = "   1.0000    ";  // 1.0 in G13.5
const std::string g2 = "   2.0000    ";
const std::string g3 = "   3.0000    ";
const std::string g4 = "   4.0000    ";
const std::string g5 = "   5.0000    ";

TEST(Report, StopsAtFirstValueFieldWithoutValue) {
  // The text before the unfilled field is written; the text after it is not.
  EXPECT_EQ(lines_of(R"(1X "A = " G13.5 " B = " G13.5 " C")", {1.0}),
            (Lines{" A = " + g1 + " B = "}));
  // With every field filled the trailing text runs to the end of the layout.
  EXPECT_EQ(lines_of(R"(1X "A = " G13.5 " B = " G13.5 " C")", {1.0, 2.0}),
            (Lines{" A = " + g1 + " B = " + g2 + " C"}));
  // Text after the last value field is written up to the next value field.
  EXPECT_EQ(lines_of(R"(/ 1X "X CO-ORD OF NODE 1 = " G13.5 1X "X CO-ORD OF NODE 2 = " G13.5)",
                     {1.0, 2.0}),
            (Lines{"", " X CO-ORD OF NODE 1 = " + g1 + " X CO-ORD OF NODE 2 = " + g2}));
  // No values: everything up to the first value field, then the line is ended.
  EXPECT_EQ(lines_of(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)", {}),
            (Lines{"", " TOTAL DISPS ARE", " "}));
}

TEST(Report, SlashesAndEmptyLines) {
  EXPECT_EQ(lines_of("/", {}), (Lines{"", ""}));
  EXPECT_EQ(lines_of(R"(/ 1X "A")", {}), (Lines{"", " A"}));
  EXPECT_EQ(lines_of(R"(/ / 1X "INC = " I5)", {3}), (Lines{"", "", " INC =     3"}));
  EXPECT_EQ(lines_of(R"(// 1X "B")", {}), (Lines{"", "", " B"}));
  EXPECT_EQ(lines_of(R"(1X "HEAD" /)", {}), (Lines{" HEAD", ""}));
  EXPECT_EQ(lines_of("", {}), (Lines{""}));
  // Trailing blanks are kept.
  EXPECT_EQ(lines_of(R"(1X "ETAS  " 3X)", {}), (Lines{" ETAS     "}));
}

// Text and blank items of every length around the 32 bytes the writer copies in one piece, each
// followed by a field, so that whatever a piece writes beyond an item is seen to be written over.
TEST(Report, TextsAndBlanksOfEveryLengthAroundTheCopyWidth) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (std::size_t n = 28; n <= 36; ++n) {
    const std::string text = letters.substr(0, n);
    SCOPED_TRACE(n);
    EXPECT_EQ(lines_of(std::to_string(n) + "X I2 \"" + text + "\" I2 \"" + text + "\"", {7, 8}),
              (Lines{std::string(n, ' ') + " 7" + text + " 8" + text}));
  }
}

TEST(Report, WholeLayoutReusedWhenValuesRemain) {
  // Five values through four fields: the heading comes round again with the fifth.
  EXPECT_EQ(
      lines_of(R"(/ 1X "OUT-OF-BAL. FORCE VECTOR = " / 1X 4G13.5)", {1.0, 2.0, 3.0, 4.0, 5.0}),
      (Lines{"", " OUT-OF-BAL. FORCE VECTOR = ", " " + g1 + g2 + g3 + g4, "",
             " OUT-OF-BAL. FORCE VECTOR = ", " " + g5}));
  // A layout without slashes gives one line per pass.
  EXPECT_EQ(lines_of("1X 2I3", {1, 2, 3, 4, 5}), (Lines{"   1  2", "   3  4", "   5"}));
}

TEST(Report, ReuseFromLastTopLevelGroup) {
  const std::string e = "   1.00    ";  // 1.0 in G11.3
  const std::vector<double> v(8, 1.0);
  EXPECT_EQ(lines_of(R"(/ 1X "ETAS  " (6G11.3))", {std::span<const double>(v)}),
            (Lines{"", " ETAS  " + e + e + e + e + e + e, e + e}));
  // The last of two top-level groups is the one used again; a nested group does not count.
  EXPECT_EQ(lines_of(R"((1X "A" I2) "B" (1X (I2)))", {1, 2, 3, 4}),
            (Lines{" A 1B  2", "  3", "  4"}));
  // A repeated group is expanded in full and reused as a whole; the 1X of its second copy
  // comes before the field that finds no value, so it is written.
  EXPECT_EQ(lines_of(R"("H" 2(1X I1))", {1, 2, 3}), (Lines{"H 1 2", " 3 "}));
}

TEST(Report, RunsFromSpansAndMixedValues) {
  Vec dt{};
  for (int i = 0; i < 5; ++i) dt[i] = i + 1.0;
  IVec ibc{};
  ibc[0] = 1;
  ibc[1] = -1;
  EXPECT_EQ(lines_of(R"(/ 1X "TOTAL DISPS ARE" / 1X 6G13.5)", {first(dt, 4)}),
            (Lines{"", " TOTAL DISPS ARE", " " + g1 + g2 + g3 + g4}));
  EXPECT_EQ(lines_of("1X 5I5", {first(ibc, 3)}), (Lines{"     1   -1    0"}));
  // Scalars and runs mix in order; an empty run contributes nothing.
  EXPECT_EQ(lines_of(R"(1X I2 3G13.5 I2)", {7, first(dt, 0), first(dt, 3), 9}),
            (Lines{"  7" + g1 + g2 + g3 + " 9"}));
}

TEST(Report, StatementsFollowEachOtherWithCrLf) {
  std::ostringstream os;
  Report r(os);
  for (int k = 0; k < 2; ++k)
    r.write(R"(/ 1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, k, 0.5);
  r.write(R"(1X "END")"_layout);
  EXPECT_EQ(os.str(),
            "\r\n ITERN. NO. =     0 CONV. FAC. =    .50000    \r\n"
            "\r\n ITERN. NO. =     1 CONV. FAC. =    .50000    \r\n"
            " END\r\n");
}

// A literal layout's items, padded text and restart point are a constant made while the test is
// compiled: statements through it give the lines the layout rules give.
TEST(Report, LiteralLayoutsKeepTextsGroupsAndRestart) {
  std::ostringstream os;
  Report r(os);
  const std::vector<double> v(8, 1.0);
  const std::string e = "   1.00    ";  // 1.0 in G11.3
  r.write(R"(/ 1X "ETAS  " (6G11.3))"_layout, std::span<const double>(v));
  r.write(R"("H" 2(1X I1))"_layout, 1, 2, 3);
  // A text longer than the piece the writer copies at once, a field right after it.
  r.write(R"("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop" I2 / 40X "Z")"_layout, 7);
  EXPECT_EQ(os.str(), "\r\n ETAS  " + e + e + e + e + e + e + "\r\n" + e + e + "\r\n" +
                          "H 1 2\r\n 3 \r\n" + "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop 7\r\n" +
                          std::string(40, ' ') + "Z\r\n");
}

TEST(Report, RejectsMalformedLayouts) {
  const char* bad[] = {
      R"(1X "open)", "(I5", "I5)", "G13",  "G13.",  "G.5", "I",       "X",
      "5",           "0X",  "I0",  "G0.5", "G13.0", "Q5",  "1X ; I5", "2(",
  };
  for (const char* layout : bad) {
    std::ostringstream os;
    Report r(os);
    EXPECT_THROW(r.write(layout, {}), std::invalid_argument) << layout;
  }
  // Commas separate items as blanks do.
  EXPECT_EQ(lines_of(R"(1X,"A",I2)", {4}), (Lines{" A 4"}));
}

TEST(Report, RejectsValuesOfWrongTypeOrWithNowhereToGo) {
  std::ostringstream os;
  Report r(os);
  EXPECT_THROW(r.write("I5"sv, {1.0}), std::invalid_argument);
  EXPECT_THROW(r.write("G13.5"sv, {1}), std::invalid_argument);
  const double d[] = {1.0};
  EXPECT_THROW(r.write("I5"sv, {std::span<const double>(d)}), std::invalid_argument);
  EXPECT_THROW(r.write(R"(1X "NO FIELDS")"sv, {1}), std::invalid_argument);
  EXPECT_THROW(r.write(R"(I5 (1X "A"))"sv, {1, 2}), std::invalid_argument);
  // A rejected statement leaves nothing half-written behind it.
  r.write(R"(1X "OK")"sv);
  EXPECT_EQ(os.str(), " OK\r\n");
}

// The writer keeps recently written real fields: the same value in another field, values that
// share a cache slot, and values written again after others took their slots must all come out
// as the field itself.
TEST(Report, RepeatedValuesInAnyFieldMatchTheFieldItself) {
  std::mt19937_64 rng(7);
  // Non-finite values, and values whose text is wider than G8.5 (asterisks there, text in the
  // other widths of the same digits).
  std::vector<double> values = {1.0,      -1.0,      0.0,         -0.0,   0.5,
                                1.03125,  99999.5,   -123456.0,   1e-120, -1e-120,
                                HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (int i = 0; i < 3000; ++i) {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(
        std::ldexp(static_cast<double>(rng() % 2000) - 1000.0, -static_cast<int>(rng() % 12)));
  }
  std::ostringstream os;
  Report r(os);
  std::string expected;
  for (int pass = 0; pass < 3; ++pass) {
    for (double v : values) {
      r.write("G13.5 G12.5 G13.4 G11.3 G13.5 G8.5 G13.5 G8.5"_layout, v, v, v, v, v, v, v, v);
      expected += gfield(v, 13, 5) + gfield(v, 12, 5) + gfield(v, 13, 4) + gfield(v, 11, 3) +
                  gfield(v, 13, 5) + gfield(v, 8, 5) + gfield(v, 13, 5) + gfield(v, 8, 5) + "\r\n";
    }
  }
  EXPECT_EQ(os.str(), expected);
}

// A report of many statements of every kind: text, blanks, empty lines, integers and reals of
// several widths, a statement that reuses its layout, and a row longer than the small blocks.
void write_mixed_report(Report& r, int repeats) {
  const double row[] = {1.0, -2.5, 0.0, 99999.5, 1.03125e-7, -123456.0, 7.0, 0.5};
  for (int k = 0; k < repeats; ++k) {
    r.write(R"(/ / 1X "INC = " I5 " LD. FACTOR = " G12.5)"_layout, k, 0.25 * k);
    r.write(R"(1X "ITERN. NO. = " I5 " CONV. FAC. = " G13.5)"_layout, k % 7, 1.0 / (k + 3));
    r.write(R"(/ 1X "TOTAL DISPS. ARE" / 1X 4G13.5)"_layout, std::span<const double>(row));
    r.write(R"(1X 3(I3 2X G11.3))"_layout, 1, -0.001 * k, 22, 3.5, 333, 1e5 + k);
    r.write(R"(4X "AN =" G13.4 10X)"_layout, -934.11 + k);
  }
}

// Records every write that reaches it, and takes no more than `room` bytes in all: a device
// that fills up part of the way through a write, as a full disk does.
class Device : public std::streambuf {
 public:
  explicit Device(std::size_t room = std::string::npos) : room_(room) {}
  std::string taken;
  std::vector<std::size_t> writes;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    writes.push_back(static_cast<std::size_t>(n));
    const std::size_t fits = std::min(static_cast<std::size_t>(n), room_ - taken.size());
    taken.append(s, fits);
    return static_cast<std::streamsize>(fits);
  }
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    const char ch = static_cast<char>(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  std::size_t room_;
};

std::string unbuffered_report(int repeats) {
  std::ostringstream os;
  Report r(os);
  write_mixed_report(r, repeats);
  return os.str();
}

// Blocks of 1 to 97 bytes put a block boundary at every position inside the fields, texts and
// line ends of the report's statements, and one real block size shows it on a report larger
// than the block. Whatever the block, the bytes are those of the report written statement by
// statement; only whole blocks go out before the flush, and the stream always holds a prefix.
// With the block writer the blocks are written by its thread while the statements go on into
// the other buffer, so every boundary also falls inside a statement that swaps the buffers;
// the stream is looked at once the report has been flushed.
class ReportBlocks : public ::testing::TestWithParam<bool> {};

TEST_P(ReportBlocks, SameReportAtEveryBlockSize) {
  const bool background = GetParam();
  const std::string small = unbuffered_report(12);
  std::vector<std::size_t> blocks;
  for (std::size_t b = 1; b <= 97; ++b) blocks.push_back(b);
  blocks.push_back(small.size() - 1);
  blocks.push_back(small.size() + 1);  // never fills: all of it goes out at the flush
  for (const std::size_t block : blocks) {
    SCOPED_TRACE(block);
    Device device;
    std::ostream out(&device);
    {
      Report r(out, block, background);
      write_mixed_report(r, 12);
      if (!background) {
        ASSERT_EQ(device.taken, small.substr(0, device.taken.size()));
        ASSERT_EQ(device.taken.size() % block, 0u);
      }
      r.flush();
    }
    ASSERT_EQ(device.taken, small);
    for (std::size_t i = 0; i + 1 < device.writes.size(); ++i)
      ASSERT_EQ(device.writes[i] % block, 0u) << "write " << i;
  }
  const std::string large = unbuffered_report(7000);
  ASSERT_GT(large.size(), 2 * kReportBlock + 1000);
  Device device;
  std::ostream out(&device);
  {
    Report r(out, kReportBlock, background);
    write_mixed_report(r, 7000);
    // Destroyed without a flush: what it still holds goes out all the same.
  }
  EXPECT_EQ(device.taken, large);
  // Two whole blocks, then the rest.
  ASSERT_EQ(device.writes.size(), 3u);
  EXPECT_EQ(device.writes[0], kReportBlock);
  EXPECT_EQ(device.writes[1], kReportBlock);
}

// The device fills up at every byte of the first blocks and in the middle of later ones: the
// statement that sends the failing block (or the flush, for the last part) throws, the device
// holds the start of the report, and every later statement and flush throws as well. With the
// block writer the failure is found one block later, when the next block is handed over; what
// the device holds is the same.
TEST_P(ReportBlocks, FailedWriteMidBlockIsFoundAndSticks) {
  const bool background = GetParam();
  const std::string whole = unbuffered_report(12);
  for (const std::size_t block : {std::size_t{7}, std::size_t{64}, std::size_t{1000}}) {
    for (std::size_t room = 0; room < whole.size(); room += room < 200 ? 1 : 37) {
      SCOPED_TRACE(testing::Message() << "block " << block << ", room " << room);
      Device device(room);
      std::ostream out(&device);
      Report r(out, block, background);
      bool thrown = false;
      try {
        write_mixed_report(r, 12);
      } catch (const ReportWriteError&) {
        thrown = true;
      }
      if (!thrown) {
        EXPECT_THROW(r.flush(), ReportWriteError);
      }
      ASSERT_EQ(device.taken, whole.substr(0, room));
      EXPECT_THROW(r.write(R"(1X "MORE")"_layout), ReportWriteError);
      EXPECT_THROW(r.flush(), ReportWriteError);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writer, ReportBlocks, ::testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "BlockWriterThread" : "RunThread";
                         });

}  // namespace
}  // namespace nlbar
