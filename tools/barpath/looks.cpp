// Telling runs and increments apart (looks.h).
#include "tools/barpath/looks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace barpath {

// Decides whether the runs' labels form a numeric sweep, and shortens a set of increment numbers
// to ranges. look_of wraps the sweep result for RunLook, which falls back to palette colours when
// it is empty, so one label that does not fit turns the colour bar off for the whole plot.
std::optional<Sweep> sweep_of(const std::vector<std::string>& names) {
  if (names.size() < 3) return std::nullopt;
  Sweep w;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& n = names[k];
    // The last '=' splits the label, so a title may hold one itself: "a=b = 2" gives "a=b" and 2.
    const size_t eq = n.rfind('=');
    std::string title = eq == std::string::npos ? "" : n.substr(0, eq);
    std::string text = eq == std::string::npos ? n : n.substr(eq + 1);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
      return std::nullopt;
    if (k == 0) w.title = title;
    if (title != w.title) return std::nullopt;
    w.values.push_back(v);
  }
  w.lo = *std::min_element(w.values.begin(), w.values.end());
  w.hi = *std::max_element(w.values.begin(), w.values.end());
  // Equal values would make RunLook::colour divide by zero.
  if (!(w.hi > w.lo)) return std::nullopt;
  if (w.title.empty()) w.title = "Label";
  return w;
}

RunLook look_of(const std::vector<std::string>& names) {
  return RunLook{sweep_of(names)};
}

std::string inc_text(const std::set<int>& incs) {
  std::string out;
  for (auto it = incs.begin(); it != incs.end();) {
    // {1, 2, 3, 5, 6} gives "1-3, 5, 6": two neighbours are listed, not dashed.
    int a = *it, b = a;
    while (++it != incs.end() && *it == b + 1) ++b;
    out += (out.empty() ? "" : ", ") + std::to_string(a) +
           (b > a ? (b == a + 1 ? ", " : "-") + std::to_string(b) : "");
  }
  return out;
}

}  // namespace barpath
