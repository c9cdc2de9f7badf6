// The trace's declared columns (common/trace/trace_columns.h) against everything made from them:
// the writer's rows (their cells, and the values a sink takes of the same records), the Python
// tables taken from the records against those read back from the text, and the programs' real
// traces. The README's column table is checked in readme_trace_columns_test.cpp.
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

// Every cell of a row: as many as the header, and filled only where the declaration gives the
// row's kind the column (and, for a pass or increment row, the program), in the column's kind.
void expect_declared(const std::vector<std::string>& row, std::uint8_t program,
                     const std::string& where) {
  ASSERT_EQ(row.size(), kTraceCols) << where;
  const std::uint8_t kind = row_kind(row[0]);
  const bool run_row = kind == nlbar::kPassRow || kind == nlbar::kIncrementRow;
  if (kind == nlbar::kPassRow) {
    EXPECT_TRUE(nlbar::kPassRowPrograms & program) << where << ": a pass row";
  }
  for (std::size_t k = 0; k < kTraceCols; ++k) {
    if (row[k].empty()) continue;
    const nlbar::TraceColumn& c = kTraceColumns[k];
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
  std::vector<std::vector<Cell>> rows;
  int exit_code = -1;
  std::string message;
};

class Recorder : public nlbar::TraceSink {
 public:
  explicit Recorder(Taken& t) : t_(t) {}
  void constant(std::string_view name, std::string_view value) override {
    t_.constants.emplace_back(name, value);
  }
  void row(const nlbar::TraceValues& r) override {
    std::vector<Taken::Cell>& cells = t_.rows.emplace_back();
    for (const nlbar::TraceCell& c : r.cells)
      cells.push_back({c.given, c.real, c.integer, std::string(c.text)});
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
// increment with none of the optional cells, a pass cut short after its test, a stop, the end.
Written write_every_row() {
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
    nlbar::Trace tr(&out, "bararc", "in.dat", &both);
    tr.constant("NV", 5);
    const std::vector<double> qfi = {0.0, 0.0, 0.0, -1.5, 2.0};
    tr.constant("QFI", std::span<const double>(qfi));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> dt = {-0.0, 1e-300, 0.1, -2.5, 1.0 / 3.0};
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
                  .status = "last_pass",
                  .switched = 1,
                  .sign = -1});
    tr.start_increment(2, 0.5);
    nlbar::PassRow bare_pass;
    bare_pass.conv_factor = 1e-9;
    bare_pass.dt = std::span(dt).first(4);
    bare_pass.axial_force = 1.0;
    tr.pass(bare_pass);
    nlbar::IncrementRow bare_increment;
    bare_increment.load_factor = 0.5;
    bare_increment.dt = std::span(dt).first(4);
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

TEST(TraceColumns, WriterRowsFollowTheDeclaration) {
  const Written w = write_every_row();
  std::istringstream in(w.text);
  std::string line;
  while (std::getline(in, line) && line.rfind("# ", 0) == 0) {
  }
  const std::vector<std::string> header = split(line, ',');
  ASSERT_EQ(header.size(), kTraceCols);
  for (std::size_t k = 0; k < kTraceCols; ++k) EXPECT_EQ(header[k], kTraceColumns[k].name);

  const auto rows = data_rows(w.text);
  ASSERT_EQ(rows.size(), 7u);
  for (std::size_t r = 0; r < rows.size(); ++r)
    expect_declared(rows[r], nlbar::kAllPrograms, "row " + std::to_string(r));
  // The rows with every cell given fill every column their kind has; the stop and end rows
  // fill theirs.
  for (std::size_t r : {0u, 1u, 5u, 6u}) {
    const std::uint8_t kind = row_kind(rows[r][0]);
    for (std::size_t k = 0; k < kTraceCols; ++k) {
      if (kTraceColumns[k].rows & kind) {
        EXPECT_FALSE(rows[r][k].empty())
            << rows[r][0] << " row " << r << ": " << kTraceColumns[k].name;
      }
    }
  }
  // The pass cut short has its test only.
  for (std::size_t k = 0; k < kTraceCols; ++k)
    EXPECT_EQ(rows[4][k].empty(), k > nlbar::at(TraceCol::ref_norm)) << kTraceColumns[k].name;
}

TEST(TraceColumns, SinkTakesTheCellsOfTheText) {
  const Written w = write_every_row();
  const auto rows = data_rows(w.text);
  ASSERT_EQ(w.taken.rows.size(), 5u);  // the pass and increment rows
  for (std::size_t r = 0; r < w.taken.rows.size(); ++r) {
    for (std::size_t k = 0; k < kTraceCols; ++k) {
      const Taken::Cell& got = w.taken.rows[r][k];
      const std::string& text = rows[r][k];
      const std::string where =
          "row " + std::to_string(r) + " " + std::string(kTraceColumns[k].name) + " = " + text;
      ASSERT_EQ(got.given, !text.empty()) << where;
      if (text.empty()) continue;
      switch (kTraceColumns[k].cell) {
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
  }
  const std::vector<std::pair<std::string, std::string>> constants = {{"nlbar trace", "1"},
                                                                      {"program", "bararc"},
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

TEST(TraceColumns, PythonTablesOfTheRecordsAreThoseOfTheText) {
  const Written w = write_every_row();
  const nlbar::inmem::Tables read = nlbar::inmem::parse_trace(w.text);
  expect_same(w.tables.passes, read.passes);
  expect_same(w.tables.increments, read.increments);
  EXPECT_EQ(w.tables.constants, read.constants);
  EXPECT_EQ(w.tables.ended, read.ended);
  EXPECT_EQ(w.tables.exit_code, read.exit_code);
  EXPECT_EQ(w.tables.message, read.message);
  EXPECT_EQ(w.tables.early, read.early);
  // A table's columns are the declared ones its row kind has, in the header's order.
  for (const auto& [table, kind] : {std::pair{&read.passes, nlbar::kPassRow},
                                    std::pair{&read.increments, nlbar::kIncrementRow}}) {
    std::vector<std::string> want, got;
    for (const nlbar::TraceColumn& c : kTraceColumns)
      if ((c.rows & kind) && c.col != TraceCol::kind) want.emplace_back(c.name);
    for (const nlbar::inmem::Column& c : table->columns) got.push_back(c.name);
    EXPECT_EQ(got, want);
  }
}

// Every example of every program: its rows fill only the columns declared for the program,
// and together they fill every one (but dt5 and reac5: every example has NV = 4).
TEST(TraceColumns, ProgramsFillTheirDeclaredColumns) {
  const nlbar::test::TempDir dir("trace-columns");
  for (std::size_t p = 0; p < nlbar::kTraceProgramNames.size(); ++p) {
    const std::string program(nlbar::kTraceProgramNames[p]);
    const auto bit = static_cast<std::uint8_t>(1u << p);
    std::set<std::pair<std::size_t, std::uint8_t>> filled;
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(nlbar::test::source_path("examples/" + program)))
      if (e.path().extension() == ".dat") inputs.push_back(e.path());
    ASSERT_FALSE(inputs.empty()) << program;
    for (const fs::path& in : inputs) {
      nlbar::test::run(nlbar::test::exe(program), {"--trace", "t.csv", in.string(), "r.txt"},
                       dir.path());
      const std::string where = program + " " + in.filename().string();
      for (const auto& row : data_rows(nlbar::test::read_file(dir.path() + "/t.csv"))) {
        expect_declared(row, bit, where);
        for (std::size_t k = 0; k < row.size(); ++k)
          if (!row[k].empty()) filled.insert({k, row_kind(row[0])});
      }
    }
    for (std::size_t k = 0; k < kTraceCols; ++k) {
      const nlbar::TraceColumn& c = kTraceColumns[k];
      if (!(c.programs & bit) || c.col == TraceCol::dt5 || c.col == TraceCol::reac5) continue;
      for (std::uint8_t kind : {nlbar::kPassRow, nlbar::kIncrementRow}) {
        const bool writes = kind != nlbar::kPassRow || (nlbar::kPassRowPrograms & bit);
        if ((c.rows & kind) && writes) {
          EXPECT_TRUE(filled.count({k, kind})) << program << ": no example fills " << c.name;
        }
      }
    }
  }
}

}  // namespace
