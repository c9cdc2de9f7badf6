// The table's writer thread (table_thread.h).
#include "tools/barpath/table_thread.h"

#include "tools/barpath/options.h"

namespace barpath {

TableWriter::TableWriter(Sink& out) : out_(out) {
  filling_.rows.reserve(kBatch);
  // Started last, once the members that write() uses are constructed.
  thread_ = std::thread([this] { write(); });
}

TableWriter::~TableWriter() {
  // finish() has already joined the thread when it got that far.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
    // With done_ set and the queue empty, write() returns after at most the batch it is on.
    queue_.clear();
  }
  cv_.notify_all();
  thread_.join();
}

void TableWriter::add(const Path& p, const std::string& name_cell, const Row& r) {
  if (layout_of_ != p.name || !header_) {
    // Once per run: its layout is the table's.
    std::string h = table_header(p);
    if (!header_) {
      filling_.header = h, header_ = std::move(h), header_run_ = p.name;
    } else if (h != *header_) {
      throw UsageError{"--csv: the columns of " + p.name + " are not those of " + header_run_ +
                       " (a truss's table has its monitored displacements in place of the "
                       "bar's variables): one table holds runs of one layout"};
    }
    layout_of_ = p.name;
  }
  // A batch carries one name cell for all its rows, so a new cell closes it even part full.
  if (!filling_.rows.empty() && filling_.name_cell != name_cell) hand_over();
  if (filling_.rows.empty()) filling_.name_cell = name_cell;
  filling_.rows.push_back(table_row(p, r));
  // 5000 rows of one run go over as 2048 and 2048; the other 904 wait for a new name cell or
  // finish().
  if (filling_.rows.size() == kBatch) hand_over();
}

void TableWriter::hand_over() {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return queue_.size() < 2 || error_; });
  if (error_) std::rethrow_exception(error_);
  queue_.push_back(std::move(filling_));
  lock.unlock();
  cv_.notify_all();
  // A fresh batch has an empty header, so the header row is written only once.
  filling_ = Batch{};
  filling_.rows.reserve(kBatch);
}

void TableWriter::finish() {
  if (!header_) filling_.header = bar_table_header(), header_ = filling_.header;
  if (!filling_.rows.empty() || !filling_.header.empty()) hand_over();
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
  }
  cv_.notify_all();
  thread_.join();
  // Needs no lock: the join has ended the only other thread that sets error_.
  if (error_) std::rethrow_exception(error_);
}

void TableWriter::write() {
  for (;;) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !queue_.empty() || done_; });
    // done_ alone does not end the loop: batches still queued at finish() are written first.
    if (queue_.empty()) return;
    Batch b = std::move(queue_.front());
    queue_.pop_front();
    // Released before the slow output, so hand_over() can queue meanwhile.
    lock.unlock();
    cv_.notify_all();
    try {
      if (!b.header.empty()) out_.put(b.header);
      for (const TableRow& r : b.rows) put_table_row(out_, b.name_cell, r);
    } catch (...) {
      // The first failure ends the writing; the reading thread sees it at its next batch.
      std::lock_guard<std::mutex> guard(m_);
      error_ = std::current_exception();
      queue_.clear();
      cv_.notify_all();
      return;
    }
  }
}

}  // namespace barpath
