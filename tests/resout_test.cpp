// What a bararc run does to the restart files the user keeps, run as a user would: a RESIN or
// RESOUT that cannot serve is refused before the run begins, leaving the report and the trace
// of an earlier run as they were; a replaced RESOUT keeps the permissions the user gave it, a
// read-only one is refused, a symbolic link has its target replaced, a hard link is split.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/hostile.h"

namespace {

using namespace nlbar::test::hostile;
namespace fs = std::filesystem;

const std::string kEarlierReport = "the report of an earlier run\r\n";
const std::string kEarlierTrace = "# the trace of an earlier run\n";

// restart_1.dat: automatic increments, so a run that reaches its end writes RESOUT.
std::string first_input() {
  return input_of(examples()[3]);
}

// The RESOUT that restart_1.dat leaves in a directory of its own.
const std::string& fresh_resout() {
  static const std::string resout = [] {
    const Outcome o = run_on("bararc", first_input());
    EXPECT_EQ(o.result.code, 0) << o.result.err;
    return read_file(o.dir.path() + "/RESOUT");
  }();
  return resout;
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A directory with the input, a report and a trace of an earlier run, set up further by
// `prepare`, and the run of restart_1.dat in it.
struct Staged {
  TempDir dir{"resout"};
  RunResult result;
};

Staged run_staged(const std::function<void(const std::string&)>& prepare) {
  Staged s;
  const std::string& dir = s.dir.path();
  write_file(dir + "/in.dat", first_input());
  write_file(dir + "/out.txt", kEarlierReport);
  write_file(dir + "/t.csv", kEarlierTrace);
  prepare(dir);
  s.result = nlbar::test::run(exe("bararc"), {"--trace", "t.csv", "in.dat", "out.txt"}, dir);
  return s;
}

struct Unfit {
  const char* what;
  std::function<void(const std::string&)> prepare;
  std::string message;  // after "bararc: "
};

TEST(ResoutRefusal, RestartFileThatCannotServeLeavesTheReport) {
  auto fifo = [](const char* name) {
    return [name](const std::string& dir) {
      ASSERT_EQ(::mkfifo((dir + "/" + name).c_str(), 0644), 0);
    };
  };
  auto link = [](const char* name, const char* to) {
    return [name, to](const std::string& dir) { fs::create_symlink(to, dir + "/" + name); };
  };
  const std::string no_open = ": cannot open the restart file: ";
  const std::string device = "it is a device, not a regular file";
  const std::vector<Unfit> rows{
      // The report used to be emptied, while a refused trace left it.
      {"RESOUT a directory", [](const std::string& d) { fs::create_directory(d + "/RESOUT"); },
       "RESOUT" + no_open + "it is a directory"},
      {"RESIN a directory", [](const std::string& d) { fs::create_directory(d + "/RESIN"); },
       "RESIN" + no_open + "it is a directory"},
      {"RESOUT a FIFO", fifo("RESOUT"), "RESOUT" + no_open + "it is a FIFO, not a regular file"},
      {"RESIN a FIFO", fifo("RESIN"), "RESIN" + no_open + "it is a FIFO, not a regular file"},
      {"RESOUT a link to a device", link("RESOUT", "/dev/null"), "RESOUT" + no_open + device},
      {"RESIN a link to a device", link("RESIN", "/dev/zero"), "RESIN" + no_open + device},
      {"RESOUT that cannot be created", link("RESOUT", "in.dat/RESOUT"),
       "RESOUT: cannot create the restart file: Not a directory"},
  };
  for (const Unfit& row : rows) {
    SCOPED_TRACE(row.what);
    const Staged s = run_staged(row.prepare);
    const std::string& dir = s.dir.path();
    EXPECT_EQ(s.result.code, 2);
    EXPECT_EQ(s.result.err, "bararc: " + row.message + "\n");
    EXPECT_EQ(s.result.out, "");
    EXPECT_EQ(read_file(dir + "/out.txt"), kEarlierReport);
    EXPECT_EQ(read_file(dir + "/t.csv"), kEarlierTrace);
    EXPECT_EQ(read_file(dir + "/in.dat"), first_input());
  }
}

struct Kept {
  const char* what;
  std::function<void(const std::string&)> prepare;
  std::string resout;   // the file RESOUT is, or leads to
  unsigned mode;        // its mode after the run
  std::string refusal;  // after "bararc: "; empty: RESOUT is replaced
};

TEST(ResoutReplacement, KeepsWhatTheUserSet) {
  auto earlier = [](const std::string& path, unsigned mode) {
    write_file(path, kEarlierResout);
    fs::permissions(path, static_cast<fs::perms>(mode));
  };
  // A RESOUT the run creates has the mode the umask gives.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::vector<Kept> rows{
      // The replaced file was made anew with the default mode (644).
      {"mode 600", [&](const std::string& d) { earlier(d + "/RESOUT", 0600); }, "RESOUT", 0600, ""},
      {"mode 660, wider than the umask",
       [&](const std::string& d) { earlier(d + "/RESOUT", 0660); }, "RESOUT", 0660, ""},
      {"read-only", [&](const std::string& d) { earlier(d + "/RESOUT", 0444); }, "RESOUT", 0444,
       "RESOUT: cannot replace the restart file: it is read-only"},
      {"a link to a file in another directory",
       [&](const std::string& d) {
         fs::create_directory(d + "/keep");
         earlier(d + "/keep/run.res", 0600);
         fs::create_symlink("keep/run.res", d + "/RESOUT");
       },
       "keep/run.res", 0600, ""},
      {"a link to a file not there yet",
       [](const std::string& d) {
         fs::create_directory(d + "/keep");
         fs::create_symlink("keep/run.res", d + "/RESOUT");
       },
       "keep/run.res", 0666 & ~mask, ""},
      {"a link to a read-only file",
       [&](const std::string& d) {
         earlier(d + "/run.res", 0400);
         fs::create_symlink("run.res", d + "/RESOUT");
       },
       "run.res", 0400, "RESOUT: cannot replace the restart file: it is read-only"},
      // The other name keeps the old file: the replacement is a new file.
      {"a hard link",
       [&](const std::string& d) {
         earlier(d + "/RESOUT", 0644);
         fs::create_hard_link(d + "/RESOUT", d + "/other.res");
       },
       "RESOUT", 0644, ""},
  };
  for (const Kept& row : rows) {
    SCOPED_TRACE(row.what);
    const Staged s = run_staged(row.prepare);
    const std::string& dir = s.dir.path();
    const std::string resout = dir + "/" + row.resout;
    EXPECT_EQ(mode_of(resout), row.mode);
    if (row.refusal.empty()) {
      EXPECT_EQ(s.result.code, 0) << s.result.err;
      EXPECT_EQ(read_file(resout), fresh_resout());
    } else {
      EXPECT_EQ(s.result.code, 2);
      EXPECT_EQ(s.result.err, "bararc: " + row.refusal + "\n");
      EXPECT_EQ(read_file(resout), kEarlierResout);
      EXPECT_EQ(read_file(dir + "/out.txt"), kEarlierReport);
    }
    if (row.resout != "RESOUT") {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/RESOUT")));
    }
    if (fs::exists(dir + "/other.res")) {
      EXPECT_EQ(read_file(dir + "/other.res"), kEarlierResout);
    }
    // No temporary is left beside either name.
    for (const std::string& d : {dir, dir + "/keep"}) {
      if (!fs::is_directory(d)) continue;
      for (const auto& e : fs::directory_iterator(d)) {
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
      }
    }
  }
}

}  // namespace
