// The page generator: the runs as one compact JSON object, set into the page template (the
// HTML, styles and script of tools/barpath/page, compiled in as text).
//
// The data are stored by column, not by increment, so that a 20,000-increment run fits the
// size budget: a column that holds one value throughout is written once, and a column of
// reals is written either as a JSON array of shortest round-trip decimals or as the base64
// text of its little-endian IEEE 754 bytes, whichever is shorter; both read back bit for bit.
#include "tools/barpath/html.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/barpath/page_template.h"

namespace barpath {
namespace {

using Real = std::optional<double>;
using Int = std::optional<int>;

// Formats with std::to_chars, which writes the shortest decimal that reads back to the same value.
// With `single` the value is narrowed first, so 0.1 stays "0.1" and does not show the digits of
// its float neighbour. JSON has no literal for NaN or infinity, so these go out as strings.
std::string real_text(double v, bool single) {
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  char buf[40];
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                  : std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating null, so r.ptr marks the end of the text.
  return std::string(buf, r.ptr);
}

// A JSON string; '<' is escaped too so that no text can close the script element it sits in,
// and DEL with the other control characters, so that no byte of the page is one.
std::string quoted(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&') {
      o += "\\u00";
      o += hex[c >> 4];
      o += hex[c & 15];
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

}  // namespace

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with '=' where the last
// group lacks bytes. Four bytes, one single-precision real, give (4 + 2) / 3 * 4 = 8 characters,
// the last two of them "==".
std::string base64(const std::vector<unsigned char>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string o;
  o.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= bytes[i + 2];
    o += digits[(n >> 18) & 63];
    o += digits[(n >> 12) & 63];
    o += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    o += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return o;
}

namespace {

// A column of reals, or nothing when no row has the quantity.
std::string real_column(const std::vector<Real>& v, bool single) {
  bool any = false, all = true, same = true;
  for (const Real& r : v) {
    any = any || r.has_value();
    all = all && r.has_value();
  }
  // The empty text makes member() leave the key out. This also returns for a column without rows,
  // so v.front() below has an element to refer to.
  if (!any) return {};
  // Compares the stored bits, not the values: 0.0 and -0.0 stay distinct, and NaNs of equal bits
  // count as the same. In single precision, doubles that round to the same float are equal here.
  auto bits = [&](const Real& r) {
    return single ? std::uint64_t{std::bit_cast<std::uint32_t>(static_cast<float>(*r))}
                  : std::bit_cast<std::uint64_t>(*r);
  };
  // `all` is tested before bits(), which must not dereference an empty value. A column with a gap
  // is thus never written as a constant.
  for (const Real& r : v) same = same && all && bits(r) == bits(v.front());
  if (same) return "{\"c\":" + real_text(*v.front(), single) + "}";
  std::string array = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) array += ',';
    array += v[i] ? real_text(*v[i], single) : "null";
  }
  array += ']';
  // The packed bytes have no way to mark a missing value, so a column with gaps stays an array
  // with nulls.
  if (!all) return array;
  std::vector<unsigned char> bytes;
  const int width = single ? 4 : 8;
  bytes.reserve(v.size() * width);
  for (const Real& r : v) {
    const std::uint64_t b = bits(r);
    // Shifting puts the lowest byte first whatever the byte order of the machine that runs this.
    for (int k = 0; k < width; ++k) bytes.push_back(static_cast<unsigned char>(b >> (8 * k)));
  }
  std::string packed =
      std::string("{\"") + (single ? "f32" : "f64") + "\":\"" + base64(bytes) + "\"}";
  // Three doubles take 24 bytes, 32 base64 characters and 10 of wrapping, 42 in all: the array
  // [1,2,3] is shorter and wins. On a tie the array is kept.
  return packed.size() < array.size() ? packed : array;
}

// Follows real_column without the packed form. Empty values take part in the comparison: 3, 3, 3
// gives {"c":3}, but 3, empty, 3 gives [3,null,3].
std::string int_column(const std::vector<Int>& v) {
  bool any = false, same = true;
  for (const Int& i : v) {
    any = any || i.has_value();
    same = same && i == v.front();
  }
  if (!any) return {};
  auto text = [](const Int& i) { return i ? std::to_string(*i) : std::string("null"); };
  if (same) return "{\"c\":" + text(v.front()) + "}";
  std::string o = "[";
  for (std::size_t i = 0; i < v.size(); ++i) o += (i ? "," : "") + text(v[i]);
  return o + "]";
}

// Appends "key":column when the column exists.
void member(std::string& o, const std::string& key, const std::string& column) {
  if (column.empty()) return;
  // The comma depends on the last character, so `o` must end either in the brace that opens the
  // object or in a finished member.
  if (o.back() != '{') o += ',';
  o += quoted(key) + ":" + column;
}

// Makes one entry per increment, empty ones included, so that the same index means the same
// increment in each column. `f` may return a plain value or an optional.
template <class T, class F>
std::vector<std::optional<T>> gather(const std::vector<PageIncrement>& incs, F f) {
  std::vector<std::optional<T>> v;
  v.reserve(incs.size());
  for (const PageIncrement& i : incs) v.push_back(f(i));
  return v;
}

// The run's identity and its structure as the echo gave it: the bar's nodes, restraints,
// loads and springs (a truss's monitored directions instead of the bar's, which stay empty).
void run_head(std::string& o, const PageRun& r) {
  o += "\"name\":" + quoted(r.name) + ",\"program\":" + quoted(r.program) +
       ",\"input\":" + quoted(r.input) + ",\"source\":" + quoted(r.source) +
       ",\"date\":" + quoted(r.date) + ",\"stop\":" + quoted(r.stop) +
       ",\"nv\":" + std::to_string(r.nv);
  if (r.program == "bartruss") {
    o += ",\"monitors\":[";
    for (std::size_t k = 0; k < r.monitors.size(); ++k) o += (k ? "," : "") + quoted(r.monitors[k]);
    o += "],\"fields\":[";
    for (std::size_t k = 0; k < r.fields.size(); ++k) o += (k ? "," : "") + quoted(r.fields[k]);
    o += "]";
  }
  o += ",\"x\":[" + real_text(r.x[0], false) + "," + real_text(r.x[1], false) + "]";
  o += ",\"z\":[" + real_text(r.z[0], false) + "," + real_text(r.z[1], false) + "]";
  o += ",\"ibc\":[";
  for (std::size_t i = 0; i < r.ibc.size(); ++i) o += (i ? "," : "") + std::to_string(r.ibc[i]);
  o += "],\"qfi\":[";
  for (std::size_t i = 0; i < r.qfi.size(); ++i) o += (i ? "," : "") + real_text(r.qfi[i], false);
  o += "],\"springs\":[";
  for (std::size_t i = 0; i < r.springs.size(); ++i)
    o += (i ? ",[" : "[") + std::to_string(r.springs[i].variable) + "," +
         real_text(r.springs[i].stiffness, false) + "]";
  o += "]";
  if (r.k15) o += ",\"k15\":" + real_text(*r.k15, false);
  if (r.betok) o += ",\"betok\":" + real_text(*r.betok, false);
}

// The columns of the state at each increment: its number, the load factor, the displacements
// and reactions by variable, a truss's monitored displacements (each named as the trace names
// it) and the bar's force.
void state_columns(std::string& o, const PageRun& r, bool single) {
  const auto& incs = r.increments;
  member(o, "inc", int_column(gather<int>(incs, [](const PageIncrement& i) { return i.inc; })));
  member(o, "lambda",
         real_column(gather<double>(incs, [](const PageIncrement& i) { return i.load_factor; }),
                     single));
  for (int k = 0; k < r.nv; ++k) {
    auto at = [k](const std::vector<double>& v) -> Real {
      return static_cast<std::size_t>(k) < v.size() ? Real(v[k]) : std::nullopt;
    };
    member(o, "dt" + std::to_string(k + 1),
           real_column(gather<double>(incs, [&](const PageIncrement& i) { return at(i.dt); }),
                       single));
    member(o, "reac" + std::to_string(k + 1),
           real_column(gather<double>(incs, [&](const PageIncrement& i) { return at(i.reac); }),
                       single));
  }
  for (std::size_t k = 0; k < r.monitors.size(); ++k)
    member(o, r.monitors[k],
           real_column(gather<double>(incs,
                                      [k](const PageIncrement& i) -> Real {
                                        return k < i.mon.size() ? Real(i.mon[k]) : std::nullopt;
                                      }),
                       single));
  for (std::size_t k = 0; k < r.fields.size(); ++k)
    member(o, r.fields[k],
           real_column(gather<double>(incs,
                                      [k](const PageIncrement& i) -> Real {
                                        return k < i.fields.size() ? i.fields[k] : std::nullopt;
                                      }),
                       single));
  if (r.program != "bartruss")
    member(o, "force",
           real_column(gather<double>(incs, [](const PageIncrement& i) { return i.axial_force; }),
                       single));
}

// The columns of how each increment was solved: its last factor, step, arc length and stiffness
// factor, its passes, negative pivots, switches and sign, and its status.
void solution_columns(std::string& o, const std::vector<PageIncrement>& incs, bool single) {
  const std::pair<const char*, std::optional<double> PageIncrement::*> reals[] = {
      {"conv", &PageIncrement::conv_factor},
      {"step", &PageIncrement::load_step},
      {"arc", &PageIncrement::arc_length},
      {"stiff", &PageIncrement::stiff_factor}};
  for (const auto& [key, field] : reals)
    member(o, key,
           real_column(gather<double>(incs, [f = field](const PageIncrement& i) { return i.*f; }),
                       single));
  const std::pair<const char*, std::optional<int> PageIncrement::*> ints[] = {
      {"passes", &PageIncrement::passes},
      {"negpiv", &PageIncrement::neg_pivots},
      {"switched", &PageIncrement::switched},
      {"sign", &PageIncrement::sign},
      {"bif", &PageIncrement::bifurcation}};
  for (const auto& [key, field] : ints)
    member(o, key,
           int_column(gather<int>(incs, [f = field](const PageIncrement& i) { return i.*f; })));
  member(o, "status", int_column(gather<int>(incs, [](const PageIncrement& i) {
           return static_cast<int>(i.status);
         })));
}

// The pass rows, flattened: per increment their count and first pass number, then every
// pass's factor in order. Nothing when no increment has passes.
void pass_rows(std::string& o, const std::vector<PageIncrement>& incs, bool single) {
  std::vector<Int> count, first;
  std::vector<Real> factors;
  for (const PageIncrement& i : incs) {
    count.push_back(static_cast<int>(i.pass_rows.size()));
    first.push_back(i.pass_rows.empty() ? 0 : i.pass_rows.front().pass);
    for (std::size_t p = 0; p < i.pass_rows.size(); ++p) {
      factors.push_back(i.pass_rows[p].conv_factor);
      if (i.pass_rows[p].pass != i.pass_rows.front().pass + static_cast<int>(p))
        first.back() = std::nullopt;  // never so in a trace; the page then numbers them 0, 1, ..
    }
  }
  if (factors.empty()) return;
  o += ",\"passes\":{";
  member(o, "count", int_column(count));
  member(o, "first", int_column(first));
  member(o, "conv", real_column(factors, single));
  o += "}";
}

// A page over its size budget keeps the pass factors, the bulk of its data, to single precision
// first, and only then the per-increment reals too.
std::string run_data(const PageRun& r, PagePrecision precision) {
  const bool single_inc = precision == PagePrecision::single_all;
  const bool single_pass = precision != PagePrecision::exact;
  std::string o = "{";
  run_head(o, r);
  o += ",\"n\":" + std::to_string(r.increments.size());
  if (r.thinned_from) o += ",\"of\":" + std::to_string(r.thinned_from);
  o += ",\"cols\":{";
  state_columns(o, r, single_inc);
  solution_columns(o, r.increments, single_inc);
  o += "}";
  pass_rows(o, r.increments, single_pass);
  if (!r.view.empty()) o += ",\"view\":" + r.view;
  return o + "}";
}

// Text of an element: markup characters as entities, control characters as character
// references (the browser shows the same; the page itself holds no control byte).
std::string html_text(const std::string& s) {
  std::string o;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f) {
      static const char* hex = "0123456789ABCDEF";
      o += "&#x";
      o += hex[u >> 4];
      o += hex[u & 15];
      o += ';';
    } else if (c == '&')
      o += "&amp;";
    else if (c == '<')
      o += "&lt;";
    else if (c == '>')
      o += "&gt;";
    else if (c == '"')
      o += "&quot;";
    else
      o += c;
  }
  return o;
}

// The template with its placeholders replaced in the order they stand in it; the text put in
// is never searched again, so a title holding a placeholder's name stays as it is.
std::string fill(const std::string& page,
                 const std::vector<std::pair<std::string, std::string>>& with) {
  std::string o;
  std::size_t from = 0;
  for (const auto& [key, value] : with) {
    // The search goes forward only and each entry replaces one occurrence, so `with` must follow
    // the order of the template and repeat a key that stands there twice.
    const std::size_t at = page.find(key, from);
    // A key that is not found leaves `from` where it was, and the following keys are still filled
    // in.
    if (at == std::string::npos) continue;
    o.append(page, from, at - from);
    o += value;
    from = at + key.size();
  }
  o.append(page, from, std::string::npos);
  return o;
}

}  // namespace

// Names the precision in the data beside the runs, so that the page can tell which reals were
// shortened.
std::string page_data(const std::vector<PageRun>& runs, PagePrecision precision) {
  std::string o = "{\"version\":1,\"precision\":";
  o += precision == PagePrecision::exact           ? "\"exact\""
       : precision == PagePrecision::single_passes ? "\"single_passes\""
                                                   : "\"single_all\"";
  o += ",\"runs\":[";
  for (std::size_t i = 0; i < runs.size(); ++i) o += (i ? "," : "") + run_data(runs[i], precision);
  return o + "]}";
}

std::string html_page(const std::vector<PageRun>& runs, const std::string& title) {
  const std::string name = html_text(title);
  std::size_t views = 0;
  for (const PageRun& r : runs) views += r.view.size();
  std::string page;
  for (PagePrecision p :
       {PagePrecision::exact, PagePrecision::single_passes, PagePrecision::single_all}) {
    page = fill(kPageHtml, {{"@TITLE@", name},
                            {"/*@CSS@*/", kPageCss},
                            {"@TITLE@", name},
                            {"@DATA@", page_data(runs, p)},
                            {"/*@PLOTJS@*/", kPagePlotJs},
                            {"/*@RUNSJS@*/", kPageRunsJs},
                            {"/*@QUANTITIESJS@*/", kPageQuantitiesJs},
                            {"/*@PATHJS@*/", kPagePathJs},
                            {"/*@CONVJS@*/", kPageConvJs},
                            {"/*@BARJS@*/", kPageBarJs},
                            {"/*@TRUSSJS@*/", kPageTrussJs},
                            {"/*@JS@*/", kPageJs}});
    if (page.size() - views <= kPageBudget) break;
  }
  return page;
}

}  // namespace barpath
