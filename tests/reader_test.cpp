// Tests of the free-form reader: the accepted and rejected forms of values, how reads run over
// lines (comments, nulls, repeats, slashes, CR LF), the line numbers it reports, and its fixed
// memory on long lines and at the edges of its 64 KiB window.
#include "common/input/reader.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/stop/stop.h"

namespace {

using nlbar::InputError;
using nlbar::Reader;
using namespace std::string_literals;

// Every variable starts at this value, so a null or a slash shows as kUnchanged.
constexpr double kUnchanged = -99.0;

// Runs the reads described by `plan` on `text`: 'i' takes an integer, 'r' a real, '|' starts
// the next read (the first read starts by itself). Each value is named `name`(`index`).
std::vector<double> run(Reader& IR, const std::string& plan, const char* name = "X",
                        int index = 0) {
  std::vector<double> got;
  auto r = IR.read();
  for (char c : plan) {
    if (c == '|') {
      r = IR.read();
    } else if (c == 'i') {
      int v = static_cast<int>(kUnchanged);
      r(v, name, index);
      got.push_back(v);
    } else {
      double v = kUnchanged;
      r(v, name, index);
      got.push_back(v);
    }
  }
  r.finish();
  return got;
}

std::vector<double> run(const std::string& text, const std::string& plan) {
  std::istringstream in(text);
  Reader IR(in, "in.dat");
  return run(IR, plan);
}

struct Accepted {
  const char* what;
  std::string text;
  const char* plan;
  std::vector<double> want;
};

constexpr double U = kUnchanged;

TEST(Reader, AcceptedForms) {
  const Accepted cases[] = {
      {"real forms",
       "1 1. .5 -2.5E3 1.5d-3 1.5D-3 +4 1e5 1.5e+3 7E-2 -0.0 00012.50",
       "rrrrrrrrrrrr",
       {1, 1, .5, -2500, 1.5e-3, 1.5e-3, 4, 1e5, 1500, 7e-2, 0, 12.5}},
      {"underflow to zero and subnormal", "1e-400 -1d-400 4e-320", "rrr", {0, 0, 4e-320}},
      {"integer forms",
       "0 -7 +12 007 2147483647 -2147483648",
       "iiiiii",
       {0, -7, 12, 7, 2147483647.0, -2147483648.0}},
      {"a read over lines and blank lines", "1\n\n\n2\t\t3\n", "rrr", {1, 2, 3}},
      {"text after the values is a comment", "1 2 3 words, 4 / 5*6 ,,\n7\n", "rr|r", {1, 2, 7}},
      {"a new read starts on the next line", "1 2 3\n4 5\n6\n", "r|rr|r", {1, 4, 5, 6}},
      {"r*value", "3*7 2", "rrrr", {7, 7, 7, 2}},
      {"r*value for integers", "2*-4,3", "iii", {-4, -4, 3}},
      {"repeats left at the end of a read are dropped", "3*7\n5\n", "rr|r", {7, 7, 5}},
      {"r* alone gives nulls", "2* 5", "rrr", {U, U, 5}},
      {"r* then a comma", "2*,5", "rrr", {U, U, 5}},
      {"two commas give one null", "1,,3", "rrr", {1, U, 3}},
      {"blanks between the commas", "1, ,3", "rrr", {1, U, 3}},
      {"blanks around a comma are one separator", "1 , 2 ,3", "rrr", {1, 2, 3}},
      {"a comma opening a read is a null", "1\n,2", "r|rr", {1, U, 2}},
      {"a line end between two commas", "1,\n,3", "rrr", {1, U, 3}},
      {"slash ends the read", "1 / 2 3\n4\n", "rrr|r", {1, U, U, 4}},
      {"slash first", "/ 9\n5\n", "rr|r", {U, U, 5}},
      {"slash right after a value", "1/2\n", "rr", {1, U}},
      {"CR LF line ends", "1 a\r\n2\r\n\r\n3 x\r\n4", "r|rr|r", {1, 2, 3, 4}},
      {"no line end at the end of the file", "1 2", "rr", {1, 2}},
      {"a read with no values still uses its line", "1\n2\n", "|r", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      EXPECT_EQ(run(c.text, c.plan), c.want);
    } catch (const InputError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

struct Rejected {
  std::string text;
  const char* plan;
  const char* name;
  int index;
  const char* message;
};

TEST(Reader, RejectedFormsAndMessages) {
  const std::string too_long(101, '1');
  const Rejected cases[] = {
      {"1.5", "i", "IBC", 3, R"(in.dat, line 1: IBC(3) = "1.5": not an integer)"},
      {"x", "i", "NV", 0, R"(in.dat, line 1: NV = "x": not an integer)"},
      {"1.", "i", "NV", 0, R"(in.dat, line 1: NV = "1.": not an integer)"},
      {"1e3", "i", "NV", 0, R"(in.dat, line 1: NV = "1e3": not an integer)"},
      {"+-1", "i", "NV", 0, R"(in.dat, line 1: NV = "+-1": not an integer)"},
      {"+", "i", "NV", 0, R"(in.dat, line 1: NV = "+": not an integer)"},
      {"0x10", "i", "NV", 0, R"(in.dat, line 1: NV = "0x10": not an integer)"},
      {"2147483648", "i", "NV", 0,
       R"(in.dat, line 1: NV = "2147483648": out of range for an integer)"},
      {"-2147483649", "i", "NV", 0,
       R"(in.dat, line 1: NV = "-2147483649": out of range for an integer)"},
      {"1..2", "r", "EA", 0, R"(in.dat, line 1: EA = "1..2": not a real number)"},
      {"1e", "r", "EA", 0, R"(in.dat, line 1: EA = "1e": not a real number)"},
      {"1d+", "r", "EA", 0, R"(in.dat, line 1: EA = "1d+": not a real number)"},
      {"inf", "r", "EA", 0, R"(in.dat, line 1: EA = "inf": not a real number)"},
      {"nan", "r", "EA", 0, R"(in.dat, line 1: EA = "nan": not a real number)"},
      {"0x1p3", "r", "EA", 0, R"(in.dat, line 1: EA = "0x1p3": not a real number)"},
      {".", "r", "EA", 0, R"(in.dat, line 1: EA = ".": not a real number)"},
      {"e5", "r", "EA", 0, R"(in.dat, line 1: EA = "e5": not a real number)"},
      {"1.5+3", "r", "EA", 0, R"(in.dat, line 1: EA = "1.5+3": not a real number)"},
      {"+-1", "r", "EA", 0, R"(in.dat, line 1: EA = "+-1": not a real number)"},
      {"1e400", "r", "EA", 0, R"(in.dat, line 1: EA = "1e400": out of range for a real number)"},
      {"-1.8D308", "r", "EA", 0,
       R"(in.dat, line 1: EA = "-1.8D308": out of range for a real number)"},
      {"1\n\n2.5 3\n", "ii", "IBC", 3, R"(in.dat, line 3: IBC(3) = "2.5": not an integer)"},
      {"2*1.5", "ri", "IBC", 3, R"(in.dat, line 1: IBC(3) = "2*1.5": not an integer)"},
      {"0*1", "i", "NV", 0,
       R"(in.dat, line 1: NV = "0*1": the repeat count must be a positive whole number)"},
      {"*1", "i", "NV", 0,
       R"(in.dat, line 1: NV = "*1": the repeat count must be a positive whole number)"},
      {"-2*1", "i", "NV", 0,
       R"(in.dat, line 1: NV = "-2*1": the repeat count must be a positive whole number)"},
      {"1 2\n", "rrr", "SPRK", 1,
       R"(in.dat, line 1: end of file where the real SPRK(1) was expected)"},
      {"1 2", "rrr", "SPRK", 1,
       R"(in.dat, line 1: end of file where the real SPRK(1) was expected)"},
      {"1\n\n\n", "r|r", "SPRK", 1,
       R"(in.dat, line 3: end of file where the real SPRK(1) was expected)"},
      {"", "r", "EA", 0, R"(in.dat, line 1: end of file where the real EA was expected)"},
      {"1\n\0 2"s, "rr", "EA", 0,
       R"(in.dat, line 2: EA = byte 0x00: a control character, not a real number)"},
      {"1\x01", "i", "NV", 0,
       R"(in.dat, line 1: NV = byte 0x01: a control character, not an integer)"},
      {"1\r2", "rr", "EA", 0,
       R"(in.dat: line ends are CR only; save it with LF or CR LF line ends)"},
      {"\x7f", "r", "EA", 0,
       R"(in.dat, line 1: EA = byte 0x7F: a control character, not a real number)"},
      {"\n" + too_long, "r", "EA", 0,
       R"(in.dat, line 2: EA = "1111111111111111"...: longer than 100 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    Reader IR(in, "in.dat");
    try {
      run(IR, c.plan, c.name, c.index);
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The longest value accepted is 100 characters; 99 leading zeros do not change it.
// The text after a read's last value is looked at when the read is finished, not before and
// not twice: a warning then, a refusal under --strict, and nothing from a moved-from read.
TEST(Reader, FinishLooksAtTheTextAfterTheLastValue) {
  const std::string warning =
      "p: in.dat, line 1: N = 1 is followed by \"2\", which is not read: a decimal comma, or one "
      "value too many?\n";
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict);
    std::istringstream in("1 2\n3\n");
    std::ostringstream err;
    Reader IR(in, "in.dat");
    IR.set_warnings({.err = &err, .program = "p", .strict = strict});
    auto r = IR.read();
    int n = 0;
    r(n, "N");
    EXPECT_EQ(err.str(), "");
    auto moved = std::move(r);
    r.finish();
    EXPECT_EQ(err.str(), "");
    if (strict) {
      try {
        moved.finish();
        ADD_FAILURE() << "no refusal";
      } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "in.dat, line 1: N = 1 is followed by \"2\", which is not read: a decimal "
                  "comma, or one value too many?: refused under --strict");
      }
      continue;
    }
    moved.finish();
    moved.finish();
    EXPECT_EQ(err.str(), warning);
    r = IR.read();
    r(n, "N");
    r.finish();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(err.str(), warning);
  }
}

TEST(Reader, ValueOfTheFullLengthIsAccepted) {
  EXPECT_EQ(run(std::string(99, '0') + "7", "i"), std::vector<double>{7});
}

// The line and text of the last value are kept for the range checks that follow a read; a
// variable that a null or a slash left alone reports the value it still has.
TEST(Reader, LastLineAndText) {
  std::istringstream in("  4\n\n 2.50 rest\n3*-1.5E0\n, /\n");
  Reader IR(in, "in.dat");
  auto r = IR.read();
  int n = 0;
  double a = 0;
  r(n, "N");
  r(a, "A");
  EXPECT_EQ(IR.last_line(), 3);
  EXPECT_EQ(IR.last_text(), "2.50");
  r = IR.read();
  r(a, "A");
  r(a, "A");
  EXPECT_EQ(IR.last_line(), 4);
  EXPECT_EQ(IR.last_text(), "-1.5E0");
  r = IR.read();
  n = 4;
  r(n, "N");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(IR.last_line(), 5);
  EXPECT_EQ(IR.last_text(), "4");
  r(a, "A");
  r(a, "A");
  EXPECT_EQ(a, -1.5);
  EXPECT_EQ(IR.last_text(), "-1.5");
}

// The stream is read in 64 KiB pieces: a value, or a CR LF, cut by the end of a piece must
// read as if it were whole, and the CR LF must count as one line.
TEST(Reader, ValuesAcrossTheBufferEdge) {
  for (std::size_t k = 65536 - 12; k <= 65536 + 1; ++k) {
    SCOPED_TRACE(k);
    std::istringstream in(std::string(k, ' ') + "-12.5e1\r\n7\n");
    Reader IR(in, "in.dat");
    EXPECT_EQ(run(IR, "r|r"), (std::vector<double>{-125, 7}));
    EXPECT_EQ(IR.last_line(), 2);
  }
}

// A comment of several megabytes (with NUL bytes and number-like text) and a long run of
// blanks inside a read are passed over without being stored.
TEST(Reader, MegabyteComment) {
  std::string comment;
  for (int i = 0; i < 300000; ++i) comment += " 1,2/ x"s + '\0' + '\r' + "*";
  std::string text = "1" + std::string(3000000, ' ') + "2 " + comment + "\n3\n";
  std::istringstream in(text);
  Reader IR(in, "in.dat");
  EXPECT_EQ(run(IR, "rr|r"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(IR.last_line(), 2);
}

// Round trip of random binary64 values in several written forms (shortest, 17 digits with a D
// exponent, a leading plus) and of random 32-bit integers: each must come back bit for bit.
TEST(Reader, RandomValuesRoundTrip) {
  std::mt19937_64 gen(12345);
  std::vector<double> reals;
  std::vector<int> ints;
  std::string text;
  char s[64];
  for (int i = 0; i < 30000; ++i) {
    std::uint64_t bits = gen();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    reals.push_back(x);
    switch (i % 3) {
      case 0:
        std::snprintf(s, sizeof s, "%.17g", x);
        break;
      case 1:
        std::snprintf(s, sizeof s, "%.16E", x);
        *std::strchr(s, 'E') = 'D';
        break;
      default:
        std::snprintf(s, sizeof s, "%+.20e", x);
        break;
    }
    text += s;
    text += (i % 7 == 0) ? "\n" : ", ";
    ints.push_back(static_cast<int>(static_cast<std::uint32_t>(gen())));
    text += std::to_string(ints.back()) + " ";
  }
  std::istringstream in(text);
  Reader IR(in, "in.dat");
  auto r = IR.read();
  for (std::size_t i = 0; i < reals.size(); ++i) {
    double x = 0;
    int n = 0;
    r(x, "X", static_cast<int>(i + 1));
    r(n, "N", static_cast<int>(i + 1));
    ASSERT_EQ(std::memcmp(&x, &reals[i], sizeof x), 0) << IR.last_text();
    ASSERT_EQ(n, ints[i]);
  }
}

// Where a read's values were joined by a comma with no blank: only a comma between a value
// ending in a digit and one beginning with a digit, in a read that separates its other values by
// blanks. The read takes four reals V(1..4) on one or two lines.
TEST(Reader, JoinedPlaceOnlyBetweenDigitsInABlankSeparatedRead) {
  struct Case {
    const char* text;
    const char* joined;  // joined_text(), or "" for none
  };
  const Case cases[] = {
      {"1 2,0E5 3 4\n", "V(2) = 2 and V(3) = 0E5 were written `2,0E5`: a decimal comma?"},
      {"-1,5 3 4\n", "V(1) = -1 and V(2) = 5 were written `-1,5`: a decimal comma?"},
      // The first of two joined places is kept; a repeat counts as written.
      {"1,2 3,4\n", "V(1) = 1 and V(2) = 2 were written `1,2`: a decimal comma?"},
      {"2*1,5 4\n", "V(2) = 1 and V(3) = 5 were written `2*1,5`: a decimal comma?"},
      // A blank between two values anywhere in the read shows its style, after the joined place
      // too.
      {"1,2\n3 4\n", "V(1) = 1 and V(2) = 2 were written `1,2`: a decimal comma?"},
      {"1 2 3,4\n", "V(3) = 3 and V(4) = 4 were written `3,4`: a decimal comma?"},
      {"1,2\n3\n4\n", ""},
      // Separators, not joins: a blank at the comma, two commas, a point or a sign after it, a
      // read of bare commas, a comma at a line end.
      {"1, 2 3 4\n", ""},
      {"1 ,2 3 4\n", ""},
      {"1,,2 3 4\n", ""},
      {"1,.5 3 4\n", ""},
      {"1,-5 3 4\n", ""},
      {"1.,5 3 4\n", ""},
      {"1,2,3,4   comment\n", ""},
      {"1 2,\n3 4\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    Reader IR(in, "in.dat");
    {
      auto r = IR.read();
      double v[4] = {};
      for (int k = 0; k < 4; ++k) r(v[k], "V", k + 1);
      r.finish();
    }
    EXPECT_EQ(IR.joined().empty() ? "" : nlbar::joined_text(IR.joined()), c.joined);
  }
}

}  // namespace
