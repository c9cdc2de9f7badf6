// The truss's restart record in the framed restart files: its bytes against bytes built by
// hand from the IEEE patterns of the values, a record over several blocks of 128 bytes, a
// structure whose file is larger than the one bar's bound, and the refusals of a file that is
// not this structure's state, in both directions between the one bar and the truss.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/stop/stop.h"
#include "restart/truss_record.h"
#include "tests/support/run.h"
#include "tests/support/text.h"

namespace nlbar::arc {
namespace {

using test::le;
using test::read_file;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

std::string int32(std::uint32_t v) {
  return le(v).substr(0, 4);
}

// Two nodes, one bar in the plane: CSTIF0 = 0.25, FACTOT = -3, DT = (0, 1, 0, -2), AN = 1.5,
// ALN = 5, ARN = 2.
TrussRestart small_state() {
  return {2, 1, 2, 0.25, -3.0, {0.0, 1.0, 0.0, -2.0}, {1.5}, {5.0}, {2.0}, std::nullopt};
}
std::string small_record() {
  return std::string("NLTRUSS1") + int32(2) + int32(1) + int32(2) + int32(4) +
         le(0x3FD0000000000000) + le(0xC008000000000000) + le(0) + le(0x3FF0000000000000) + le(0) +
         le(0xC000000000000000) + le(0x3FF8000000000000) + le(0x4014000000000000) +
         le(0x4000000000000000);
}

// A truss with every slot of its state a different value, among them the awkward ones.
TrussRestart filled_state(int NN, int NB, int NDIM) {
  const double pick[] = {-0.0, 5e-324, 0.1, 1e300, -1.0 / 3.0, 2.5, -7e-10};
  TrussRestart r{NN, NB, NDIM, 123.25, -0.5, {}, {}, {}, {}, std::nullopt};
  int k = 0;
  for (std::vector<double>* v : {&r.DT, &r.AN, &r.ALN, &r.ARN}) {
    v->resize(static_cast<std::size_t>(v == &r.DT ? NN * NDIM : NB));
    for (double& d : *v) {
      d = pick[k % 7] * (1 + k / 7);
      ++k;
    }
  }
  return r;
}

void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i])) << i;
}

// Writes `rec` as RESOUT in `dir`, copies it to RESIN and reads it back with the counts of
// `rec`: what a continuation run does with the file of the run before.
TrussRestart through_files(const std::string& dir, const TrussRestart& rec) {
  {
    RestartFiles first(dir + "/RESIN", dir + "/RESOUT", nullptr, "bartruss");
    first.open();
    write_truss_resout(first, rec);
  }
  fs::copy_file(dir + "/RESOUT", dir + "/RESIN", fs::copy_options::overwrite_existing);
  RestartFiles second(dir + "/RESIN", dir + "/RESOUT", nullptr, "bartruss");
  second.open();
  return read_truss_resin(second, {rec.NN, rec.NB, rec.NDIM});
}

TEST(TrussRestart, SmallRecordIsOneBlockFramedByItsLength) {
  RestartMemory memory;
  write_truss_resout(RestartFiles("RESIN", "RESOUT", &memory, "bartruss"), small_state());
  ASSERT_TRUE(memory.resout);
  EXPECT_EQ(small_record().size(), 96u);
  EXPECT_EQ(*memory.resout, "\x4B\x60" + small_record() + "\x60\x82");

  // The last tangent's negative pivots follow as a record of their own, one block of 12.
  TrussRestart counted = small_state();
  counted.NNEG = 3;
  write_truss_resout(RestartFiles("RESIN", "RESOUT", &memory, "bartruss"), counted);
  EXPECT_EQ(*memory.resout,
            "\x4B\x60" + small_record() + "\x60\x0C" + "NLTRUSSP" + int32(3) + "\x0C\x82");
  RestartMemory back{*memory.resout, {}};
  EXPECT_EQ(read_truss_resin(RestartFiles("RESIN", "RESOUT", &back, "bartruss"), {2, 1, 2}).NNEG,
            3);

  // Vectors of other sizes than the counts give would write a file no run can read.
  TrussRestart wrong = small_state();
  wrong.ALN.push_back(1.0);
  EXPECT_THROW(pack_truss_restart(wrong), std::invalid_argument);
  wrong = small_state();
  wrong.NDIM = 3;
  EXPECT_THROW(pack_truss_restart(wrong), std::invalid_argument);
}

// Five nodes in space and six bars: 24 + 8 x (2 + 15 + 18) = 304 bytes, two full blocks of 128
// framed by 0x81 and a last one of 48 (0x30).
TEST(TrussRestart, RecordOverSeveralBlocksComesBackBitForBit) {
  const TempDir tmp("truss_restart");
  const TrussRestart rec = filled_state(5, 6, 3);
  const TrussRestart back = through_files(tmp.path(), rec);
  const std::string r = pack_truss_restart(rec);
  ASSERT_EQ(r.size(), 304u);
  EXPECT_EQ(read_file(tmp.path() + "/RESIN"), "\x4B\x81" + r.substr(0, 128) + "\x81\x81" +
                                                  r.substr(128, 128) + "\x81\x30" + r.substr(256) +
                                                  "\x30\x82");
  EXPECT_EQ(back.NN, 5);
  EXPECT_EQ(back.NB, 6);
  EXPECT_EQ(back.NDIM, 3);
  EXPECT_EQ(back.CSTIF0, 123.25);
  EXPECT_EQ(back.FACTOT, -0.5);
  expect_same_bits(back.DT, rec.DT);
  expect_same_bits(back.AN, rec.AN);
  expect_same_bits(back.ALN, rec.ALN);
  expect_same_bits(back.ARN, rec.ARN);
}

// 30000 nodes in space and 15000 bars make a file of about 1.1 MB, over the 1 MiB the one bar's
// RESIN is read through: the truss's own file is read all the same.
TEST(TrussRestart, LargeStructureIsReadPastTheOneBarsBound) {
  const TempDir tmp("truss_restart_large");
  TrussRestart rec = filled_state(30000, 15000, 3);
  rec.NNEG = 90000;  // the pivots' record after the state's
  const TrussRestart back = through_files(tmp.path(), rec);
  EXPECT_GT(fs::file_size(tmp.path() + "/RESIN"), kMaxRestartFile);
  EXPECT_EQ(back.NNEG, 90000);
  expect_same_bits(back.ARN, rec.ARN);
  expect_same_bits(back.DT, rec.DT);
}

std::string message_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const InputError& e) {
    return e.what();
  }
  return "read";
}

TEST(TrussRestart, ResinThatIsNotThisStructuresStateIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  TrussRestart diverged = small_state();
  diverged.ALN[0] = nan;
  TrussRestart diverged_dt = small_state();
  diverged_dt.DT[3] = -inf;
  std::string bad_nv = small_record();
  bad_nv[20] = 5;
  const std::string bar_file = "\x4B\x50" + std::string(80, '\0') + "\x50\x82";
  auto framed = [](const std::string& rec) { return frame_records({rec}); };
  auto with_pivots = [](const std::string& pivots) {
    return frame_records({small_record(), pivots});
  };
  auto packed = [&](const TrussRestart& r) { return framed(pack_truss_restart(r)); };
  struct Case {
    const char* what;
    std::string resin;
    std::string message;
  };
  const std::string p = "RESIN: ";
  const Case cases[] = {
      {"this structure's", framed(small_record()), "read"},
      {"with its pivots", with_pivots("NLTRUSSP" + int32(4)), "read"},
      {"pivots beyond NV", with_pivots("NLTRUSSP" + int32(5)),
       p + "its second record of 12 bytes is not the negative pivots of a truss with NN = 2, "
           "NB = 1, NDIM = 2: the file is damaged"},
      {"negative pivots below 0", with_pivots("NLTRUSSP" + int32(0xFFFFFFFF)),
       p + "its second record of 12 bytes is not the negative pivots of a truss with NN = 2, "
           "NB = 1, NDIM = 2: the file is damaged"},
      {"another second record", with_pivots("NLTRUSSQ" + int32(1) + "x"),
       p + "its second record of 13 bytes is not the negative pivots of a truss with NN = 2, "
           "NB = 1, NDIM = 2: the file is damaged"},
      {"the one bar's", bar_file,
       p + "the file is a one-bar (bararc) restart file, not a truss's (bartruss) one"},
      {"more nodes and bars", packed(filled_state(3, 2, 2)),
       p + "the restart file is of a structure with NN = 3, NB = 2, NDIM = 2, not of this "
           "input's with NN = 2, NB = 1, NDIM = 2"},
      {"in space", packed(filled_state(2, 1, 3)),
       p + "the restart file is of a structure with NN = 2, NB = 1, NDIM = 3, not of this "
           "input's with NN = 2, NB = 1, NDIM = 2"},
      {"ALN not finite", packed(diverged),
       p + "ALN(1) = nan: the run that wrote it ended in a state that is not finite (it "
           "diverged)"},
      {"DT not finite", packed(diverged_dt),
       p + "DT(4) = -inf: the run that wrote it ended in a state that is not finite (it "
           "diverged)"},
      {"cut short", framed(small_record().substr(0, 88)),
       p + "its record holds 88 bytes, not the 96 of a truss restart record with NN = 2, "
           "NB = 1, NDIM = 2"},
      {"NV not NN x NDIM", framed(bad_nv),
       p + "NV = 5: not a structure's: the heading of the truss restart record is damaged"},
      {"heading cut short", framed("NLTRUSS1"),
       p + "its record holds 8 bytes, fewer than the 24 of the heading of a truss restart "
           "record"},
      {"another record", framed(std::string(40, 'x')),
       p + "its record of 40 bytes does not begin with NLTRUSS1: not a truss's (bartruss) "
           "restart file"},
      {"not framed", "\x4A" + framed(small_record()).substr(1),
       p + "not a restart file: the start byte is 0x4A, not 0x4B"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RestartMemory memory{k.resin, {}};
    const RestartFiles files("RESIN", "RESOUT", &memory, "bartruss");
    EXPECT_EQ(message_of([&] { read_truss_resin(files, {2, 1, 2}); }), k.message);
  }
}

TEST(TrussRestart, OneBarProgramRefusesATrussFile) {
  const std::string message =
      "RESIN: the file is a truss's (bartruss) restart file, not a one-bar (bararc) one";
  RestartMemory memory{frame_records({small_record()}), {}};
  const RestartFiles files("RESIN", "RESOUT", &memory);
  EXPECT_EQ(message_of([&] { files.read_resin(); }), message);

  // The program itself, as a user runs it: refused before any increment, RESOUT untouched.
  const TempDir tmp("truss_restart_bararc");
  const std::string& dir = tmp.path();
  fs::copy_file(test::source_path("tests/data/bararc/chain_second.dat"), dir + "/in.dat");
  write_file(dir + "/RESIN", *memory.resin);
  const test::RunResult r = test::run(test::exe("bararc"), {"in.dat", "out.txt"}, dir);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "bararc: " + message + "\n");
  EXPECT_EQ(read_file(dir + "/out.txt").find("INCREMENT NO."), std::string::npos);
  EXPECT_EQ(fs::file_size(dir + "/RESOUT"), 0u);
}

// The lock of RESOUT names the program that holds it.
TEST(TrussRestart, SecondRunOnTheSameResoutNamesTheProgram) {
  const TempDir tmp("truss_restart_lock");
  const std::string resout = tmp.path() + "/RESOUT";
  RestartFiles first(tmp.path() + "/RESIN", resout, nullptr, "bartruss");
  first.open();
  RestartFiles second(tmp.path() + "/RESIN", resout, nullptr, "bartruss");
  EXPECT_EQ(message_of([&] { second.open(); }),
            resout +
                ": another bartruss is running with this restart file (it holds its lock); "
                "refusing to start");
}

}  // namespace
}  // namespace nlbar::arc
