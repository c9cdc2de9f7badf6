// The output files of a run (the report and the trace): opened without changing what they hold,
// locked against a second run writing the same file, and replaced only when the run first
// writes or flushes, so that a run refused or out of memory before it starts leaves an earlier
// report as it was. After the first write the file holds nothing of its old text.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace nlbar {

// An unbuffered stream buffer on a file descriptor of its own: each write goes to the file as
// it comes (the report and the trace collect their bytes in buffers of their own).
class OutputFile : public std::streambuf {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `name` for writing, creating it when absent but leaving an existing file's content
  // alone, and takes an exclusive advisory lock on a regular file (dropped by the system when
  // the process ends, however it ends). `what` ("report file") names it in messages. Throws
  // InputError when the file cannot be opened or another run holds its lock.
  void open(const std::string& name, const std::string& what);
  // Closes the file; false when the close (or an earlier write) failed.
  bool close();
  // The system's error number of the first failed write, or of the close; 0 when none failed.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool start(std::size_t first);  // before the first write, of `first` bytes
  bool put(const char* s, std::size_t n);

  int fd_ = -1;
  bool regular_ = false;
  bool started_ = false;
  int error_ = 0;
  std::size_t old_size_ = 0;  // old text being written over (none when it was emptied)
  std::size_t written_ = 0;
};

// What the stream `out` failed with, as ": <reason>" (empty when `out` is not on an
// OutputFile or no reason is known).
std::string write_error_reason(const std::streambuf* out);

}  // namespace nlbar
