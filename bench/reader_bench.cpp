// The free-form reader against strtod/strtol over the same text.
//
// The text holds a million values in records of eight (integer, three reals, integer, three
// reals), in the styles input files use: 1.2345E+03, -.5, 17., 1.5d-3, +4, repeat counts such
// as 3*0.0, blanks, tabs and commas as separators, CR LF or LF line ends, comments after the
// values, and now and then a record carried over onto a second line.
//
// The baseline is the least a correct reader of this text can do with the C library: find
// each value's extent, map a d exponent to e (strtod knows no d), split a repeat count, convert
// with strtol or strtod, and skip the rest of a record's last line. It reads from the same
// memory; the reader reads through its stream interface from a buffer over that memory, which
// copies nothing. Both must arrive at the same sums of the values read, or the case is skipped
// with an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <streambuf>
#include <string>

#include "bench/ratio.h"
#include "common/input/reader.h"

namespace {

constexpr int kRecords = 125000;
constexpr int kPerRecord = 8;
constexpr bool kIsInt[kPerRecord] = {true, false, false, false, true, false, false, false};

const char* const kReals[] = {
    "1.2345E+03", "-.5",      "17.", "1.5d-3",           "+4",  "-2.5e-7", "0.0", "123456.789",
    "2.0E5",      "-1.0D+02", ".25", "3.14159265358979", "-42", "7.5e+10", "1."};
const char* const kInts[] = {"1", "-3", "+7", "100000", "0", "42", "12", "-2147483647"};
const char* const kSeps[] = {" ", "  ", ",", ", ", "\t", " , "};

std::string make_text() {
  std::mt19937_64 g(12345);
  std::string t;
  t.reserve(24u * kRecords * kPerRecord / 2);
  for (int r = 0; r < kRecords; ++r) {
    const bool split = g() % 16 == 0;
    for (int k = 0; k < kPerRecord;) {
      if (k > 0) t += (split && k == 4) ? (g() % 2 ? "\r\n" : "\n") : kSeps[g() % 6];
      if (!kIsInt[k] && k + 1 < kPerRecord && !kIsInt[k + 1] && g() % 12 == 0) {
        t += "2*";
        t += kReals[g() % 15];
        k += 2;
        continue;
      }
      t += kIsInt[k] ? kInts[g() % 8] : kReals[g() % 15];
      ++k;
    }
    if (g() % 4 == 0) t += "     values of one record - a comment";
    t += (g() % 2) ? "\r\n" : "\n";
  }
  return t;
}

const std::string& text() {
  static const std::string t = make_text();
  return t;
}

// An input stream buffer over memory that is already there.
class MemoryBuf : public std::streambuf {
 public:
  MemoryBuf(const char* p, std::size_t n) {
    char* b = const_cast<char*>(p);
    setg(b, b, b + n);
  }
};

struct Sums {
  double reals = 0.0;
  long long ints = 0;
  bool operator==(const Sums&) const = default;
};

Sums read_nlbar(const std::string& s) {
  MemoryBuf buf(s.data(), s.size());
  std::istream in(&buf);
  nlbar::Reader IR(in, "bench.dat");
  Sums sum;
  int iv = 0;
  double dv = 0.0;
  for (int r = 0; r < kRecords; ++r) {
    auto rd = IR.read();
    for (int k = 0; k < kPerRecord; ++k) {
      if (kIsInt[k]) {
        rd(iv, "IV", k + 1);
        sum.ints += iv;
      } else {
        rd(dv, "DV", k + 1);
        sum.reals += dv;
      }
    }
    rd.finish();
  }
  return sum;
}

bool is_sep(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

Sums read_baseline(const std::string& s) {
  const char* p = s.c_str();
  Sums sum;
  char mapped[128];
  for (int r = 0; r < kRecords; ++r) {
    int repeat = 0;
    double repeated = 0.0;
    for (int k = 0; k < kPerRecord; ++k) {
      if (repeat > 0) {
        --repeat;
        sum.reals += repeated;
        continue;
      }
      while (is_sep(*p)) ++p;
      const char* b = p;
      const char* star = nullptr;
      bool d_exp = false;
      while (*p != '\0' && !is_sep(*p)) {
        if (*p == '*') star = p;
        if (*p == 'd' || *p == 'D') d_exp = true;
        ++p;
      }
      if (star != nullptr) {
        repeat = static_cast<int>(std::strtol(b, nullptr, 10)) - 1;
        b = star + 1;
      }
      if (kIsInt[k]) {
        sum.ints += std::strtol(b, nullptr, 10);
        continue;
      }
      const char* v = b;
      if (d_exp) {
        const std::size_t n = static_cast<std::size_t>(p - b);
        for (std::size_t i = 0; i < n; ++i) mapped[i] = (b[i] == 'd' || b[i] == 'D') ? 'e' : b[i];
        mapped[n] = '\0';
        v = mapped;
      }
      repeated = std::strtod(v, nullptr);
      sum.reals += repeated;
    }
    const char* lf = std::strchr(p, '\n');
    p = lf != nullptr ? lf + 1 : p + std::strlen(p);
  }
  return sum;
}

void BM_reader_nlbar(benchmark::State& state) {
  const std::string& s = text();
  if (!(read_nlbar(s) == read_baseline(s))) {
    state.SkipWithError("the reader and the baseline read different values");
    return;
  }
  for (auto _ : state) {
    const Sums sum = read_nlbar(s);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * s.size()));
  state.SetItemsProcessed(state.iterations() * kRecords * kPerRecord);
}

void BM_reader_baseline(benchmark::State& state) {
  const std::string& s = text();
  for (auto _ : state) {
    const Sums sum = read_baseline(s);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * s.size()));
  state.SetItemsProcessed(state.iterations() * kRecords * kPerRecord);
}

const bool kRegistered = [] {
  nlbar::bench::repeated(benchmark::RegisterBenchmark("reader/nlbar", BM_reader_nlbar), 5)
      ->Unit(benchmark::kMillisecond);
  nlbar::bench::repeated(benchmark::RegisterBenchmark("reader/baseline", BM_reader_baseline), 5)
      ->Unit(benchmark::kMillisecond);
  nlbar::bench::set_target("reader", 2.0);
  return true;
}();

}  // namespace
