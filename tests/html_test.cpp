// The page generator's data: every number the page embeds reads back to the input's double,
// bit for bit, whichever form a column took (one constant, decimals, base64 of the bytes);
// names cannot break out of the page's script; a 20,000-increment run stays under 3 MB.
// The page is read back here by a small JSON reader of the test's own.
#include "tools/barpath/html.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using barpath::PageIncrement;
using barpath::PageRun;

// One parsed value. The kind tells which of num, str, items or members was filled; the others keep
// their defaults, and a JSON null is simply a value whose kind was never set.
struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  double num = 0.0;
  std::string str;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  // A missing key throws std::out_of_range, which fails the test at once instead of handing back
  // an empty value. Keys that may be absent are asked for with has() first.
  const Json& operator[](const std::string& k) const { return members.at(k); }
  bool has(const std::string& k) const { return members.count(k) > 0; }
};

// A recursive reader over one string, with `at` the index of the next unread character. It holds
// only a reference, so the string must outlive it; the reads through s.at() throw when the text
// ends too early.
struct Reader {
  const std::string& s;
  std::size_t at = 0;
  void blank() {
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  }
  // Expects `at` on the opening quote and leaves it just past the closing one.
  std::string text() {
    std::string o;
    for (++at; s.at(at) != '"'; ++at) {
      if (s[at] != '\\') {
        o += s[at];
        continue;
      }
      const char e = s.at(++at);
      if (e == 'u') {
        o += static_cast<char>(std::stoi(s.substr(at + 1, 4), nullptr, 16));  // ASCII only
        at += 4;
      } else {
        o += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
    }
    ++at;
    return o;
  }
  // Skips blanks before the value and stops right behind it. Blanks after it are left to the
  // caller, which is why both loops below call blank() before they look for a comma or a closing
  // bracket.
  Json value() {
    blank();
    Json j;
    const char c = s.at(at);
    if (c == '{') {
      j.kind = Json::object;
      for (++at, blank(); s.at(at) != '}'; blank()) {
        // A key is read by text(), which does not skip blanks, so they have to go after the comma.
        // The array loop needs no such step because value() skips them itself.
        if (s[at] == ',') ++at, blank();
        std::string key = text();
        blank();
        EXPECT_EQ(s.at(at), ':');
        ++at;
        j.members[key] = value();
      }
      ++at;
    } else if (c == '[') {
      j.kind = Json::array;
      for (++at, blank(); s.at(at) != ']'; blank()) {
        if (s[at] == ',') ++at;
        j.items.push_back(value());
      }
      ++at;
    } else if (c == '"') {
      j.kind = Json::string;
      j.str = text();
    } else if (s.compare(at, 4, "null") == 0) {
      at += 4;
    } else {
      j.kind = Json::number;
      // from_chars rounds to the nearest double and ignores the locale, so a decimal written with
      // enough digits gives back the same bits, the sign of -0 included.
      auto r = std::from_chars(s.data() + at, s.data() + s.size(), j.num);
      EXPECT_EQ(r.ec, std::errc()) << s.substr(at, 20);
      at = static_cast<std::size_t>(r.ptr - s.data());
    }
    return j;
  }
};

// The data object of a page: the text of its JSON script element.
Json page_json(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"data\">";
  // The data ends at the first closing tag after the opening one, so a name holding an unescaped
  // closing tag would cut the JSON short here.
  const std::size_t a = page.find(open) + open.size(), b = page.find("</script>", a);
  const std::string body = page.substr(a, b - a);
  Reader r{body};
  return r.value();
}

// Each digit shifts 6 bits into acc, and `bits` counts those not yet given out. "AQI=" has the
// digits 0, 16, 8: after the second, 12 bits are held and byte 1 goes out, leaving 4; after the
// third, 10 are held and byte 2 goes out. Older bits still in acc are dropped by the cast to a
// byte.
std::vector<unsigned char> unbase64(const std::string& t) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> o;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : t) {
    if (c == '=') break;
    acc = acc << 6 | static_cast<std::uint32_t>(digits.find(c));
    if ((bits += 6) >= 8) o.push_back(static_cast<unsigned char>(acc >> (bits -= 8)));
  }
  return o;
}

// JSON has no non-finite numbers, so the page carries them as strings.
double cell(const Json& j) {
  if (j.kind == Json::string) {
    if (j.str == "nan") return std::numeric_limits<double>::quiet_NaN();
    return j.str == "inf" ? HUGE_VAL : -HUGE_VAL;
  }
  return j.kind == Json::null ? -12345.0 : j.num;  // -12345 marks an absent cell
}

// A column as doubles, whatever form the generator chose for it.
std::vector<double> column(const Json& c, std::size_t n) {
  std::vector<double> v;
  if (c.kind == Json::array) {
    for (const Json& j : c.items) v.push_back(cell(j));
  } else if (c.has("c")) {
    // Only this form needs n, since a constant does not tell its length; the other two bring their
    // own.
    v.assign(n, cell(c["c"]));
  } else {
    const bool wide = c.has("f64");
    const auto bytes = unbase64(wide ? c["f64"].str : c["f32"].str);
    for (std::size_t i = 0; i + (wide ? 8 : 4) <= bytes.size(); i += wide ? 8 : 4) {
      std::uint64_t b = 0;
      // The bytes are little-endian, so the highest is taken first whatever the host's order: 00
      // 00 80 3F gives 0x3F800000, which is 1.0f.
      for (int k = wide ? 7 : 3; k >= 0; --k) b = b << 8 | bytes[i + k];
      v.push_back(wide ? std::bit_cast<double>(b)
                       : std::bit_cast<float>(static_cast<std::uint32_t>(b)));
    }
  }
  return v;
}

// Comparing bit patterns tells -0.0 from 0.0, which == would not. NaNs share one pattern because
// the text "nan" carries no sign or payload.
std::uint64_t bits(double d) {
  return std::isnan(d) ? 1 : std::bit_cast<std::uint64_t>(d);
}

PageRun base() {
  PageRun r;
  r.name = "arc";
  r.program = "bararc";
  r.input = "snap.dat";
  r.date = "2024-05-17";
  r.x = {0.0, 100.0};
  r.z = {0.0, 5.0};
  r.ibc = {1, 1, 1, 0};
  r.qfi = {0.0, 0.0, 0.0, -1.0};
  r.betok = 1.0e-6;
  return r;
}

// Values that a careless writer loses: more digits than a default stream keeps, the sign of
// zero, the ends of the range, the non-finite ones.
const double kAwkward[] = {0.1 + 0.2,
                           1.0 / 3.0,
                           -0.0,
                           0.0,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -1.0e-300,
                           123456789.12345679,
                           std::numeric_limits<double>::quiet_NaN(),
                           HUGE_VAL,
                           -HUGE_VAL};
constexpr int kN = sizeof kAwkward / sizeof kAwkward[0];

TEST(HtmlPage, EveryEmbeddedNumberReadsBackBitForBit) {
  PageRun r = base();
  for (int k = 0; k < kN; ++k) {
    PageIncrement i;
    i.inc = k + 1;
    i.load_factor = kAwkward[k];              // decimals or bytes
    i.dt = {0.0, 0.0, 0.0, -0.75 * (k + 1)};  // one constant, short decimals
    // The shifts by 3 and 5 wrap around the table, so each of these two columns also meets every
    // awkward value, but at other increments than the load factor does.
    i.reac = {kAwkward[(k + 3) % kN], std::sqrt(k + 2.0), 0.0, kAwkward[(k + 5) % kN]};
    i.axial_force = std::sqrt(k + 7.0) * 1000.0;  // bytes are shorter than 17 digits
    i.arc_length = 0.5;
    if (k != 4) i.stiff_factor = 1.0 / (k + 1);  // absent in one increment
    i.neg_pivots = k > 5 ? 1 : 0;
    i.status = k == 2 ? barpath::PageStatus::failed : barpath::PageStatus::converged;
    // The increments get 1, 2, 3, 1, 2, ... passes, so a wrong split of the flat pass list shows
    // up.
    for (int p = 0; p <= k % 3; ++p) i.pass_rows.push_back({p, kAwkward[(k + p) % kN]});
    r.increments.push_back(i);
  }
  const Json page = page_json(barpath::html_page({r}, "t"));
  EXPECT_EQ(page["precision"].str, "exact");
  const Json& run = page["runs"].items.at(0);
  EXPECT_EQ(run["input"].str, "snap.dat");
  EXPECT_EQ(run["date"].str, "2024-05-17");
  EXPECT_EQ(run["betok"].num, 1.0e-6);
  const Json& cols = run["cols"];
  // An ASSERT inside the lambda leaves only the lambda: a column of the wrong length ends its own
  // check and the next columns are still compared.
  auto expect_column = [&](const std::string& key, auto value) {
    const std::vector<double> got = column(cols[key], kN);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kN)) << key;
    for (int k = 0; k < kN; ++k)
      EXPECT_EQ(bits(got[k]), bits(value(r.increments[k]))) << key << " of increment " << k + 1;
  };
  expect_column("lambda", [](const PageIncrement& i) { return i.load_factor; });
  for (int v = 0; v < 4; ++v) {
    expect_column("dt" + std::to_string(v + 1), [v](const PageIncrement& i) { return i.dt[v]; });
    expect_column("reac" + std::to_string(v + 1),
                  [v](const PageIncrement& i) { return i.reac[v]; });
  }
  expect_column("force", [](const PageIncrement& i) { return i.axial_force; });
  expect_column("arc", [](const PageIncrement&) { return 0.5; });
  // The same marker that cell() gives for null stands in for the one increment without a value.
  expect_column("stiff", [](const PageIncrement& i) { return i.stiff_factor.value_or(-12345.0); });
  expect_column("negpiv", [](const PageIncrement& i) { return double(*i.neg_pivots); });
  expect_column("status", [](const PageIncrement& i) {
    return i.status == barpath::PageStatus::failed ? 1.0 : 0.0;
  });
  EXPECT_FALSE(cols.has("step")) << "no increment has a load step";
  EXPECT_FALSE(cols.has("dt5"));

  const std::vector<double> count = column(run["passes"]["count"], kN);
  // The factors of all increments lie in one list, and the counts say how many belong to each.
  // Length 0 will do because these values differ and so cannot be stored as one constant.
  const std::vector<double> conv = column(run["passes"]["conv"], 0);
  std::size_t at = 0;
  for (int k = 0; k < kN; ++k) {
    ASSERT_EQ(count[k], r.increments[k].pass_rows.size());
    for (const auto& p : r.increments[k].pass_rows)
      EXPECT_EQ(bits(conv.at(at++)), bits(p.conv_factor)) << "increment " << k + 1;
  }
  // Nothing may be left over once every increment has taken its share.
  EXPECT_EQ(at, conv.size());
}

TEST(HtmlPage, RunWithoutPassDataHasNoPassBlock) {
  PageRun r = base();
  r.program = "barinc";
  r.betok.reset();
  for (int k = 1; k <= 3; ++k) {
    PageIncrement i;
    i.inc = k;
    i.load_factor = 0.1 * k;
    i.dt = {0.0, 0.0, 0.0, -0.4 * k};
    i.reac = {0.0, 0.0, 0.0, 0.0};
    r.increments.push_back(i);
  }
  const Json run = page_json(barpath::html_page({r}, "t"))["runs"].items.at(0);
  EXPECT_FALSE(run.has("passes"));
  EXPECT_FALSE(run.has("betok"));
  // The last value is written as a product because -0.4 * 3 is not the double nearest to -1.2, and
  // the comparison is exact.
  EXPECT_EQ(column(run["cols"]["dt4"], 3), (std::vector<double>{-0.4, -0.8, -0.4 * 3}));
}

TEST(HtmlPage, TextCannotLeaveTheScriptOrTheTitle) {
  PageRun r = base();
  // The name mixes a closing tag, quotes, a backslash, a line end and texts shaped like insertion
  // marks. It must read back unchanged below, so nothing inside it may be replaced.
  r.name =
      "a </script><script>alert(1)</script> \"q\" \\ \n@DATA@ /*@PLOTJS@*/ /*@RUNSJS@*/ "
      "/*@QUANTITIESJS@*/ /*@PATHJS@*/ /*@CONVJS@*/ /*@BARJS@*/ /*@TRUSSJS@*/ /*@JS@*/";
  r.increments.push_back({});
  r.increments.back().dt = {0, 0, 0, 0};
  const std::string title = "</title><b>@TITLE@ & co";
  const std::string page = barpath::html_page({r}, title);
  std::size_t closings = 0;
  for (std::size_t at = page.find("</script>"); at != std::string::npos;
       at = page.find("</script>", at + 1))
    ++closings;
  EXPECT_EQ(closings, 9u) << "the data script and the page's eight scripts only";
  EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;b&gt;@TITLE@ &amp; co</title>"), std::string::npos);
  EXPECT_EQ(page_json(page)["runs"].items.at(0)["name"].str, r.name);
  EXPECT_NE(page.find("'use strict';"), std::string::npos) << "the script was set in";
}

// 20,000 increments with every column varying at full precision: the exact data would not fit
// 3 MB, so the page keeps single precision and says so, and every value is the input's
// rounded to the nearest float.
TEST(HtmlPage, LongRunStaysUnderThreeMegabytes) {
  PageRun r = base();
  for (int k = 1; k <= 20000; ++k) {
    PageIncrement i;
    i.inc = k;
    i.load_factor = std::sin(k * 1e-3) * 47.9;
    // The tiny sine term fills the low digits, so the column cannot shrink to short decimals.
    i.dt = {0.0, std::cos(k * 1e-4), 0.0, -k * 6.0e-4 + 1e-9 * std::sin(k)};
    i.reac = {std::sin(k * 0.3), std::cos(k * 0.3), std::sin(k * 0.7), std::cos(k * 0.7)};
    i.axial_force = -1000.0 * std::cos(k * 2e-4);
    i.load_step = 1e-3 * std::cos(k * 1e-3);
    i.arc_length = 6e-4 * (1.0 + 0.1 * std::sin(k * 1e-2));
    i.stiff_factor = std::cos(k * 1.5e-4);
    i.conv_factor = 1e-8 * (1.0 + std::sin(k * 1.0));
    i.passes = 2;
    i.neg_pivots = k > 6000 && k < 14000;
    for (int p = 0; p < 3; ++p)
      i.pass_rows.push_back({p, std::pow(1e-4, p) * (1.1 + std::sin(k * 0.9))});
    r.increments.push_back(i);
  }
  const std::string page = barpath::html_page({r}, "long");
  EXPECT_LT(page.size(), 3'000'000u);
  // Guards the test itself: if the exact data fitted the limit, the size check above would pass
  // without single precision being used.
  EXPECT_GT(barpath::page_data({r}, barpath::PagePrecision::exact).size(), 3'000'000u)
      << "the case would not need the fallback";
  const Json data = page_json(page);
  EXPECT_NE(data["precision"].str, "exact");
  const Json& cols = data["runs"].items.at(0)["cols"];
  const std::vector<double> dt4 = column(cols["dt4"], 20000), force = column(cols["force"], 20000);
  // A stride of 997 samples 21 increments from the first to number 19941. Widening a float to
  // double is exact, so plain equality holds.
  for (int k = 0; k < 20000; k += 997) {
    EXPECT_EQ(dt4[k], static_cast<float>(r.increments[k].dt[3]));
    EXPECT_EQ(force[k], static_cast<float>(r.increments[k].axial_force));
  }
}

}  // namespace
