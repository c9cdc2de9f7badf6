// Hostile names through the study scripts: option values and folder names that are shell code,
// printf and echo escapes, glob patterns, GNU parallel's replacement strings and sbatch's file
// name patterns, given to sweep.sh with each runner and to slurm-array.sh (with a stand-in
// sbatch that runs the jobs here). Each is either taken as the plain text it is or refused
// with one line; nothing runs, and nothing outside the study folder changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/study.h"
#include "tests/support/tmpdir.h"

namespace nlbar::test {
namespace {

namespace fs = std::filesystem;

// Every path under dir, relative to it.
std::set<std::string> tree(const std::string& dir) {
  std::set<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    paths.insert(fs::relative(e.path(), dir).string());
  return paths;
}

// The paths of `after` that are neither in `before` nor inside the study folder `study`.
std::vector<std::string> changed_outside(const std::set<std::string>& before,
                                         const std::set<std::string>& after,
                                         const std::string& study) {
  std::vector<std::string> out;
  for (const auto& p : after) {
    const bool in_study = p == study || p.rfind(study + "/", 0) == 0;
    if (!in_study && before.count(p) == 0) out.push_back(p);
  }
  for (const auto& p : before)
    if (after.count(p) == 0) out.push_back(p + " (removed)");
  return out;
}

// The payloads write a file named X where a shell runs them.
bool any_named_x(const std::set<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(),
                     [](const std::string& p) { return fs::path(p).filename() == "X"; });
}

std::string doubled_percent(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

const std::string kFailing = "1e999";  // refused by bararc's input check: exit code 2

struct Case {
  const char* what;
  std::string name;                 // the study folder, relative to the working folder
  std::vector<std::string> opts;    // sweep.sh options
  std::vector<std::string> values;  // the values when the study runs, else empty
  std::string refusal;              // the message when it is refused
  // slurm-array.sh: nullopt behaves as sweep.sh, "" runs, else refused with this message.
  std::optional<std::string> slurm = std::nullopt;
};

const std::vector<std::string> kTwo = {"0", kFailing};

const std::vector<Case> kCases = {
    {"echo's escapes in -q", "s1", {"-n", "2", "-q", "\\047;touch X;\\047"}, {"0", "28.5"}, ""},
    {"\\c and \\n in -q", "s2", {"-v", "0 1e999", "-q", "\\chi \\nu \\c"}, kTwo, ""},
    {"quotes, $() and backticks in -q",
     "s3",
     {"-v", "0 1e999", "-q", "'\"$(touch X)`touch X`;|&<> %s%n"},
     kTwo,
     ""},
    {"a leading - in -q", "s4", {"-v", "0 1e999", "-q", "--svg"}, kTwo, ""},
    {"parallel's replacement strings in the folder",
     "{} {#} {.} {= qx(touch X) =}",
     {"-v", "0 1e999"},
     kTwo,
     ""},
    {"sbatch's file name patterns in the folder", "p %j %A %%a", {"-v", "0 1e999"}, kTwo, ""},
    {"shell code in the folder", "'\"$(touch X)`touch X`;|&<>", {"-v", "0 1e999"}, kTwo, ""},
    {"globs and a blank in the folder", "g *?[a] b", {"-v", "0 1e999"}, kTwo, ""},
    {"a leading - in the folder", "-n 3", {"-v", "0 1e999"}, kTwo, ""},
    {"line breaks in the folder", "n\nl\n", {"-v", "0 1e999"}, kTwo, ""},
    {"a backslash in the folder",
     "b\\x\\n",
     {"-v", "0 1e999"},
     kTwo,
     "",
     "sbatch cannot name an output file in a folder with a backslash in its name"},
    {"shell code in -t", "t1", {"-v", "0 1e999", "-t", "t $(touch X);'.in"}, kTwo, ""},
    {"shell code in -b", "b1", {"-v", "0 1e999", "-b", "-b $(touch X) {}"}, kTwo, ""},
    {"a glob in -v", "12", {"-v", "*"}, {}, "value *: only digits, signs, a point and an exponent"},
    {"shell code in -v", "v1", {"-v", "0;touch X"}, {}, "value 0;touch: only digits"},
    {"$() in -v", "v2", {"-v", "$(touch X)"}, {}, "value $(touch: only digits"},
    {"shell code in -n", "n1", {"-n", "2`touch X`"}, {}, "-n 2`touch X`: not a whole number"},
    {"shell code in -j", "j1", {"-j", "1;touch X"}, {}, "-j 1;touch X: not a whole number"},
    {"shell code in -r", "r1", {"-r", "xargs;touch X"}, {}, "-r xargs;touch X: not parallel"},
    // slurm-array.sh always prepares only: a -s among the options does not change that.
    {"shell code in -s",
     "a1",
     {"-v", "0 1e999", "-s", "all|touch X"},
     kTwo,
     "-s all|touch X: not prepare, run, collect or all",
     ""},
    {"a line break in -q", "q1", {"-q", "a\nb"}, {}, "-q: a line break in the name"},
};

// A stand-in sbatch that runs what it is given here: every array task with its
// SLURM_ARRAY_TASK_ID, then the collection, in the --chdir folder. Each call's arguments are
// kept NUL-separated in call<N>, the jobs' exit codes ("TASK CODE", - for a job without an
// array) in rc<N>, their output in out<N>.
void write_sbatch(const std::string& bin, const std::string& log) {
  fs::create_directories(bin);
  fs::create_directories(log);
  write_file(bin + "/sbatch", "#!/bin/sh\nlog='" + log +
                                  "'\n"
                                  "n=$(($(cat \"$log/n\" 2>/dev/null || echo 0) + 1))\n"
                                  "echo $n >\"$log/n\"\n"
                                  "printf '%s\\0' \"$@\" >\"$log/call$n\"\n"
                                  "array= dir=.\n"
                                  "for a; do case $a in --array=1-*) array=${a#--array=1-} ;;\n"
                                  "  --chdir=*) dir=${a#--chdir=} ;; esac; done\n"
                                  "while [ $# -gt 0 ]; do case $1 in --*) shift ;; *) break ;; "
                                  "esac; done\n"
                                  "script=$1; shift\n"
                                  "job() { rc=0; (cd \"$dir\" && sh \"$script\" \"$@\") "
                                  ">>\"$log/out$n\" 2>&1 || rc=$?; }\n"
                                  "if [ -n \"$array\" ]; then i=1; while [ $i -le $array ]; do\n"
                                  "  SLURM_ARRAY_TASK_ID=$i job \"$@\"; echo \"$i $rc\" "
                                  ">>\"$log/rc$n\"; i=$((i + 1)); done\n"
                                  "else job \"$@\"; echo \"- $rc\" >>\"$log/rc$n\"; fi\n"
                                  "echo \"$((4200 + n));cluster\"\n");
  fs::permissions(bin + "/sbatch", fs::perms::owner_all);
}

std::vector<std::string> call_args(const std::string& file) {
  std::vector<std::string> args;
  const std::string text = read_file(file);
  for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    args.push_back(text.substr(at, end - at));
  return args;
}

// The runs' codes and messages: each value's run ends as bararc ends it, and the quantity's
// name comes back in the messages exactly as given.
void expect_study_ran(const std::string& study, const Case& c, const std::string& err) {
  std::string quantity = "SPRK(1)";
  for (std::size_t i = 0; i + 1 < c.opts.size(); ++i)
    if (c.opts[i] == "-q") quantity = c.opts[i + 1];
  const auto runs = lines_of(read_file(study + "/runs.txt"));
  ASSERT_EQ(runs.size(), c.values.size());
  EXPECT_NE(read_file(study + "/settings").find("\nQUANTITY=" + quantity + "\n"),
            std::string::npos);
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    const std::string run = "run0" + std::to_string(i + 1), dir = study + "/" + run;
    EXPECT_EQ(runs[i], run + " " + c.values[i]);
    const bool fails = c.values[i] == kFailing;
    EXPECT_EQ(read_file(dir + "/rc"), fails ? "2\n" : "0\n") << run;
    if (!fails) {
      EXPECT_TRUE(file_exists(dir + "/RESOUT")) << run;
    }
    if (fails) {
      const std::string line = "sweep: " + run + " (" + quantity + " = " + kFailing +
                               ") failed: exit code 2, bararc: input.dat, line 8: ";
      EXPECT_NE(err.find(line), std::string::npos) << line << "\nin\n" << err;
    }
  }
  EXPECT_NE(read_file(study + "/family.csv").find("\nrun01/report.txt,20,"), std::string::npos);
}

class HostileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileTest, NamesAreTextNeverCode) {
  const std::string runner = GetParam();
  if (runner == "parallel" && !installed("parallel"))
    GTEST_SKIP() << "GNU parallel (the command `parallel`) is not installed; .ci/run installs it";
  TempDir tmp("study_hostile_" + runner);
  const std::string work = tmp.path() + "/work";
  fs::create_directories(work + "/12");  // the glob * would find it
  write_file(work + "/t $(touch X);'.in", read_file(study_script("spring.dat.in")));
  fs::create_directory_symlink(NLBAR_BIN_DIR, work + "/-b $(touch X) {}");
  write_sbatch(tmp.path() + "/bin", tmp.path() + "/log");

  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + ", with " + runner);
    const auto before = tree(work);
    std::vector<std::string> args;
    std::string refusal = c.refusal;
    bool runs = c.refusal.empty();
    RunResult r;
    if (runner == "slurm") {
      if (c.slurm) {
        refusal = *c.slurm;
        runs = refusal.empty();
      }
      args = {"PATH=" + tmp.path() + "/bin:/usr/bin:/bin",
              "sh",
              study_script("slurm-array.sh"),
              "submit",
              c.name,
              "-b",
              NLBAR_BIN_DIR};
      args.insert(args.end(), c.opts.begin(), c.opts.end());
      r = run("/usr/bin/env", args, work);
    } else {
      args = {study_script("sweep.sh"), "-r", runner, "-j", "2", "-b", NLBAR_BIN_DIR};
      args.insert(args.end(), c.opts.begin(), c.opts.end());
      args.insert(args.end(), {"--", c.name});
      r = run("/bin/sh", args, work);
    }
    const auto after = tree(work);
    EXPECT_FALSE(any_named_x(after)) << "a name ran as shell code";
    EXPECT_EQ(changed_outside(before, after, c.name), std::vector<std::string>{});
    if (!runs) {
      EXPECT_EQ(r.code, 2) << r.out << r.err;
      EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
      EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
      EXPECT_EQ(after, before) << "a refused study leaves nothing";
      continue;
    }
    const std::string study =
        work + "/" + (c.name[0] == '-' ? "./" : "") + c.name;  // as the scripts name it
    const bool fails = std::count(c.values.begin(), c.values.end(), kFailing) > 0;
    std::string err = r.err;
    if (runner == "slurm") {
      ASSERT_EQ(r.code, 0) << r.err;
      const std::string log = tmp.path() + "/log/";
      const int array = std::stoi(read_file(log + "n")) - 1;
      const std::string n = std::to_string(array), m = std::to_string(array + 1);
      // sbatch is given the folder as it is and, in its output file patterns, with each %
      // doubled; the jobs get it as one argument.
      const std::string abs = fs::path(work + "/" + c.name).lexically_normal().string();
      const auto calls = std::vector{call_args(log + "call" + n), call_args(log + "call" + m)};
      for (const auto& [call, step, out] :
           {std::tuple{calls[0], "task", "/slurm-%A_%a.out"},
            std::tuple{calls[1], "collect", "/slurm-collect-%j.out"}}) {
        ASSERT_GE(call.size(), 2u);
        EXPECT_EQ(std::vector(call.end() - 2, call.end()), (std::vector<std::string>{step, abs}));
        EXPECT_NE(std::find(call.begin(), call.end(), "--chdir=" + abs), call.end());
        EXPECT_NE(std::find(call.begin(), call.end(), "--output=" + doubled_percent(abs) + out),
                  call.end())
            << "--output for " << step;
      }
      EXPECT_EQ(read_file(log + "rc" + n), fails ? "1 0\n2 2\n" : "1 0\n2 0\n");
      EXPECT_EQ(read_file(log + "rc" + m), fails ? "- 1\n" : "- 0\n");
      err = read_file(log + "out" + m);
    } else {
      EXPECT_EQ(r.code, fails ? 1 : 0) << r.out << r.err;
    }
    expect_study_ran(study, c, err);
  }
}

INSTANTIATE_TEST_SUITE_P(Runners, HostileTest, ::testing::Values("xargs", "parallel", "slurm"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace nlbar::test
