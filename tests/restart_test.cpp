// The restart files of bararc: the bytes of RESOUT against bytes built by hand from the IEEE
// patterns of the values, the framed layout and every way RESIN can be wrong, the replacement
// of RESOUT that never leaves it damaged, and a continuation run that repeats the uninterrupted
// one digit for digit.
#include "restart/restart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/stop/stop.h"
#include "tests/support/run.h"
#include "tests/support/text.h"

namespace nlbar::arc {
namespace {

using test::exe;
using test::le;
using test::read_file;
using test::run;
using test::source_path;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// AN = 1.5, ALN = 5, ARN = 2, CSTIF0 = 0.25, FACTOT = -3, DT = (0, 1, 0, -2, 0.125).
RestartRecord known_state() {
  return {1.5, 5.0, 2.0, 0.25, -3.0, {0.0, 1.0, 0.0, -2.0, 0.125}};
}
std::string known_record() {
  return le(0x3FF8000000000000) + le(0x4014000000000000) + le(0x4000000000000000) +
         le(0x3FD0000000000000) + le(0xC008000000000000) + le(0) + le(0x3FF0000000000000) + le(0) +
         le(0xC000000000000000) + le(0x3FC0000000000000);
}
std::string known_file() {
  return "\x4B\x50" + known_record() + "\x50\x82";
}

// Runs its body in a fresh working directory, where the restart files live.
class InDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(old_); }
  std::string message_of_read() {
    RestartFiles files;
    files.open();
    try {
      files.read_resin();
    } catch (const InputError& e) {
      return e.what();
    }
    return "read";
  }
  fs::path old_;
  TempDir dir_{"restart"};
};

// The first value of a record that is not finite, named as the record holds it: what a RESIN
// is refused for and what a run that writes such a RESOUT names on standard error.
TEST(RestartRecord, FirstValueThatIsNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<RestartRecord, std::string> cases[] = {
      {{1, 100, 10, 5, 2, {0, 0, 0, -2, 0}}, ""},
      {{1, 100, 10, nan, 2, {0, 0, 0, -2, 0}}, "CSTIF0 = nan"},
      {{inf, 100, 10, 5, 2, {nan, 0, 0, 0, 0}}, "AN = inf"},
      {{1, 100, 10, 5, 2, {0, 0, -inf, 0, 0}}, "DT(3) = -inf"},
      {{1, 100, 10, 5, 2, {0, 0, 0, 0, nan}}, "DT(5) = nan"},
  };
  for (const auto& [rec, bad] : cases) EXPECT_EQ(not_finite(rec), bad);
}

TEST_F(InDir, ResoutHoldsTheRecordFramedByteForByte) {
  RestartFiles files;
  files.open();
  files.write_resout(known_state());
  EXPECT_EQ(read_file("RESOUT"), known_file());
  EXPECT_EQ(read_file("RESOUT").size(), 84u);
  // Nothing but RESIN, RESOUT and no temporary left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(".")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

TEST_F(InDir, OpenCreatesMissingAndKeepsExisting) {
  write_file("RESOUT", "earlier");
  RestartFiles files;
  files.open();
  EXPECT_TRUE(fs::exists("RESIN"));
  EXPECT_EQ(fs::file_size("RESIN"), 0u);
  EXPECT_EQ(read_file("RESOUT"), "earlier");
}

TEST_F(InDir, ResinStateComesBackExactly) {
  write_file("RESIN", known_file());
  RestartFiles files;
  files.open();
  const RestartRecord r = files.read_resin();
  EXPECT_EQ(r.AN, 1.5);
  EXPECT_EQ(r.ALN, 5.0);
  EXPECT_EQ(r.ARN, 2.0);
  EXPECT_EQ(r.CSTIF0, 0.25);
  EXPECT_EQ(r.FACTOT, -3.0);
  EXPECT_EQ(r.DT, (Vec{0.0, 1.0, 0.0, -2.0, 0.125}));
}

TEST_F(InDir, ResinThatIsNotARestartFileNamesWhatIsWrong) {
  EXPECT_EQ(message_of_read(),
            "RESIN: the restart file is missing (it has been created empty); a restart (IRES = 1) "
            "needs the RESOUT of an earlier run copied to RESIN");
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  std::string closing = known_file();
  closing[82] = 0x51;
  std::string start = known_file();
  start[0] = 0x4A;
  const std::string p = "RESIN: not a restart file: ";
  const Case cases[] = {
      {"empty", "", "RESIN: the file is empty"},
      {"40 bytes", known_file().substr(0, 40),
       p + "the file ends inside a block of 80 bytes at byte 1"},
      {"wrong start byte", start, p + "the start byte is 0x4A, not 0x4B"},
      {"wrong closing byte", closing,
       p + "the block closing byte is 0x51 at byte 82, not its opening byte 0x50"},
      {"no end byte", known_file().substr(0, 83),
       p + "the file ends without its end byte at byte 83"},
      {"bytes after the end", known_file() + "x", p + "1 byte follows the end byte at byte 83"},
      {"a zero opening byte", std::string("\x4B\x00\x00\x82", 4),
       p + "the block opening byte is 0x00 at byte 1, not a block length"},
      {"no record", "\x4B\x82", "RESIN: the file holds no record"},
      {"short record", "\x4B\x08" + le(0) + "\x08\x82",
       "RESIN: its record holds 8 bytes, fewer than the 80 of a restart record"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write_file("RESIN", k.bytes);
    EXPECT_EQ(message_of_read(), k.message);
  }
}

// A record longer than 128 bytes runs over blocks of 128 framed by 0x81; a sequential read of
// the state takes the first 80 bytes of it.
TEST_F(InDir, RecordSplitInBlocksOf128) {
  const std::string rec = known_record() + std::string(120, '\x07');  // 200 bytes
  const std::string file = "\x4B\x81" + rec.substr(0, 128) + "\x81" + "\x48" + rec.substr(128) +
                           "\x48" + "\x01z\x01" + "\x82";
  EXPECT_EQ(frame_records({rec, "z"}), file);
  EXPECT_EQ(unframe_records(file), (std::vector<std::string>{rec, "z"}));
  // Exactly 128 bytes is one last block, framed by its length 0x80.
  const std::string r128(128, 'a');
  EXPECT_EQ(frame_records({r128}), "\x4B\x80" + r128 + "\x80\x82");

  write_file("RESIN", file);
  RestartFiles files;
  files.open();
  EXPECT_EQ(files.read_resin().DT[4], 0.125);

  std::string broken = file;
  broken[1 + 1 + 128] = 0x48;  // the first block's closing byte
  EXPECT_THROW(unframe_records(broken), std::runtime_error);
}

TEST_F(InDir, FailedWriteLeavesTheEarlierResoutAsItWas) {
  fs::create_directory("sub");
  write_file("sub/RESOUT", known_file());
  RestartFiles files("RESIN", "sub/RESOUT");
  files.open();
  // The directory is moved away and a plain file takes its name: no temporary can be made
  // where RESOUT is named, and the RESOUT that was there stays untouched where it went.
  fs::rename("sub", "moved");
  write_file("sub", "");
  RestartRecord other = known_state();
  other.AN = 99.0;
  try {
    files.write_resout(other);
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("sub/RESOUT: cannot write the restart file", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(read_file("moved/RESOUT"), known_file());
  EXPECT_EQ(fs::directory_iterator("moved")->path().filename(), "RESOUT");
}

// The report lines from the first "INCREMENT NO." line at or after increment `from`, with the
// increment numbers counted from 1 there.
std::vector<std::string> increments_from(const std::vector<std::string>& lines, int from) {
  std::vector<std::string> out;
  bool on = false;
  for (const std::string& l : lines) {
    if (l.rfind(" INCREMENT NO. = ", 0) == 0) {
      const int n = std::stoi(l.substr(17));
      if (n == from) on = true;
      if (on) {
        out.push_back("INCREMENT " + std::to_string(n - from + 1));
        continue;
      }
    }
    if (on) out.push_back(l);
  }
  return out;
}

TEST(RestartRun, ContinuationRepeatsTheUninterruptedRun) {
  // Twelve increments of a snap-through under arc-length control in one run, against six,
  // RESOUT copied to RESIN, and six more with the controls the first run printed at its end.
  // The second half passes the limit point, so the sign rule and CSTIF relative to the stored
  // CSTIF0 are part of what must repeat.
  const TempDir whole_tmp("restart_whole");
  const std::string& whole = whole_tmp.path();
  const TempDir parts_tmp("restart_parts");
  const std::string& parts = parts_tmp.path();
  for (const char* f : {"chain_whole.dat", "chain_first.dat", "chain_second.dat"}) {
    fs::copy_file(source_path(std::string("tests/data/bararc/") + f), whole + "/" + f);
    fs::copy_file(source_path(std::string("tests/data/bararc/") + f), parts + "/" + f);
  }
  ASSERT_EQ(run(exe("bararc"), {"chain_whole.dat", "whole.txt"}, whole).code, 0);
  ASSERT_EQ(run(exe("bararc"), {"chain_first.dat", "first.txt"}, parts).code, 0);
  const std::vector<std::string> first = test::report_lines(parts + "/first.txt");
  const std::vector<std::string> end = {
      " AT END OF RUN ", "  FACI =    -3.891     FACMX =     50.00     FACMN =     .1000E-01",
      "  DLDES =     .6000     DLDMX =     .6000     DLDMN =     .1000E-01"};
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(first.end() - 3, first.end()), end);
  fs::copy_file(parts + "/RESOUT", parts + "/RESIN", fs::copy_options::overwrite_existing);
  const test::RunResult second = run(exe("bararc"), {"chain_second.dat", "second.txt"}, parts);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "BARARC\n");

  const auto tail_whole = increments_from(test::report_lines(whole + "/whole.txt"), 7);
  const auto tail_parts = increments_from(test::report_lines(parts + "/second.txt"), 1);
  ASSERT_GT(tail_whole.size(), 50u);
  EXPECT_EQ(tail_parts, tail_whole);
  EXPECT_EQ(read_file(parts + "/RESOUT"), read_file(whole + "/RESOUT"));
  EXPECT_EQ(read_file(parts + "/RESOUT").size(), 84u);
}

TEST(RestartRun, RestartWithABadResinEndsBeforeAnyIncrement) {
  const TempDir tmp("restart_bad");
  const std::string& dir = tmp.path();
  fs::copy_file(source_path("tests/data/bararc/chain_second.dat"), dir + "/in.dat");
  write_file(dir + "/RESIN", known_file().substr(0, 40));
  const test::RunResult r = run(exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "bararc: RESIN: not a restart file: the file ends inside a block of 80 "
            "bytes at byte 1\n");
  EXPECT_EQ(read_file(dir + "/out.txt").find("INCREMENT NO."), std::string::npos);
  EXPECT_EQ(fs::file_size(dir + "/RESOUT"), 0u);
}

}  // namespace
}  // namespace nlbar::arc
