// The writer thread of a file trace (see trace_thread.cpp): what the run's thread and the
// writer share, under the writer's mutex.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "common/trace/trace.h"

namespace nlbar {

// Rows are handed to the file in pieces of about this size: large enough that a long run
// makes few writes (the kernel's cost of a write of 64 KiB, beside the report's writes, was
// two and a half times that of the same bytes in 1 MiB writes), small enough that the trace's
// memory stays the same whatever its length.
inline constexpr std::size_t kTraceFlushSize = 1 << 20;
// Room for the longest row beyond a full piece (every cell is bounded: a pass row with all
// its line-search ratios is under 1 KiB).
inline constexpr std::size_t kTraceRowRoom = 4096;

struct Trace::Writer {
  std::mutex m;
  std::condition_variable work, done;
  int queued = 0;  // batches handed over and not yet written, the one being written included
  bool quit = false;
  bool idle = false;  // the writer waits for work
  bool failed = false;
  std::thread thread;
};

}  // namespace nlbar
