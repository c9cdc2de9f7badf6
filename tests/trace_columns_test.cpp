// The trace's declared columns (common/trace/trace_columns.h) against everything made from them:
// the writer's rows (their cells, and the values a sink takes of the same records), the Python
// tables taken from the records against those read back from the text, in the bar programs'
// layout and in bartruss's (a few monitors, and more than a record holds), and the programs'
// real traces. The README's column table is checked in readme_trace_columns_test.cpp.
#include "common/trace/trace_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/trace/trace.h"
#include "python/tables.h"
#include "tests/support/run.h"
#include "tests/support/tmpdir.h"

namespace {

namespace fs = std::filesystem;
using nlbar::CellKind;
using nlbar::kTraceCols;
using nlbar::kTraceColumns;
using nlbar::TraceCol;

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> c(1);
  for (char ch : s) {
    if (ch == sep)
      c.emplace_back();
    else
      c.back() += ch;
  }
  return c;
}

std::uint8_t row_kind(const std::string& kind) {
  if (kind == "pass") return nlbar::kPassRow;
  if (kind == "increment") return nlbar::kIncrementRow;
  if (kind == "stop") return nlbar::kStopRow;
  if (kind == "end") return nlbar::kEndRow;
  ADD_FAILURE() << "row kind " << kind;
  return 0;
}

bool whole_text(std::string_view t, double& v) {
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Whether a cell's text is of the kind its column declares.
bool of_kind(const std::string& cell, CellKind kind) {
  double v = 0;
  switch (kind) {
    case CellKind::text:
      return true;
    case CellKind::integer: {
      long long n = 0;
      const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), n);
      return r.ec == std::errc() && r.ptr == cell.data() + cell.size();
    }
    case CellKind::real:
      return whole_text(cell, v);
    case CellKind::reals:
      for (const std::string& item : split(cell, ';'))
        if (!whole_text(item, v)) return false;
      return true;
  }
  return false;
}

// The data rows of a trace's text, cells split at commas (no test message here holds one).
std::vector<std::vector<std::string>> data_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  bool header = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) continue;
    if (!header) {
      header = true;
      continue;
    }
    rows.push_back(split(line, ','));
  }
  return rows;
}

// The header row of a trace's text.
std::vector<std::string> header_of(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && line.rfind("# ", 0) == 0) {
  }
  return split(line, ',');
}

// Whether a header name is that of a monitored displacement: u, a node, x, y or z.
bool monitor_name(const std::string& name) {
  return name.size() >= 3 && name[0] == 'u' && name[1] >= '1' && name[1] <= '9' &&
         std::all_of(name.begin() + 1, name.end() - 1,
                     [](char c) { return c >= '0' && c <= '9'; }) &&
         std::string_view("xyz").find(name.back()) != std::string_view::npos;
}

// The declared column of each cell under a header: the column of that name, or the monitors'
// group for a monitor's name.
std::vector<const nlbar::TraceColumn*> columns_of(const std::vector<std::string>& header) {
  std::vector<const nlbar::TraceColumn*> cols;
  for (const std::string& name : header) {
    const auto c = std::find_if(kTraceColumns.begin(), kTraceColumns.end(),
                                [&](const nlbar::TraceColumn& d) { return d.name == name; });
    if (c != kTraceColumns.end())
      cols.push_back(&*c);
    else if (monitor_name(name))
      cols.push_back(&nlbar::column(TraceCol::monitors));
    else
      ADD_FAILURE() << "the header's column " << name << " is not declared";
  }
  return cols;
}

// Every cell of a row: as many as the header, and filled only where the declaration gives the
// row's kind the column (and, for a pass or increment row, the program), in the column's kind.
void expect_declared(const std::vector<std::string>& row,
                     const std::vector<const nlbar::TraceColumn*>& cols, std::uint8_t program,
                     const std::string& where) {
  ASSERT_EQ(row.size(), cols.size()) << where;
  const std::uint8_t kind = row_kind(row[0]);
  const bool run_row = kind == nlbar::kPassRow || kind == nlbar::kIncrementRow;
  if (kind == nlbar::kPassRow) {
    EXPECT_TRUE(nlbar::kPassRowPrograms & program) << where << ": a pass row";
  }
  for (std::size_t k = 0; k < row.size(); ++k) {
    if (row[k].empty()) continue;
    const nlbar::TraceColumn& c = *cols[k];
    EXPECT_TRUE(c.rows & kind) << where << ": " << c.name << " in a " << row[0] << " row";
    if (run_row) {
      EXPECT_TRUE(c.programs & program) << where << ": " << c.name;
    }
    EXPECT_TRUE(of_kind(row[k], c.cell)) << where << ": " << c.name << " = " << row[k];
  }
}

// What a sink takes: the constants, the rows' values (their texts copied) and the end.
struct Taken {
  struct Cell {
    bool given = false;
    double real = 0;
    long long integer = 0;
    std::string text;
  };
  std::vector<std::pair<std::string, std::string>> constants;
  std::vector<std::string> monitors;
  std::vector<std::vector<Cell>> rows;
  std::vector<std::vector<double>> row_monitors;
  int exit_code = -1;
  std::string message;
};

class Recorder : public nlbar::TraceSink {
 public:
  explicit Recorder(Taken& t) : t_(t) {}
  void constant(std::string_view name, std::string_view value) override {
    t_.constants.emplace_back(name, value);
  }
  void monitors(std::span<const std::string> names) override {
    t_.monitors.assign(names.begin(), names.end());
  }
  void row(const nlbar::TraceValues& r) override {
    std::vector<Taken::Cell>& cells = t_.rows.emplace_back();
    for (const nlbar::TraceCell& c : r.cells)
      cells.push_back({c.given, c.real, c.integer, std::string(c.text)});
    t_.row_monitors.emplace_back(r.monitors.begin(), r.monitors.end());
  }
  void end(int exit_code, std::string_view message) override {
    t_.exit_code = exit_code;
    t_.message = message;
  }

 private:
  Taken& t_;
};

// The text and the sinks of one trace.
struct Written {
  std::string text;
  Taken taken;
  nlbar::inmem::Tables tables;
};

// A trace of every kind of row: a pass and an increment with every cell given (values that
// test the text's edge cases: -0, not-a-number, infinities, a long ratio list), a pass and an
// increment with none of the optional cells (and a displacement fewer), a pass cut short after
// its test, a stop, the end. Of bararc, or of bartruss with `monitors` monitors.
Written write_every_row(std::size_t monitors) {
  Written w;
  std::ostringstream out;
  Recorder recorder(w.taken);
  nlbar::inmem::TableSink tables;
  struct Both : nlbar::TraceSink {
    nlbar::TraceSink* a;
    nlbar::TraceSink* b;
    void constant(std::string_view n, std::string_view v) override {
      a->constant(n, v);
      b->constant(n, v);
    }
    void monitors(std::span<const std::string> names) override {
      a->monitors(names);
      b->monitors(names);
    }
    void row(const nlbar::TraceValues& r) override {
      a->row(r);
      b->row(r);
    }
    void end(int c, std::string_view m) override {
      a->end(c, m);
      b->end(c, m);
    }
  } both;
  both.a = &recorder;
  both.b = &tables;
  {
    nlbar::Trace tr(&out, monitors ? "bartruss" : "bararc", "in.dat", &both);
    tr.constant("NV", 5);
    const std::vector<double> qfi = {0.0, 0.0, 0.0, -1.5, 2.0};
    tr.constant("QFI", std::span<const double>(qfi));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> dt = {-0.0, 1e-300, 0.1, -2.5, 1.0 / 3.0};
    if (monitors) {
      std::vector<std::string> names;
      for (std::size_t m = 1; m <= monitors; ++m)
        names.push_back(nlbar::monitor_column(100 + static_cast<int>(m), 3));
      tr.use_monitors(names);
      dt.resize(monitors, -inf);
    }
    const std::vector<double> reac = {1.5, -nan, inf, -inf, 4e22};
    const std::vector<double> ratios = {1.0, 0.5, -0.25, 1e-7, 3.0, 0.1, 0.2, 0.3, 0.4, 0.6};
    tr.start_increment(1, 0.25);
    tr.tested(1, 0.5, 2.0, 4.0);
    tr.pass({.pass = 1,
             .conv_factor = 0.5,
             .oob_norm = 2.0,
             .ref_norm = 4.0,
             .load_factor = 0.3,
             .dt = dt,
             .axial_force = -7.25,
             .ls_trials = 3,
             .ls_step = 0.75,
             .ls_ratios = ratios,
             .acc_a = 1.25,
             .acc_b = -0.5,
             .arc_root = 0.125});
    tr.increment({.load_factor = 0.3,
                  .dt = dt,
                  .reac = reac,
                  .axial_force = -7.25,
                  .load_step = 0.05,
                  .arc_length = 0.01,
                  .stiff_factor = 0.9,
                  .neg_pivots = 1,
                  .bifurcation = 1,
                  .status = "last_pass",
                  .switched = 1,
                  .sign = -1});
    tr.start_increment(2, 0.5);
    nlbar::PassRow bare_pass;
    bare_pass.conv_factor = 1e-9;
    bare_pass.dt = std::span(dt).first(dt.size() - 1);
    bare_pass.axial_force = 1.0;
    tr.pass(bare_pass);
    nlbar::IncrementRow bare_increment;
    bare_increment.load_factor = 0.5;
    bare_increment.dt = std::span(dt).first(dt.size() - 1);
    bare_increment.axial_force = 1.0;
    tr.increment(bare_increment);
    tr.start_increment(3, 0.75);
    tr.tested(2, 3.0, 6.0, 2.0);
    tr.stop("ITER 100");
    tr.end(1, "ITER 100");
    tr.flush();
  }
  w.text = out.str();
  w.tables = tables.take();
  return w;
}

// The layouts: the bar programs' (no monitors), bartruss's with a few monitors and with more
// than a record holds inline.
class TraceLayouts : public ::testing::TestWithParam<std::size_t> {};
INSTANTIATE_TEST_SUITE_P(Monitors, TraceLayouts, ::testing::Values(0, 3, 7));

// The names of the declared columns the rows of a layout have, in order, the monitors' group
// by the names given to the trace.
std::vector<std::string> layout_names(std::uint8_t layout,
                                      const std::vector<std::string>& monitors) {
  std::vector<std::string> names;
  for (const nlbar::TraceColumn& c : kTraceColumns) {
    if (!(c.programs & layout)) continue;
    if (c.col == TraceCol::monitors)
      names.insert(names.end(), monitors.begin(), monitors.end());
    else
      names.emplace_back(c.name);
  }
  return names;
}

TEST_P(TraceLayouts, WriterRowsFollowTheDeclaration) {
  const std::size_t monitors = GetParam();
  const Written w = write_every_row(monitors);
  const std::uint8_t program = monitors ? nlbar::kBartruss : nlbar::kBararc;
  const std::vector<std::string> header = header_of(w.text);
  EXPECT_EQ(w.taken.monitors.size(), monitors);
  EXPECT_EQ(header, layout_names(monitors ? std::uint8_t{nlbar::kBartruss} : nlbar::kBarPrograms,
                                 w.taken.monitors));
  const std::vector<const nlbar::TraceColumn*> cols = columns_of(header);

  const auto rows = data_rows(w.text);
  ASSERT_EQ(rows.size(), 7u);
  for (std::size_t r = 0; r < rows.size(); ++r)
    expect_declared(rows[r], cols, program, "row " + std::to_string(r));
  // The rows with every cell given fill every column their kind has; the stop and end rows
  // fill theirs.
  for (std::size_t r : {0u, 1u, 5u, 6u}) {
    const std::uint8_t kind = row_kind(rows[r][0]);
    for (std::size_t k = 0; k < cols.size(); ++k) {
      if (cols[k]->rows & kind) {
        EXPECT_FALSE(rows[r][k].empty()) << rows[r][0] << " row " << r << ": " << header[k];
      }
    }
  }
  // The pass cut short has its test only.
  for (std::size_t k = 0; k < cols.size(); ++k)
    EXPECT_EQ(rows[4][k].empty(), k > nlbar::at(TraceCol::ref_norm)) << header[k];
}

TEST_P(TraceLayouts, SinkTakesTheCellsOfTheText) {
  const Written w = write_every_row(GetParam());
  const std::vector<std::string> header = header_of(w.text);
  const std::vector<const nlbar::TraceColumn*> cols = columns_of(header);
  const std::size_t first_monitor = nlbar::at(TraceCol::load_factor) + 1;
  const auto rows = data_rows(w.text);
  ASSERT_EQ(w.taken.rows.size(), 5u);  // the pass and increment rows
  for (std::size_t r = 0; r < w.taken.rows.size(); ++r) {
    // The cells of the columns the layout does not have, and of the monitors' group, are not
    // given: the monitors come as values of their own, as many as the text's filled cells.
    for (std::size_t k = 0; k < kTraceCols; ++k) {
      const bool in_header = std::find(cols.begin(), cols.end(), &kTraceColumns[k]) != cols.end();
      if (!in_header || kTraceColumns[k].col == TraceCol::monitors) {
        EXPECT_FALSE(w.taken.rows[r][k].given) << "row " << r << " " << kTraceColumns[k].name;
      }
    }
    std::size_t filled_monitors = 0;
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const std::string& text = rows[r][k];
      const std::string where = "row " + std::to_string(r) + " " + header[k] + " = " + text;
      Taken::Cell got = w.taken.rows[r][nlbar::at(cols[k]->col)];
      if (cols[k]->col == TraceCol::monitors) {
        const std::vector<double>& m = w.taken.row_monitors[r];
        got = {k - first_monitor < m.size(), 0, 0, ""};
        if (got.given) got.real = m[k - first_monitor];
        filled_monitors += !text.empty();
      }
      ASSERT_EQ(got.given, !text.empty()) << where;
      if (text.empty()) continue;
      switch (cols[k]->cell) {
        case CellKind::integer:
          EXPECT_EQ(std::to_string(got.integer), text) << where;
          break;
        case CellKind::real: {
          double v = 0;
          ASSERT_TRUE(whole_text(text, v)) << where;
          // The same double, its sign bit included; not-a-number as "nan".
          if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(got.real)) << where;
          } else {
            EXPECT_EQ(std::memcmp(&v, &got.real, sizeof v), 0) << where << " took " << got.real;
          }
          break;
        }
        case CellKind::text:
        case CellKind::reals:
          EXPECT_EQ(got.text, text) << where;
          break;
      }
    }
    EXPECT_EQ(filled_monitors, w.taken.row_monitors[r].size()) << "row " << r;
  }
  const std::vector<std::pair<std::string, std::string>> constants = {
      {"nlbar trace", "1"},
      {"program", GetParam() ? "bartruss" : "bararc"},
      {"input", "in.dat"},
      {"NV", "5"},
      {"QFI", "0 0 0 -1.5 2"}};
  EXPECT_EQ(w.taken.constants, constants);
  EXPECT_EQ(w.taken.exit_code, 1);
  EXPECT_EQ(w.taken.message, "ITER 100");
}

// The Python tables of the records against those read back from the text, cell by cell.
void expect_same(const nlbar::inmem::Table& a, const nlbar::inmem::Table& b) {
  ASSERT_EQ(a.rows, b.rows);
  ASSERT_EQ(a.columns.size(), b.columns.size());
  for (std::size_t k = 0; k < a.columns.size(); ++k) {
    const nlbar::inmem::Column& x = a.columns[k];
    const nlbar::inmem::Column& y = b.columns[k];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.integer, y.integer) << x.name;
    EXPECT_EQ(x.text, y.text) << x.name;
    EXPECT_EQ(x.ints, y.ints) << x.name;
    EXPECT_EQ(x.texts, y.texts) << x.name;
    ASSERT_EQ(x.reals.size(), y.reals.size()) << x.name;
    for (std::size_t r = 0; r < x.reals.size(); ++r)
      EXPECT_EQ(std::memcmp(&x.reals[r], &y.reals[r], sizeof(double)), 0) << x.name << " " << r;
  }
}

TEST_P(TraceLayouts, PythonTablesOfTheRecordsAreThoseOfTheText) {
  const std::size_t monitors = GetParam();
  const Written w = write_every_row(monitors);
  const nlbar::inmem::Tables read = nlbar::inmem::parse_trace(w.text);
  expect_same(w.tables.passes, read.passes);
  expect_same(w.tables.increments, read.increments);
  EXPECT_EQ(w.tables.constants, read.constants);
  EXPECT_EQ(w.tables.ended, read.ended);
  EXPECT_EQ(w.tables.exit_code, read.exit_code);
  EXPECT_EQ(w.tables.message, read.message);
  EXPECT_EQ(w.tables.early, read.early);
  // A table's columns are the declared ones its row kind has in the layout, in the header's
  // order, a monitor's column by its name.
  const std::vector<std::string> header = header_of(w.text);
  const std::vector<const nlbar::TraceColumn*> cols = columns_of(header);
  for (const auto& [table, kind] : {std::pair{&read.passes, nlbar::kPassRow},
                                    std::pair{&read.increments, nlbar::kIncrementRow}}) {
    std::vector<std::string> want, got;
    for (std::size_t k = 1; k < cols.size(); ++k)
      if (cols[k]->rows & kind) want.push_back(header[k]);
    for (const nlbar::inmem::Column& c : table->columns) got.push_back(c.name);
    EXPECT_EQ(got, want);
  }
  const auto monitor_columns =
      std::count_if(read.increments.columns.begin(), read.increments.columns.end(),
                    [](const nlbar::inmem::Column& c) { return monitor_name(c.name); });
  EXPECT_EQ(static_cast<std::size_t>(monitor_columns), monitors);
}

// A bartruss trace of a run that ended before it knew its monitors: the Python tables read
// from its text and those of its records have its columns, none for monitors, and its end.
TEST(TrussTables, RunEndedBeforeItsMonitors) {
  std::ostringstream out;
  nlbar::inmem::TableSink sink;
  {
    nlbar::Trace tr(&out, "bartruss", "dome.dat", &sink);
    tr.end(2, "NODE 14 IS NOT A NODE");
    tr.flush();
  }
  const nlbar::inmem::Tables taken = sink.take();
  const nlbar::inmem::Tables read = nlbar::inmem::parse_trace(out.str());
  for (const nlbar::inmem::Tables* t : {&taken, &read}) {
    EXPECT_TRUE(t->ended);
    EXPECT_EQ(t->exit_code, 2);
    EXPECT_EQ(t->message, "NODE 14 IS NOT A NODE");
    std::vector<std::string> names;
    for (const nlbar::inmem::Column& c : t->increments.columns) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"inc", "conv_factor", "load_factor", "load_step",
                                               "arc_length", "passes", "stiff_factor", "neg_pivots",
                                               "bifurcation", "status", "switched", "sign"}));
  }
}

// Every example of every program: its rows fill only the columns declared for the program,
// and together they fill every one (but dt5 and reac5: every bar example has NV = 4). A
// program not built in this tree, or without examples, is skipped.
class ProgramTraces : public ::testing::TestWithParam<std::string_view> {};
INSTANTIATE_TEST_SUITE_P(Programs, ProgramTraces, ::testing::ValuesIn(nlbar::kTraceProgramNames),
                         [](const auto& p) { return std::string(p.param); });

TEST_P(ProgramTraces, FillTheirDeclaredColumns) {
  const nlbar::test::TempDir dir("trace-columns");
  const std::string program(GetParam());
  const std::size_t p = static_cast<std::size_t>(
      std::find(nlbar::kTraceProgramNames.begin(), nlbar::kTraceProgramNames.end(), GetParam()) -
      nlbar::kTraceProgramNames.begin());
  const auto bit = static_cast<std::uint8_t>(1u << p);
  const fs::path examples = nlbar::test::source_path("examples/" + program);
  if (!fs::exists(nlbar::test::exe(program)) || !fs::exists(examples))
    GTEST_SKIP() << program << " or its examples are not in this tree";
  std::set<std::pair<TraceCol, std::uint8_t>> filled;
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(examples))
    if (e.path().extension() == ".dat") inputs.push_back(e.path());
  ASSERT_FALSE(inputs.empty()) << program;
  for (const fs::path& in : inputs) {
    nlbar::test::run(nlbar::test::exe(program), {"--trace", "t.csv", in.string(), "r.txt"},
                     dir.path());
    const std::string where = program + " " + in.filename().string();
    const std::string text = nlbar::test::read_file(dir.path() + "/t.csv");
    const std::vector<const nlbar::TraceColumn*> cols = columns_of(header_of(text));
    // The bar programs share their header; bartruss's is its own.
    const std::uint8_t layout = bit & nlbar::kBarPrograms ? nlbar::kBarPrograms : bit;
    for (const nlbar::TraceColumn* c : cols)
      EXPECT_TRUE(nlbar::in_layout(*c, layout)) << where << ": the header has " << c->name;
    for (const auto& row : data_rows(text)) {
      expect_declared(row, cols, bit, where);
      for (std::size_t k = 0; k < row.size() && k < cols.size(); ++k)
        if (!row[k].empty()) filled.insert({cols[k]->col, row_kind(row[0])});
    }
  }
  for (const nlbar::TraceColumn& c : kTraceColumns) {
    if (!(c.programs & bit) || c.col == TraceCol::dt5 || c.col == TraceCol::reac5) continue;
    for (std::uint8_t kind : {nlbar::kPassRow, nlbar::kIncrementRow}) {
      const bool writes = kind != nlbar::kPassRow || (nlbar::kPassRowPrograms & bit);
      if ((c.rows & kind) && writes) {
        EXPECT_TRUE(filled.count({c.col, kind})) << program << ": no example fills " << c.name;
      }
    }
  }
}

}  // namespace
