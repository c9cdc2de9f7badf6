// Faults a file cannot easily stage, run in-process through the frame: a report stream that
// fails after any number of bytes, and runs whose input or increment count is huge, with the
// memory they hold measured by counting every allocation of this test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "barinc/barinc.h"
#include "baritr/baritr.h"
#include "barnew/barnew.h"
#include "common/frame/frame.h"
#include "common/report/report.h"
#include "tests/support/run.h"
#include "tests/support/text.h"

// Every allocation of the program is counted: the bytes in use now and the most in use since
// the last reset. Each block carries its size in front of it.
namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n + kHeader);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  const std::size_t now = g_live += n;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + kHeader;
}

void counted_free(void* q) noexcept {
  if (q == nullptr) return;
  void* p = static_cast<char*>(q) - kHeader;
  g_live -= *static_cast<std::size_t*>(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  return counted_alloc(n);
}
void* operator new[](std::size_t n) {
  return counted_alloc(n);
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_free(p);
}

namespace {

using nlbar::Units;
using nlbar::operator""_layout;

struct Program {
  const nlbar::ProgramInfo* info;
  void (*body)(Units&);
  const char* example;
};

const std::vector<Program>& programs() {
  static const std::vector<Program> kPrograms{
      {&nlbar::kBARINC, nlbar::BARINC, "examples/barinc/prescribed.dat"},
      {&nlbar::kBARNEW, nlbar::BARNEW, "examples/barnew/far.dat"},
      {&nlbar::kBARITR, nlbar::BARITR, "examples/baritr/green_modified.dat"},
  };
  return kPrograms;
}

// A report device that takes `room` bytes and then fails, as a full disk does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(std::size_t room) : room_(room) {}
  std::string taken;

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (taken.size() == room_) return traits_type::eof();
    taken.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto k = std::min(static_cast<std::size_t>(n), room_ - taken.size());
    taken.append(s, k);
    return static_cast<std::streamsize>(k);
  }

 private:
  std::size_t room_;
};

// A device that takes any amount and keeps none of it.
class Discard : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
};

// An input stream made on demand: `head`, then `count` copies of `fill`, then `tail`, never
// held whole in memory.
class Generated : public std::streambuf {
 public:
  Generated(std::string head, char fill, std::size_t count, std::string tail)
      : head_(std::move(head)), tail_(std::move(tail)), fill_(fill), count_(count) {}

 protected:
  int_type underflow() override {
    if (stage_ == 0) {
      stage_ = 1;
      setg(head_.data(), head_.data(), head_.data() + head_.size());
    } else if (stage_ == 1 && count_ > 0) {
      const std::size_t n = std::min(count_, sizeof chunk_);
      std::fill(chunk_, chunk_ + n, fill_);
      count_ -= n;
      setg(chunk_, chunk_, chunk_ + n);
    } else if (stage_ <= 1) {
      stage_ = 2;
      setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
    } else {
      return traits_type::eof();
    }
    return gptr() == egptr() ? underflow() : traits_type::to_int_type(*gptr());
  }

 private:
  std::string head_, tail_;
  char fill_;
  std::size_t count_;
  int stage_ = 0;
  char chunk_[4096];
};

struct Ended {
  int code;
  std::string out, err;
};

Ended run_on(const Program& p, std::istream& input, std::ostream& report,
             nlbar::RunLimits limits = {}) {
  std::istringstream keyboard;
  std::ostringstream out, err;
  nlbar::Console console{keyboard, out, err};
  const int code =
      nlbar::run_streams(*p.info, input, "in.dat", report, "out.txt", console, p.body, limits);
  return {code, out.str(), err.str()};
}

// The report device full after every number of bytes up to the whole report (in steps that
// hit every line of a small report): exit code 2, the message, and the bytes taken are the
// start of the whole report; with room for all of it the run ends normally.
TEST(ReportWrites, DeviceFullAtAnyByteEndsWithCode2) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.example);
    const std::string input = nlbar::test::read_file(nlbar::test::source_path(p.example));
    std::ostringstream whole_report;
    std::istringstream in0(input);
    ASSERT_EQ(run_on(p, in0, whole_report).code, 0);
    const std::string whole = whole_report.str();
    const std::size_t step = std::max<std::size_t>(1, whole.size() / 400);
    for (std::size_t room = 0; room <= whole.size(); room += room < 200 ? 1 : step) {
      FullAfter device(room);
      std::ostream report(&device);
      std::istringstream in(input);
      const Ended e = run_on(p, in, report);
      ASSERT_EQ(whole.compare(0, device.taken.size(), device.taken), 0) << room;
      if (room >= whole.size()) {
        EXPECT_EQ(e.code, 0) << room;
      } else {
        ASSERT_EQ(e.code, 2) << room;
        ASSERT_EQ(e.err,
                  nlbar::test::lower(p.info->name) + ": out.txt: error writing the report file\n")
            << room;
      }
    }
  }
}

// A report written through a buffer onto a full device fails only when the buffer goes out:
// an explicit flush finds it, so that a program can check its report before it writes other
// files at the end of a run.
TEST(ReportWrites, FlushFindsAFullDeviceBehindTheBuffer) {
  std::ofstream device("/dev/full", std::ios::binary);
  ASSERT_TRUE(device.is_open());
  nlbar::Report IW(device);
  IW.write(R"(1X "A LINE THAT FITS THE BUFFER")"_layout);
  EXPECT_THROW(IW.flush(), nlbar::ReportWriteError);
}

// The memory a run holds does not grow with its increments: an input asking for 2147483647
// small increments with full output, cut at 20 and at 20000 by the run's limit, needs at most a
// little more memory for the longer run.
TEST(Resources, MemoryDoesNotGrowWithTheIncrements) {
  for (const Program& p : programs()) {
    if (p.info == &nlbar::kBARNEW) continue;  // one load level, no increments
    SCOPED_TRACE(p.example);
    std::string input = nlbar::test::read_file(nlbar::test::source_path(p.example));
    const std::string controls = p.info == &nlbar::kBARINC ? "5.0  10  1" : "2.0  7  0";
    ASSERT_NE(input.find(controls), std::string::npos);
    input.replace(input.find(controls), controls.size(), "1.0E-4  2147483647  1");
    std::size_t peak[2] = {0, 0};
    const int counts[2] = {20, 20000};
    for (int k = 0; k < 2; ++k) {
      std::istringstream in(input);
      Discard device;
      std::ostream report(&device);
      const std::size_t before = g_live;
      g_peak = before;
      const Ended e = run_on(p, in, report, nlbar::RunLimits{counts[k]});
      ASSERT_EQ(e.code, 0) << e.out << e.err;
      ASSERT_GT(device.bytes, 1000u * static_cast<unsigned>(counts[k]))
          << "the run did not write its increments";
      peak[k] = g_peak - before;
    }
    EXPECT_LE(peak[1], peak[0] + 1024)
        << "20 increments: " << peak[0] << " bytes, 20000: " << peak[1];
  }
}

// A line of 64 MB (a comment after the first values, or blanks before them) is read through
// the reader's fixed buffer: the run ends as the intact one does and holds no more memory.
TEST(Resources, MemoryDoesNotGrowWithTheLengthOfALine) {
  const Program& p = programs()[0];
  const std::string input = nlbar::test::read_file(nlbar::test::source_path(p.example));
  const std::size_t eol = input.find('\n');
  std::ostringstream intact;
  std::istringstream in0(input);
  ASSERT_EQ(run_on(p, in0, intact).code, 0);
  struct Shape {
    const char* what;
    std::string head;
    char fill;
    std::string tail;
  };
  const std::vector<Shape> shapes{
      {"long comment", input.substr(0, eol), 'c', input.substr(eol)},
      {"long run of blanks", "", ' ', input},
      {"long run of empty lines", "", '\n', input},
  };
  const std::size_t length = 64u << 20;
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    Generated gen(s.head, s.fill, length, s.tail);
    std::istream in(&gen);
    std::ostringstream report;
    const std::size_t before = g_live;
    g_peak = before;
    const Ended e = run_on(p, in, report);
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(report.str(), intact.str());
    // Beyond the report's own fixed output block, a few times the report and 1 MiB at most.
    EXPECT_LE(g_peak - before, intact.str().size() * 3 + (1u << 20) + nlbar::kReportBlock);
  }
}

// An endless reply on the keyboard (a stream with no line end) is refused after a name's
// worth of characters, holding no more than that.
TEST(Resources, EndlessKeyboardReplyIsRefusedWithoutGrowing) {
  Generated endless("", 'a', 64u << 20, "");
  std::istream keyboard(&endless);
  std::ostringstream out, err;
  nlbar::Console console{keyboard, out, err};
  const std::size_t before = g_live;
  g_peak = before;
  EXPECT_EQ(nlbar::run_program(nlbar::kBARINC, {}, console, nlbar::BARINC), 2);
  EXPECT_EQ(err.str(), "barinc: unit 5: the file name typed is longer than 4096 characters\n");
  EXPECT_LE(g_peak - before, 64u << 10);
}

// A program's fixed files (the restart files) are never taken as its input or its report,
// by their own name, another path to them, or a link; the files stay as they were, and a
// file that does not exist yet is not created.
TEST(FixedFiles, NeitherInputNorReportMayBeOne) {
  namespace fs = std::filesystem;
  const nlbar::ProgramInfo info{"FAKE", [] { return std::string(); }, {"RESIN", "RESOUT"}};
  auto body = [](Units& u) { u.IW.write(R"(1X "DONE")"_layout); };
  const nlbar::test::TempDir tmp("hostile_fixed");
  const std::string& dir = tmp.path();
  struct Back {
    fs::path to = fs::current_path();
    ~Back() { fs::current_path(to); }
  } back;
  fs::current_path(dir);
  nlbar::test::write_file("in.dat", "1\n");
  nlbar::test::write_file("RESOUT", "restart state");
  fs::create_hard_link("RESOUT", "copy");
  fs::create_directory("sub");
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string keeps = ", a file the program keeps in the working directory; ";
  const std::vector<Row> rows{
      {{"in.dat", "RESOUT"},
       "RESOUT: the report file is RESOUT" + keeps + "refusing to overwrite it"},
      {{"in.dat", "sub/../RESOUT"},
       "sub/../RESOUT: the report file is RESOUT" + keeps + "refusing to overwrite it"},
      {{"in.dat", "copy"}, "copy: the report file is RESOUT" + keeps + "refusing to overwrite it"},
      {{"in.dat", "./RESIN"},
       "./RESIN: the report file is RESIN" + keeps + "refusing to overwrite it"},
      {{"RESOUT", "out.txt"},
       "RESOUT: the input file is RESOUT" + keeps + "refusing to use it as the input"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    std::istringstream keyboard;
    std::ostringstream out, err;
    nlbar::Console console{keyboard, out, err};
    EXPECT_EQ(nlbar::run_program(info, row.args, console, body), 2);
    EXPECT_EQ(err.str(), "fake: " + row.message + "\n");
    EXPECT_EQ(nlbar::test::read_file("RESOUT"), "restart state");
    EXPECT_FALSE(fs::exists("RESIN"));
    EXPECT_FALSE(fs::exists("out.txt"));
  }
  std::istringstream keyboard;
  std::ostringstream out, err;
  nlbar::Console console{keyboard, out, err};
  EXPECT_EQ(nlbar::run_program(info, {"in.dat", "out.txt"}, console, body), 0) << err.str();
  EXPECT_EQ(nlbar::test::read_file("out.txt"), " DONE\r\n");
}

}  // namespace
