// The trace's rows as columns: read back from its text, or taken from its records as the run
// makes them.
#include "python/tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace nlbar::inmem {

namespace {

// Empty cells are kept: "a,,b" gives three cells, "a," ends with an empty one, and an empty line
// gives one empty cell. The views point into the trace text, which must stay alive while they are
// used.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = line.find(',', at);
    cells.push_back(line.substr(at, comma == std::string_view::npos ? line.npos : comma - at));
    if (comma == std::string_view::npos) return cells;
    at = comma + 1;
  }
}

// The number must fill the whole cell, so "1.5x", an empty cell or a value out of range throws;
// from_chars ignores the locale.
double to_real(std::string_view s) {
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw std::runtime_error("the trace cell \"" + std::string(s) + "\" is not a number");
  return v;
}

// Parsing stops at a decimal point, so "3.0" is refused.
long long to_int(std::string_view s) {
  long long v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw std::runtime_error("the trace cell \"" + std::string(s) + "\" is not an integer");
  return v;
}

// A table being filled from the rows of one kind: its columns are the declared columns that
// rows of that kind have in the trace's layout (but the kind itself; a truss's monitors one
// each), each with the header index it takes its cells from when the rows are read as text.
class Builder {
 public:
  Builder(RowKind kind, const TraceLayout& layout) {
    for (const TraceColumn& d : kTraceColumns) {
      if (!(d.rows & kind) || d.col == TraceCol::kind || !layout.has(d.col)) continue;
      if (d.col != TraceCol::monitors) {
        add_column(d, d.name, -1);
        continue;
      }
      for (std::size_t m = 0; m < layout.monitors().size(); ++m)
        add_column(d, layout.monitors()[m], static_cast<int>(m));
    }
  }

  // Where each column's cells stand in the rows under `header`.
  void bind(const std::vector<std::string_view>& header) {
    // from_[k] belongs to table_.columns[k]. The indices are appended, so this runs once, before
    // the first row; without it add would count rows and store no cells.
    for (const Column& c : table_.columns) {
      std::size_t at = 0;
      while (at < header.size() && header[at] != c.name) ++at;
      if (at == header.size()) throw std::runtime_error("the trace has no column " + c.name);
      from_.push_back(at);
    }
  }

  // A row of the text.
  void add(const std::vector<std::string_view>& cells) {
    for (std::size_t k = 0; k < from_.size(); ++k) {
      Column& c = table_.columns[k];
      const std::string_view cell = cells[from_[k]];
      if (c.text)
        c.texts.emplace_back(cell);
      else if (cell.empty())
        empty(c);
      else if (c.integer)
        c.ints.push_back(to_int(cell)), c.reals.push_back(static_cast<double>(c.ints.back()));
      else
        c.reals.push_back(to_real(cell));
    }
    ++table_.rows;
  }

  // A row as the trace's values.
  void add(const TraceValues& row) {
    for (std::size_t k = 0; k < cols_.size(); ++k) {
      Column& c = table_.columns[k];
      const auto [col, monitor] = cols_[k];
      if (monitor >= 0) {
        const auto m = static_cast<std::size_t>(monitor);
        if (m < row.monitors.size())
          c.reals.push_back(row.monitors[m]);
        else
          empty(c);
        continue;
      }
      const TraceCell& cell = row[col];
      const bool whole = column(col).cell == CellKind::integer;
      if (c.text)
        c.texts.emplace_back(cell.given ? cell.text : std::string_view());
      else if (!cell.given)
        empty(c);
      else if (c.integer)
        c.ints.push_back(cell.integer), c.reals.push_back(static_cast<double>(cell.integer));
      else
        c.reals.push_back(whole ? static_cast<double>(cell.integer) : cell.real);
    }
    ++table_.rows;
  }

  Table finish() {
    // Only the array matching the column's final kind is kept; the partly filled ints of a
    // switched column would not line up with the rows.
    for (Column& c : table_.columns) {
      if (c.integer)
        c.reals = {};
      else
        c.ints = {};
    }
    // Moving the table out leaves the builder spent.
    return std::move(table_);
  }

 private:
  // An empty cell: not-a-number, and the column is held as reals from now on.
  static void empty(Column& c) {
    c.reals.push_back(std::numeric_limits<double>::quiet_NaN());
    c.integer = false;
  }

  void add_column(const TraceColumn& d, std::string_view name, int monitor) {
    Column c;
    c.name = name;
    c.text = d.cell == CellKind::text || d.cell == CellKind::reals;
    c.integer = d.cell == CellKind::integer;
    table_.columns.push_back(std::move(c));
    cols_.push_back({d.col, monitor});
  }

  struct Source {
    TraceCol col;
    int monitor;  // the index in the monitors' group, -1 for any other column
  };
  Table table_;
  std::vector<Source> cols_;
  std::vector<std::size_t> from_;
};

// The layout of a trace with this header: bartruss's has its monitors' columns (none when
// the run ended before it knew them) between the load factor and the line-search trials.
TraceLayout layout_of(const std::vector<std::pair<std::string, std::string>>& constants,
                      const std::vector<std::string_view>& header) {
  const bool truss = std::find(constants.begin(), constants.end(),
                               std::pair<std::string, std::string>(
                                   "program", kTraceProgramNames.back())) != constants.end();
  if (!truss) return {};
  const auto from = std::find(header.begin(), header.end(), column(TraceCol::load_factor).name);
  const auto to = std::find(header.begin(), header.end(), column(TraceCol::ls_trials).name);
  if (from == header.end() || to == header.end() || to < from)
    throw std::runtime_error("a truss trace's header without its load_factor and ls_trials");
  return TraceLayout(std::vector<std::string>(from + 1, to));
}

}  // namespace

Tables parse_trace(std::string_view trace) {
  Tables t;
  std::size_t at = 0;
  std::vector<std::string_view> header;
  Builder passes(kPassRow, TraceLayout()), increments(kIncrementRow, TraceLayout());
  while (at < trace.size()) {
    const std::size_t end = trace.find('\n', at);
    if (end == std::string_view::npos) break;  // cut in the middle of a row
    const std::string_view line = trace.substr(at, end - at);
    at = end + 1;
    if (line.rfind("# ", 0) == 0) {
      const std::size_t eq = line.find(" = ");
      if (eq != std::string_view::npos)
        t.constants.emplace_back(line.substr(2, eq - 2), line.substr(eq + 3));
      continue;
    }
    if (header.empty()) {
      header = split(line);
      const TraceLayout layout = layout_of(t.constants, header);
      passes = Builder(kPassRow, layout);
      increments = Builder(kIncrementRow, layout);
      passes.bind(header);
      increments.bind(header);
      continue;
    }
    if (line.rfind("stop,", 0) == 0) continue;
    // The end row: its message, which may be quoted, is the last cell.
    if (line.rfind("end,", 0) == 0) {
      const std::vector<std::string_view> cells = split(line);
      std::size_t status = 0;
      while (status < header.size() && header[status] != column(TraceCol::status).name) ++status;
      if (status + 3 >= cells.size()) throw std::runtime_error("an end row without its cells");
      t.ended = true;
      t.exit_code = to_int(cells[status]);
      // No cell before the message holds a comma.
      std::size_t from = 0;
      for (std::size_t k = 0; k + 1 < header.size(); ++k) from = line.find(',', from) + 1;
      const std::string_view m = line.substr(from);
      if (m.size() >= 2 && m.front() == '"') {
        for (std::size_t k = 1; k + 1 < m.size(); ++k) {
          t.message += m[k];
          if (m[k] == '"') ++k;  // a doubled quote
        }
      } else {
        t.message = m;
      }
      continue;
    }
    const std::vector<std::string_view> cells = split(line);
    if (cells.size() != header.size())
      throw std::runtime_error("a trace row has " + std::to_string(cells.size()) +
                               " cells, not the " + std::to_string(header.size()) +
                               " of the header");
    if (cells[0] == "pass")
      passes.add(cells);
    else if (cells[0] == "increment")
      increments.add(cells);
  }
  if (!t.ended) t.early = kTraceEndsEarly;
  t.passes = passes.finish();
  t.increments = increments.finish();
  return t;
}

struct TableSink::Builders {
  explicit Builders(const TraceLayout& layout)
      : passes(kPassRow, layout), increments(kIncrementRow, layout) {}
  Builder passes;
  Builder increments;
};

TableSink::TableSink() : b_(std::make_unique<Builders>(TraceLayout())) {}
TableSink::~TableSink() = default;

void TableSink::monitors(std::span<const std::string> names) {
  b_ =
      std::make_unique<Builders>(TraceLayout(std::vector<std::string>(names.begin(), names.end())));
}

void TableSink::constant(std::string_view name, std::string_view value) {
  t_.constants.emplace_back(name, value);
}

void TableSink::row(const TraceValues& row) {
  (row.kind == kPassRow ? b_->passes : b_->increments).add(row);
}

void TableSink::end(int exit_code, std::string_view message) {
  t_.ended = true;
  t_.exit_code = exit_code;
  t_.message = message;
}

Tables TableSink::take() {
  if (!t_.ended) t_.early = kTraceEndsEarly;
  t_.passes = b_->passes.finish();
  t_.increments = b_->increments.finish();
  return std::move(t_);
}

}  // namespace nlbar::inmem
