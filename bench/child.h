// What the end-to-end benchmarks share: input texts with placeholders, a scratch directory of
// their own, and a program run as a child process through the launcher, which times it and
// reads its peak resident size (see launch.cpp).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace nlbar::bench {

// `s` with every `key` replaced by `value`.
inline std::string replaced(std::string s, const std::string& key, const std::string& value) {
  for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at))
    s.replace(at, key.size(), value);
  return s;
}

// A new directory `<prefix>-XXXXXX` under NLBAR_BENCH_DIR, TMPDIR or /tmp; ends the benchmark
// when none can be made.
inline std::filesystem::path make_scratch_dir(const std::string& prefix) {
  const char* base = std::getenv("NLBAR_BENCH_DIR");
  if (base == nullptr) base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("nlbar-bench: mkdtemp");
    std::exit(2);
  }
  return std::filesystem::path(templ);
}

// The directory the cases run in, made on first use; the benchmark process works in it from
// then on, so the children (and bararc's restart files) find their files by plain names.
// Removed at exit.
inline const std::filesystem::path& work_dir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = make_scratch_dir("nlbar-bench");
    std::filesystem::current_path(d);
    return d;
  }();
  // Registered once `dir` is complete, so this runs before `dir` is destroyed.
  static const bool cleanup = std::atexit([] {
                                std::error_code ec;
                                std::filesystem::current_path("/", ec);
                                std::filesystem::remove_all(work_dir(), ec);
                              }) == 0;
  static_cast<void>(cleanup);
  return dir;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0.0;
  long peak_rss_kib = 0;
};

// Runs `args` (the program and its arguments) in directory `dir` through the launcher, which
// leaves its exit code, wall time and peak resident size in `result`.
inline ChildRun run_launched(const std::filesystem::path& dir, const std::string& result,
                             std::vector<std::string> args) {
  ChildRun r;
  args.insert(args.begin(), {NLBAR_BENCH_LAUNCH_EXE, result});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  std::error_code ec;
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir, ec);
  const int spawned = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  std::filesystem::current_path(back, ec);
  if (spawned != 0) return r;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream in(result);
  int code = -1;
  in >> code >> r.seconds >> r.peak_rss_kib;
  r.ok = in && code == 0;
  return r;
}

}  // namespace nlbar::bench
