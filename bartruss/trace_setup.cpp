// The constant data and monitor columns of a truss run's trace.
#include "bartruss/trace_setup.h"

#include <string>
#include <vector>

namespace nlbar::truss {

void trace_structure(Trace& TR, const TrussData& t) {
  if (!TR.on()) return;
  TR.constant("NN", t.NN);
  TR.constant("NB", t.NB);
  TR.constant("NDIM", t.NDIM);
  TR.constant("ITYPE", t.ITYPE);
  std::vector<std::string> names;
  names.reserve(t.monitors.size());
  for (const TrussMonitor& m : t.monitors) names.push_back(monitor_column(m.NODE, m.DIR));
  TR.use_monitors(std::move(names));
}

}  // namespace nlbar::truss
