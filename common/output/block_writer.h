// A thread that writes a report's full blocks to its stream while the run goes on filling the
// next one.
//
// A long report is gigabytes written in 1 MiB blocks, and each write is the kernel copying the
// block into the page cache: about a quarter of such a run's time, spent in the run's thread
// while no statement is written. With this writer the copy runs beside the statements, on
// another processor. One block is in flight at a time, so the report's memory is two blocks
// whatever its length, and the stream sees the blocks in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <thread>

namespace nlbar {

class BlockWriter {
 public:
  // Starts the thread (with every signal blocked: signals are the run's thread's to note).
  // Throws std::system_error when no thread can be had.
  explicit BlockWriter(std::ostream& out);
  // Waits for the block in flight, then ends the thread.
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Waits until the block handed over before is written; false, and nothing more is written,
  // when any write has failed. The stream is then the caller's again until the next hand-over.
  bool wait();
  // Hands over [data, data + n), which must stay unchanged until the next wait() returns.
  // Called only after wait() returned true.
  void hand_over(const char* data, std::size_t n);

 private:
  void loop();

  std::ostream& out_;
  std::mutex m_;
  std::condition_variable work_, done_;
  const char* data_ = nullptr;  // the block in flight, null when none
  std::size_t n_ = 0;
  bool failed_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace nlbar
