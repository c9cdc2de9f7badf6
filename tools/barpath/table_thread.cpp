// The table's writer thread (table_thread.h).
#include "tools/barpath/table_thread.h"

namespace barpath {

TableWriter::TableWriter(Sink& out) : out_(out) {
  put_table_header(out_);
  filling_.rows.reserve(kBatch);
  thread_ = std::thread([this] { write(); });
}

TableWriter::~TableWriter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  thread_.join();
}

void TableWriter::add(const std::string& name_cell, const Row& r) {
  if (!filling_.rows.empty() && filling_.name_cell != name_cell) hand_over();
  if (filling_.rows.empty()) filling_.name_cell = name_cell;
  filling_.rows.push_back(table_row(r));
  if (filling_.rows.size() == kBatch) hand_over();
}

void TableWriter::hand_over() {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [&] { return queue_.size() < 2 || error_; });
  if (error_) std::rethrow_exception(error_);
  queue_.push_back(std::move(filling_));
  lock.unlock();
  cv_.notify_all();
  filling_ = Batch{};
  filling_.rows.reserve(kBatch);
}

void TableWriter::finish() {
  if (!filling_.rows.empty()) hand_over();
  {
    std::lock_guard<std::mutex> lock(m_);
    done_ = true;
  }
  cv_.notify_all();
  thread_.join();
  if (error_) std::rethrow_exception(error_);
}

void TableWriter::write() {
  for (;;) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return !queue_.empty() || done_; });
    if (queue_.empty()) return;
    Batch b = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    cv_.notify_all();
    try {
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
