// The run trace's rows on their way to the file.
//
// The text of a row (a dozen shortest-digit conversions) and the kernel's copy of it cost as
// much as a quiet increment's analysis. For a trace written to a file, rows are therefore
// gathered as values in small batches and a thread of the trace's own turns them into text and
// writes them while the run goes on; the run waits for it only when all batches are full, and
// at its end, when the last rows are written in the run's own thread. A failed file is seen
// when the next batch is handed over, and the run then ends as it would at once.
//
// A record holds five displacements, the bar's; a truss with more monitors keeps every row's
// in a side store of the batch, so the bar's records stay the size they are.
#include "common/trace/trace_thread.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "common/output/outfile.h"
#include "common/trace/trace.h"

namespace nlbar {

Trace::Trace(std::ostream* out, std::string_view program, std::string_view input, TraceSink* sink)
    : out_(out), sink_(sink) {
  if (!out_) return;
  // bartruss's header is its own from the start: a run that ends before it knows its monitors
  // has the header of its columns without them.
  if (program == kTraceProgramNames.back()) layout_ = TraceLayout(std::vector<std::string>{});
  // An in-memory stream may be read by its owner while the run goes on: only a file's rows
  // are written by another thread.
  to_file_ = dynamic_cast<OutputFile*>(out_->rdbuf()) != nullptr ||
             dynamic_cast<std::filebuf*>(out_->rdbuf()) != nullptr;
  rows_.reset(new char[kTraceFlushSize + kTraceRowRoom]);
  batches_.reset(new Batch[to_file_ ? kBatches : 1]);
  buf_ += "# nlbar trace = 1\n# program = ";
  buf_ += program;
  buf_ += "\n# input = ";
  buf_ += input;
  buf_ += '\n';
  if (sink_) {
    sink_->constant("nlbar trace", "1");
    sink_->constant("program", program);
    sink_->constant("input", input);
    if (layout_.truss()) sink_->monitors(layout_.monitors());
  }
}

Trace::Trace() = default;

Trace::~Trace() {
  if (!writer_) return;
  {
    const std::lock_guard<std::mutex> lk(writer_->m);
    writer_->quit = true;
  }
  writer_->work.notify_one();
  writer_->thread.join();
}

// The batches are taken in the order they were filled, from `tail` on.
void Trace::writer_loop(int tail) {
  Writer& w = *writer_;
  for (;;) {
    std::unique_lock<std::mutex> lk(w.m);
    w.idle = true;
    w.work.wait(lk, [&] { return w.queued > 0 || w.quit; });
    w.idle = false;
    // A trace given up without its last flush keeps nothing more (a run refused).
    if (w.quit) return;
    lk.unlock();
    put_batch(batches_[static_cast<std::size_t>(tail)]);
    tail = (tail + 1) % kBatches;
    lk.lock();
    --w.queued;
    w.failed = write_failed_;
    w.done.notify_one();
  }
}

// The displacements of the record being made, as many as the row has cells for: in the
// record, or in its batch's side store when the layout has more cells than a record holds.
int Trace::keep_dt(std::span<const double> dt, Rec& x) {
  const std::size_t n = std::min(dt.size(), static_cast<std::size_t>(layout_.shape().dt));
  if (side_width_ == 0) {
    std::copy_n(dt.begin(), n, x.dt.begin());
    return static_cast<int>(n);
  }
  const Batch& b = batches_[static_cast<std::size_t>(head_)];
  std::copy_n(dt.begin(), n, b.side.get() + static_cast<std::size_t>(b.n * side_width_));
  return static_cast<int>(n);
}

std::span<const double> Trace::dt_of(const Batch& b, int i) const {
  const Rec& x = b.rows[static_cast<std::size_t>(i)];
  const double* from = side_width_ == 0 ? x.dt.data() : b.side.get() + i * side_width_;
  return {from, static_cast<std::size_t>(x.ndt)};
}

void Trace::use_monitors(std::vector<std::string> names) {
  if (names.empty()) throw std::invalid_argument("a truss trace without monitors");
  TraceLayout layout(std::move(names));
  if (rows_begun_) throw std::logic_error("the trace's monitors are set after its first row");
  if (!out_) return;
  layout_ = std::move(layout);
  const int n = layout_.shape().dt;
  side_width_ = n > static_cast<int>(std::tuple_size_v<decltype(Rec::dt)>) ? n : 0;
  for (int k = 0; k < (to_file_ ? kBatches : 1); ++k)
    batches_[static_cast<std::size_t>(k)].side.reset(
        side_width_ ? new double[static_cast<std::size_t>(kBatchRows * side_width_)] : nullptr);
  // Room for the longest row: the bar's, and the text of every monitor's value.
  rows_.reset(
      new char[kTraceFlushSize + kTraceRowRoom + static_cast<std::size_t>(n) * (kShortestMax + 1)]);
  if (sink_) sink_->monitors(layout_.monitors());
}

Trace::Rec& Trace::next_rec() {
  begin_rows();
  Batch& b = batches_[static_cast<std::size_t>(head_)];
  return b.rows[static_cast<std::size_t>(b.n)];
}

void Trace::commit() {
  Batch& b = batches_[static_cast<std::size_t>(head_)];
  if (sink_) to_sink(b.rows[static_cast<std::size_t>(b.n)], dt_of(b, b.n));
  ++b.n;
  if (!to_file_) {
    put_batch(b);
    if (write_failed_) throw TraceWriteError();
  } else if (b.n == kBatchRows) {
    hand_over();
  }
}

void Trace::hand_over() {
  if (!writer_) {
    try {
      writer_ = std::make_unique<Writer>();
      // Signals are for the run's own thread, which notes them between statements: the writer
      // starts with all of them blocked.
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
      // No thread to be had: the rows are written here, as for any other stream.
      writer_.reset();
      to_file_ = false;
      put_batch(batches_[static_cast<std::size_t>(head_)]);
      if (write_failed_) throw TraceWriteError();
      return;
    }
  }
  Writer& w = *writer_;
  bool failed = false;
  {
    std::unique_lock<std::mutex> lk(w.m);
    ++w.queued;
    head_ = (head_ + 1) % kBatches;
    // An idle writer is woken once half the batches are full, not for each: it then runs for a
    // while, and the system has the time to give it a processor of its own.
    if (w.idle && 2 * w.queued >= kBatches) w.work.notify_one();
    w.done.wait(lk, [&] { return w.queued < kBatches; });
    failed = w.failed;
  }
  if (failed) throw TraceWriteError();
}

// Afterwards every row gathered is text and the writer thread is idle.
void Trace::drain() {
  if (!batches_) return;
  if (writer_) {
    std::unique_lock<std::mutex> lk(writer_->m);
    if (writer_->queued > 0) writer_->work.notify_one();
    writer_->done.wait(lk, [&] { return writer_->queued == 0; });
  }
  put_batch(batches_[static_cast<std::size_t>(head_)]);
}

void Trace::put_batch(Batch& b) {
  for (int i = 0; i < b.n; ++i) {
    const Rec& r = b.rows[static_cast<std::size_t>(i)];
    if (r.is_pass) {
      put_pass(r, dt_of(b, i));
    } else {
      put_increment(r, dt_of(b, i));
    }
  }
  b.n = 0;
}

}  // namespace nlbar
