// nlbar_bench_launch RESULT PROGRAM ARGS...: runs PROGRAM with ARGS (console output discarded)
// and writes "exit-status wall-seconds peak-RSS-KiB" to the file RESULT.
//
// The benchmark process cannot measure a child's peak resident size itself: a child started
// from it shares or copies its memory until the exec, and the kernel counts that memory in the
// child's peak. This launcher is small, so what it passes on to its child is a few MiB at most,
// the same for every run, and the peak it reads back is the program's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nlbar_bench_launch RESULT PROGRAM [ARGS...]\n");
    return 2;
  }
  // Dirty pages of earlier runs (their files are removed, but writes already under way are not
  // undone) would slow this one down by the disk's pace: every run starts from a settled file
  // system, and the settling is not timed.
  if (const int dir = open(".", O_RDONLY | O_DIRECTORY); dir >= 0) {
    syncfs(dir);
    close(dir);
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[2], &fa, nullptr, argv + 2, environ) != 0) {
    std::perror("nlbar_bench_launch: posix_spawn");
    return 2;
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) {
    std::perror("nlbar_bench_launch: wait4");
    return 2;
  }
  const auto t1 = std::chrono::steady_clock::now();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror("nlbar_bench_launch: result file");
    return 2;
  }
  std::fprintf(out, "%d %.9f %ld\n", code, std::chrono::duration<double>(t1 - t0).count(),
               ru.ru_maxrss);
  return std::fclose(out) == 0 ? 0 : 2;
}
