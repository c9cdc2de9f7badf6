// nlbar_bench_copy SOURCE TARGET: copies SOURCE to a new file TARGET in blocks of 1 MiB, read
// then write, as a plain file copy does. It is the floor the end-to-end cases are held
// against: a program run as a child process cannot put its report on the disk faster than a
// child process that only moves the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nlbar_bench_copy SOURCE TARGET\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("nlbar_bench_copy: open");
    return 2;
  }
  constexpr std::size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> buf(new char[kBlock]);
  for (;;) {
    const ssize_t n = read(in, buf.get(), kBlock);
    if (n == 0) break;
    if (n < 0) {
      std::perror("nlbar_bench_copy: read");
      return 2;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buf.get() + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        std::perror("nlbar_bench_copy: write");
        return 2;
      }
      done += w;
    }
  }
  return close(out) == 0 && close(in) == 0 ? 0 : 2;
}
