// The writer thread of a report on a file (see report_thread.cpp): what the run's thread and
// the writer share, under the writer's mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "common/report.h"

namespace nlbar {

inline constexpr std::uint32_t kReportBatchStatements = 1024;
inline constexpr std::uint32_t kReportBatchValues = 8192;
inline constexpr int kReportBatches = 4;

struct Report::Writer {
  std::mutex m;
  std::condition_variable work, done;
  int queued = 0;  // batches handed over and not yet written, the one being written included
  bool quit = false;
  std::exception_ptr error;  // the first statement the thread could not write
  std::thread thread;
};

}  // namespace nlbar
