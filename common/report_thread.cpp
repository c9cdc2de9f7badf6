// The report's writer thread. A long run's report text (the layout walk and the G fields) costs
// more than the analysis that produces its values, so for a report on a file the run only
// gathers each statement's layout and values in a batch, and a thread of the report's own
// writes the text of full batches and hands the blocks to the file, while the run goes on. The
// run waits for it only when every batch is full, and when the report is flushed: then every
// statement gathered is written before anything else happens, so the order of a run's files
// and messages is the same as without the thread. A short report never fills a batch and never
// starts the thread.
#include "common/report_thread.h"

#include <signal.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "common/report.h"

namespace nlbar {

// False when the statement is too large for a batch: it is then written here, after the
// statements before it.
bool Report::record(const ParsedLayout& p, std::initializer_list<ReportArg> values) {
  std::size_t n = 0;
  for (const ReportArg& a : values) {
    n += a.kind() == ReportArg::kReals  ? a.reals().size()
         : a.kind() == ReportArg::kInts ? a.ints().size()
                                        : 1;
  }
  if (n > kReportBatchValues) {
    drain(true);
    return false;
  }
  if (Batch& full = batches_[static_cast<std::size_t>(head_)];
      full.n_statements == kReportBatchStatements || full.n_values + n > kReportBatchValues)
    hand_over();
  Batch& b = batches_[static_cast<std::size_t>(head_)];
  b.statements[b.n_statements++] = {&p, b.n_values, static_cast<std::uint32_t>(n)};
  Value* v = b.values.get() + b.n_values;
  for (const ReportArg& a : values) {
    switch (a.kind()) {
      case ReportArg::kInt:
        *v++ = {0.0, a.int_value(), true};
        break;
      case ReportArg::kReal:
        *v++ = {a.real_value(), 0, false};
        break;
      case ReportArg::kReals:
        for (double d : a.reals()) *v++ = {d, 0, false};
        break;
      case ReportArg::kInts:
        for (int i : a.ints()) *v++ = {0.0, i, true};
        break;
    }
  }
  b.n_values += static_cast<std::uint32_t>(n);
  return true;
}

void Report::hand_over() {
  if (!writer_) {
    try {
      writer_ = std::make_unique<Writer>();
      // Signals are for the run's own thread, which notes them between statements.
      sigset_t all, old;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, &old);
      try {
        writer_->thread = std::thread([this, tail = head_] { writer_loop(tail); });
      } catch (...) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
      }
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
    } catch (const std::system_error&) {
      // No thread to be had: this batch and every later statement are written here.
      writer_.reset();
      threaded_ = false;
      put_batch(batches_[static_cast<std::size_t>(head_)]);
      return;
    }
  }
  Writer& w = *writer_;
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lk(w.m);
    ++w.queued;
    head_ = (head_ + 1) % kReportBatches;
    w.work.notify_one();
    w.done.wait(lk, [&] { return w.queued < kReportBatches; });
    error = w.error;
  }
  if (error) std::rethrow_exception(error);
}

// Afterwards every statement gathered has been written (or the first that failed is thrown,
// when `rethrow`) and the writer thread is idle.
void Report::drain(bool rethrow) {
  if (!batches_) return;
  if (writer_) {
    std::exception_ptr error;
    {
      std::unique_lock<std::mutex> lk(writer_->m);
      writer_->done.wait(lk, [&] { return writer_->queued == 0; });
      error = writer_->error;
    }
    if (error) {
      if (rethrow) std::rethrow_exception(error);
      return;
    }
  }
  put_batch(batches_[static_cast<std::size_t>(head_)]);
}

void Report::put_batch(Batch& b) {
  const std::uint32_t n = b.n_statements;
  b.n_statements = 0;
  b.n_values = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const Statement& s = b.statements[k];
    args_.clear();
    const Value* v = b.values.get() + s.first;
    for (std::uint32_t i = 0; i < s.count; ++i, ++v) {
      if (v->is_int) {
        args_.emplace_back(v->i);
      } else {
        args_.emplace_back(v->d);
      }
    }
    write_parsed(*s.layout, args_.data(), args_.data() + args_.size());
  }
}

// The batches are taken in the order they were filled, from `tail` on. After a statement has
// failed, the rest are dropped: the run ends at the next statement it hands over.
void Report::writer_loop(int tail) {
  Writer& w = *writer_;
  for (;;) {
    std::unique_lock<std::mutex> lk(w.m);
    w.work.wait(lk, [&] { return w.queued > 0 || w.quit; });
    if (w.queued == 0) return;
    const bool failed = w.error != nullptr;
    lk.unlock();
    Batch& b = batches_[static_cast<std::size_t>(tail)];
    std::exception_ptr error;
    if (failed) {
      b.n_statements = b.n_values = 0;
    } else {
      try {
        put_batch(b);
      } catch (...) {
        error = std::current_exception();
      }
    }
    tail = (tail + 1) % kReportBatches;
    lk.lock();
    if (error) w.error = error;
    --w.queued;
    w.done.notify_one();
  }
}

}  // namespace nlbar
