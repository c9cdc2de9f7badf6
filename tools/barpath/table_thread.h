// The table written on a thread of its own: the reading thread hands over its rows in batches
// and goes on reading while the writer turns the reals into digits and writes them, so that a
// table costs little more than reading its runs. At most two batches wait, so memory stays
// bounded whatever the length of the runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/barpath/table.h"

namespace barpath {

class TableWriter {
 public:
  // Writes the header row to `out` (that of the first run added, the bar programs' when there
  // is none), then every row added, on its own thread.
  explicit TableWriter(Sink& out);
  // Stops the thread; rows not yet written are dropped (the call has failed).
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // The next row, of the run whose report cell is `name_cell` (see table_name_cell). Throws
  // what the writer failed with (an OutputError) once it has failed.
  // Throws UsageError when the run's layout (table_header) is not that of the first run.
  void add(const Path& p, const std::string& name_cell, const Row& r);
  // Waits until every row is written; throws what the writer failed with.
  void finish();

 private:
  static constexpr size_t kBatch = 2048;
  struct Batch {
    std::string header;  // written before the rows: the first batch's
    std::string name_cell;
    std::vector<TableRow> rows;
  };
  void hand_over();
  void write();  // the thread

  Sink& out_;
  std::optional<std::string> header_;  // the table's header row, once the first run is added
  std::string header_run_;             // the run that gave it
  std::string layout_of_;              // the run whose layout was last checked
  Batch filling_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Batch> queue_;
  bool done_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace barpath
