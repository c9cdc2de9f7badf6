// From barpath's runs to the page's (page_run.h).
#include "tools/barpath/page_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace barpath {

namespace {

// Converts a run as read into the form the web page shows. page_run() copies the data of the whole
// run and calls increment() for each row, which in turn uses values() for displacements and
// reactions. A missing number becomes 0 in those lists, which hold nv entries, so nv must not
// exceed 5.
std::vector<double> values(const std::array<std::optional<double>, 5>& v, int nv) {
  std::vector<double> out;
  for (int k = 0; k < nv; ++k) out.push_back(v[k].value_or(0.0));
  return out;
}

// A switch to arc-length control can happen under automatic load increments that may switch;
// a run that records one could, whatever its controls say.
bool can_switch(const Path& p) {
  return p.can_switch ||
         std::any_of(p.rows.begin(), p.rows.end(), [](const Row& r) { return r.switched; });
}

PageIncrement increment(const Path& p, const Row& r, bool switching) {
  const bool arc = p.program == Program::bararc || is_truss(p);
  PageIncrement i;
  i.inc = r.inc;
  i.load_factor = r.load_factor;
  i.dt = values(r.dt, p.nv);
  i.reac = values(r.reac, p.nv);
  i.axial_force = r.axial_force.value_or(0.0);
  // Passes used: pass 0 (the test after the predictor) counts as one, as in the trace.
  if (!r.passes.empty())
    i.passes = static_cast<int>(r.passes.size());
  else
    i.passes = r.corrections;
  i.conv_factor = r.conv_factor;
  i.load_step = r.load_step;
  i.arc_length = r.arc_length;
  i.stiff_factor = r.stiff_factor;
  i.neg_pivots = r.neg_pivots;
  // Increment 0 is the start: no step, no sign, no switch.
  if (arc && r.inc > 0) {
    if (switching) i.switched = r.switched ? 1 : 0;
    i.sign = r.sign_reversed ? -1 : 1;
  }
  i.status = !r.failed     ? PageStatus::converged
             : r.last_pass ? PageStatus::last_pass
                           : PageStatus::failed;
  for (const Pass& s : r.passes) i.pass_rows.push_back({s.pass, s.conv_factor});
  if (is_truss(p)) {
    for (const std::optional<double>& m : r.mon) i.mon.push_back(m.value_or(0.0));
    i.fields = r.fields;
    i.fields.resize(p.fields.size());
    if (r.inc > 0) i.bifurcation = r.bifurcation ? 1 : 0;
  }
  return i;
}

}  // namespace

std::string file_date(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return "";
  std::tm local{};
  const std::time_t t = st.st_mtime;
  if (!::localtime_r(&t, &local)) return "";
  char buf[32];
  // strftime returns 0 when the text does not fit, and buf is then not usable. The usual result
  // takes 16 characters and the terminator.
  return std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local) ? buf : "";
}

PageRun page_run(const Path& p, const std::string& name) {
  PageRun r;
  r.name = name;
  r.program = program_name(p.program);
  r.input = p.input;
  r.source = p.name;
  r.date = file_date(p.name);
  r.nv = p.nv;
  r.monitors = p.monitors;
  r.fields = p.fields;
  r.x = p.x;
  r.z = p.z;
  for (int k = 0; k < p.nv; ++k) {
    r.ibc.push_back(p.ibc[k]);
    r.qfi.push_back(p.qfi[k].value_or(0.0));
  }
  for (const auto& [variable, stiffness] : p.springs) r.springs.push_back({variable, stiffness});
  if (p.nv == 5) r.k15 = p.k15;
  if (p.program != Program::barinc) r.betok = p.betok;
  r.stop = p.stop.empty() ? p.early : p.stop;
  const bool switching = can_switch(p);
  for (const Row& row : p.rows) r.increments.push_back(increment(p, row, switching));
  r.thinned_from = p.thinned_from;
  return r;
}

}  // namespace barpath
