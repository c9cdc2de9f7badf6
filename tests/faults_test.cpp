// Runs that meet a fault: hostile files (FIFOs, devices), limits (file size, memory), closed
// standard descriptors, values whose first use overflows, damaged restart values, names and
// bytes that would break a one-line message, two runs side by side and real signals. Every
// run is a child process, as a user starts it. Expected messages are the texts the programs
// give for these causes, written out by hand.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

namespace fs = std::filesystem;
using nlbar::test::exe;
using nlbar::test::file_exists;
using nlbar::test::read_file;
using nlbar::test::source_path;
using nlbar::test::TempDir;
using nlbar::test::write_file;

std::string example(const std::string& name) {
  return read_file(source_path("examples/" + name));
}

// A restart file holding one record of the ten values, framed as a run writes it.
std::string restart_file(const std::vector<double>& v) {
  std::string rec;
  for (double d : v) {
    auto bits = std::bit_cast<std::uint64_t>(d);
    for (int b = 0; b < 8; ++b, bits >>= 8) rec.push_back(static_cast<char>(bits & 0xFF));
  }
  return "\x4B\x50" + rec + "\x50\x82";
}

// The temporaries of RESOUT the program makes: nothing of the kind may be left.
std::vector<std::string> temporaries(const std::string& dir) {
  static const std::regex pattern(R"(\.RESOUT\.[0-9a-f]{16}\.tmp)");
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), pattern))
      found.push_back(e.path().filename().string());
  return found;
}

struct Shell {
  int code = -1;
  std::string out, err;
};

// Runs `command` with /bin/sh in `dir`, the programs on its PATH, standard output and error
// kept apart from the files the run writes.
Shell shell(const std::string& dir, const std::string& command) {
  const std::string bin = fs::path(exe("barinc")).parent_path().string();
  const std::string io = dir + "/../" + fs::path(dir).filename().string();
  const char* path = std::getenv("PATH");
  const std::string script = "cd '" + dir + "' && PATH='" + bin + ":" +
                             (path ? path : "/usr/bin:/bin") + "' timeout 20 sh -c '" + command +
                             "' >'" + io + ".out' 2>'" + io + ".err'";
  const int status = std::system(script.c_str());
  Shell r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(io + ".out");
  r.err = read_file(io + ".err");
  fs::remove(io + ".out");
  fs::remove(io + ".err");
  return r;
}

struct Fault {
  const char* name;
  std::function<void(const std::string& dir)> setup;  // in.dat and anything else
  const char* command;                                // as typed at a shell in the directory
  int code;
  std::string err;  // the one line on standard error, without its line end ("" for none)
  std::function<void(const std::string& dir)> more = nullptr;
};

void input(const std::string& dir, const std::string& text) {
  write_file(dir + "/in.dat", text);
}

// The shallow bar of spring.dat with one of its lines replaced.
std::string spring_with(int line, const std::string& text) {
  std::string s = example("barinc/spring.dat");
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) at = s.find('\n', at) + 1;
  return s.replace(at, s.find('\n', at) - at, text);
}

std::string large_with(int line, const std::string& text) {
  std::string s = example("baritr/green_full.dat");
  std::size_t at = 0;
  for (int l = 1; l < line; ++l) at = s.find('\n', at) + 1;
  return s.replace(at, s.find('\n', at) - at, text);
}

const std::string kEarlierResout = restart_file({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

const std::vector<Fault>& faults() {
  static const std::vector<Fault> rows = {
      {"ResinFifo",
       [](const std::string& d) {
         input(d, example("bararc/restart_1.dat"));
         ::mkfifo((d + "/RESIN").c_str(), 0666);
       },
       "bararc in.dat out.txt", 2,
       "bararc: RESIN: cannot open the restart file: it is a FIFO, not a regular file"},
      {"ResoutFifo",
       [](const std::string& d) {
         input(d, example("bararc/restart_1.dat"));
         ::mkfifo((d + "/RESOUT").c_str(), 0666);
       },
       "bararc in.dat out.txt", 2,
       "bararc: RESOUT: cannot open the restart file: it is a FIFO, not a regular file"},
      {"FileSizeLimit", [](const std::string& d) { input(d, example("barinc/spring.dat")); },
       "ulimit -f 1; exec barinc in.dat out.txt", 2,
       "barinc: out.txt: error writing the report file: File too large"},
      // 28 MB of report against a limit of 1.5 MiB (3072 blocks of 512 bytes for sh; a shell
      // counting in KiB gives 3 MiB): the first block is written, a later one stops part of the
      // way in the writer thread, and the run notices it at the next block. The file then
      // holds the start of the report written without a limit, more than the first block.
      {"FileSizeLimitInALongReport",
       [](const std::string& d) { input(d, spring_with(8, "0.0005  20000  1")); },
       "ulimit -f 3072; exec barinc in.dat out.txt", 2,
       "barinc: out.txt: error writing the report file: File too large",
       [](const std::string& d) {
         const std::string cut = read_file(d + "/out.txt");
         ASSERT_GT(cut.size(), std::size_t{1} << 20);
         ASSERT_EQ(shell(d, "barinc in.dat full.txt").code, 0);
         const std::string full = read_file(d + "/full.txt");
         ASSERT_GT(full.size(), cut.size());
         EXPECT_EQ(full.substr(0, cut.size()), cut);
       }},
      {"FileSizeLimitKeepsResout",
       [](const std::string& d) { input(d, example("bararc/restart_1.dat")); },
       "ulimit -f 1; exec bararc in.dat out.txt", 2,
       "bararc: out.txt: error writing the report file: File too large"},
      // The stop message goes to standard output, which was closed: it must not land in the
      // report, which would otherwise take descriptor 1.
      {"ClosedStandardDescriptors",
       [](const std::string& d) { input(d, spring_with(1, "3 5.0E7 2500.0 0.0")); },
       "exec barinc in.dat out.txt <&- >&-", 2, "barinc: in.dat, line 1: NV = 3: not 4 or 5",
       [](const std::string& d) {
         EXPECT_EQ(read_file(d + "/out.txt").find("INPUT 1000"), std::string::npos);
       }},
      // |QFI| = 1e200 at the free variable: its square overflows.
      {"LoadNormOverflows", [](const std::string& d) { input(d, spring_with(3, "0 0 0 -1e200")); },
       "barnew in.dat out.txt", 2,
       "barnew: in.dat, line 3: QFI = -1e200: the norm of the loads at the free variables "
       "overflows"},
      {"AxialStiffnessOverflows",
       [](const std::string& d) { input(d, large_with(1, "4 1 1e200 1e200 0.3 0.0")); },
       "baritr in.dat out.txt", 2,
       "baritr: in.dat, line 1: ARA = 1e200: E * ARA, the axial stiffness EA, overflows"},
      {"ShallowStiffnessOverflows",
       [](const std::string& d) { input(d, spring_with(1, "4 5.0E7 1e-305 0.0")); },
       "barinc in.dat out.txt", 2,
       "barinc: in.dat, line 1: AL = 1e-305: EA / AL, the axial stiffness of the bar, overflows"},
      // dx = 1e200: dx * dx overflows, so does the length.
      {"BarLengthOverflows", [](const std::string& d) { input(d, large_with(2, "0.0 1e200")); },
       "baritr in.dat out.txt", 2,
       "baritr: in.dat, line 3: ALEN = inf: the length from the node co-ordinates overflows (or "
       "its cube does)"},
      // Two springs of 1e308 on variable 4: their sum is above the largest double.
      {"SpringSumOverflows",
       [](const std::string& d) {
         std::string s = spring_with(5, "2");
         s = s.replace(s.find("4                           IVSPR"), 1, "4 4");
         s = s.replace(s.find("0.5                         SPRK"), 3, "1e308 1e308");
         input(d, s);
       },
       "barinc in.dat out.txt", 2,
       "barinc: in.dat, line 7: SPRK = 1e308: the stiffness of the springs at variable 4 "
       "overflows"},
      {"ResinNotFinite",
       [](const std::string& d) {
         input(d, example("bararc/restart_2.dat"));
         write_file(d + "/RESIN", restart_file({1, 100, 10, std::nan(""), 5, 0, 0, 0, -2, 0}));
       },
       "bararc in.dat out.txt", 2,
       "bararc: RESIN: CSTIF0 = nan: the run that wrote it ended in a state that is not finite "
       "(it diverged)"},
      {"NameWithNewline", [](const std::string&) {}, "barinc \"$(printf \"a\\nb\")\" out.txt", 2,
       "barinc: a\\nb: cannot open the input file: No such file or directory"},
      {"LineEndsCrOnly",
       [](const std::string& d) {
         std::string s = example("barinc/spring.dat");
         for (char& c : s)
           if (c == '\n') c = '\r';
         input(d, s);
       },
       "barinc in.dat out.txt", 2,
       "barinc: in.dat: line ends are CR only; save it with LF or CR LF line ends"},
      {"NonAsciiByte",
       [](const std::string& d) { input(d, spring_with(1, "4 5.0E7\xC3\xA9 1 0")); },
       "barinc in.dat out.txt", 2,
       R"(barinc: in.dat, line 1: EA = "5.0E7\xC3\xA9": not a real number)"},
      {"RepeatCountTooLarge",
       [](const std::string& d) { input(d, spring_with(1, "3000000000*4 5.0E7 2500.0 0.0")); },
       "barinc in.dat out.txt", 2,
       R"(barinc: in.dat, line 1: NV = "3000000000*4": the repeat count is above 2147483647)"},
      {"ThirdArgument", [](const std::string& d) { input(d, example("barinc/spring.dat")); },
       "barinc in.dat out.txt extra", 2,
       "barinc: extra: a third file name; usage: barinc [--strict] [--trace FILE] [--] [INPUT "
       "[REPORT]]",
       [](const std::string& d) { EXPECT_FALSE(file_exists(d + "/out.txt")); }},
      // The stop comes after the echo, which cannot be written: only the write error is said.
      {"StopWithLostReport",
       [](const std::string& d) { input(d, spring_with(1, "3 5.0E7 2500.0 0.0")); },
       "barinc in.dat /dev/full", 2,
       "barinc: /dev/full: error writing the report file: No space left on device"},
      // Under the lock of RESOUT only a killed run can have left a temporary of the exact
      // pattern; a file of any other name stays.
      {"StaleTemporaryRemoved",
       [](const std::string& d) {
         input(d, example("bararc/restart_1.dat"));
         write_file(d + "/.RESOUT.0123456789abcdef.tmp", "stale");
         write_file(d + "/.RESOUT.12345.tmp", "someone's");
       },
       "bararc in.dat out.txt", 0, "",
       [](const std::string& d) {
         EXPECT_EQ(read_file(d + "/.RESOUT.12345.tmp"), "someone's");
         EXPECT_NE(read_file(d + "/RESOUT"), kEarlierResout);
       }},
  };
  return rows;
}

class Faults : public ::testing::TestWithParam<Fault> {};

TEST_P(Faults, EndAsSaidLeavingInputAndResout) {
  const Fault& f = GetParam();
  const TempDir tmp("fault");
  const std::string& d = tmp.path();
  f.setup(d);
  const bool has_resout = !file_exists(d + "/RESOUT");
  if (has_resout) write_file(d + "/RESOUT", kEarlierResout);
  const std::string in = file_exists(d + "/in.dat") ? read_file(d + "/in.dat") : "";
  const Shell r = shell(d, f.command);
  EXPECT_EQ(r.code, f.code) << r.err;
  EXPECT_EQ(r.err, f.err.empty() ? "" : f.err + "\n");
  if (!in.empty()) {
    EXPECT_EQ(read_file(d + "/in.dat"), in);
  }
  if (has_resout && f.code != 0) {
    EXPECT_EQ(read_file(d + "/RESOUT"), kEarlierResout);
  }
  EXPECT_EQ(temporaries(d), std::vector<std::string>{});
  if (f.more) f.more(d);
}

INSTANTIATE_TEST_SUITE_P(Rows, Faults, ::testing::ValuesIn(faults()),
                         [](const auto& info) { return std::string(info.param.name); });

// A byte-order mark is no data: the run is that of the same file without it.
TEST(Messages, ByteOrderMarkSkipped) {
  const TempDir tmp("bom");
  const std::string& d = tmp.path();
  input(d, example("barinc/spring.dat"));
  ASSERT_EQ(shell(d, "barinc in.dat plain.txt").code, 0);
  input(d, "\xEF\xBB\xBF" + example("barinc/spring.dat"));
  const Shell r = shell(d, "barinc in.dat bom.txt");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(d + "/bom.txt"), read_file(d + "/plain.txt"));
}

// Out of memory at any point of a run, from start-up on, ends with one line and exit code 2,
// never an abort; an earlier report is then as it was or the run's own. The address-space
// limits step through start-up (below about 5 MB even the loader fails, which is not the
// program's) up to a limit the whole run fits in.
TEST(Limits, OutOfMemoryAnywhereIsOneLine) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
#endif
  const TempDir tmp("memory");
  const std::string& d = tmp.path();
  input(d, example("bararc/restart_1.dat"));
  bool ran = false;
  for (int kib = 4000; kib <= 9000 && !ran; kib += 50) {
    write_file(d + "/out.txt", "earlier report");
    const Shell r = shell(d, "ulimit -v " + std::to_string(kib) + "; exec bararc in.dat out.txt");
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    if (r.code == 127) continue;  // the loader
    ASSERT_NE(r.code, -1) << "killed: " << r.err;
    if (r.code == 0) {
      ran = true;
      break;
    }
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("bararc: (in\\.dat: )?out of memory\n")))
        << r.err;
    EXPECT_EQ(read_file(d + "/out.txt"), "earlier report");
    EXPECT_EQ(temporaries(d), std::vector<std::string>{});
  }
  EXPECT_TRUE(ran) << "no limit up to 9000 KiB lets the run through";
}

}  // namespace
