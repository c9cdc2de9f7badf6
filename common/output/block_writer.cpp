// The report's block writer thread.
#include "common/output/block_writer.h"

#include <signal.h>

namespace nlbar {

BlockWriter::BlockWriter(std::ostream& out) : out_(out) {
  sigset_t all, old;
  sigfillset(&all);
  // A new thread inherits its creator's signal mask, so everything is blocked before the thread is
  // made; both ways out then restore the caller's mask.
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    thread_ = std::thread([this] { loop(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

BlockWriter::~BlockWriter() {
  {
    std::unique_lock<std::mutex> lk(m_);
    done_.wait(lk, [&] { return data_ == nullptr; });
    quit_ = true;
  }
  work_.notify_one();
  thread_.join();
}

bool BlockWriter::wait() {
  std::unique_lock<std::mutex> lk(m_);
  done_.wait(lk, [&] { return data_ == nullptr; });
  return !failed_;
}

void BlockWriter::hand_over(const char* data, std::size_t n) {
  {
    const std::lock_guard<std::mutex> lk(m_);
    data_ = data;
    n_ = n;
  }
  work_.notify_one();
}

void BlockWriter::loop() {
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    work_.wait(lk, [&] { return data_ != nullptr || quit_; });
    // Ends only with no block pending, since data_ is tested rather than quit_.
    if (data_ == nullptr) return;
    const char* data = data_;
    const std::size_t n = n_;
    // data_ stays set while the lock is released, so wait() keeps blocking until the write is
    // over.
    lk.unlock();
    out_.write(data, static_cast<std::streamsize>(n));
    // Taken before data_ is cleared, because from then on the caller may use the stream.
    const bool ok = static_cast<bool>(out_);
    lk.lock();
    if (!ok) failed_ = true;
    data_ = nullptr;
    done_.notify_one();
  }
}

}  // namespace nlbar
