// The increments of a run handed on as they are read, increment 0 first (extract.h).
#include <string>

#include "tools/barpath/extract.h"

namespace barpath {

void RowFeed::finish() {
  hand_on();
  begin();
}

void RowFeed::begin() {
  if (begun_) return;
  begun_ = true;
  if (std::optional<Row> start = start_row(p_)) give(std::move(*start));
}

void RowFeed::hand_on() {
  if (!last_) return;
  begin();
  give(std::move(*last_));
  last_.reset();
}

void RowFeed::give(Row&& r) {
  if (sink_)
    sink_->row(p_, std::move(r));
  else
    p_.rows.push_back(std::move(r));
}

std::optional<Row> start_row(const Path& p) {
  if (is_truss(p)) {
    // A fresh truss starts unloaded and undisplaced (its bars' ANIT are no load factor); a
    // restart from the record it read, which neither its report nor its trace holds whole.
    if (p.restart) return std::nullopt;
    Row r;
    r.mon.assign(p.monitors.size(), 0.0);
    return r;
  }
  if (!p.anit && !p.resin) return std::nullopt;
  if (p.restart && !p.resin) return std::nullopt;
  Row r;
  r.inc = 0;
  for (int k = 0; k < p.nv; ++k) r.dt[k] = p.resin ? (*p.resin)[5 + k] : 0.0;
  r.load_factor = p.resin ? (*p.resin)[4] : 0.0;
  r.axial_force = p.resin ? (*p.resin)[0] : *p.anit;
  if (!p.restart && *r.axial_force == 0.0 && p.program != Program::barinc) {
    for (int k = 0; k < p.nv; ++k) r.reac[k] = 0.0;
  }
  return r;
}

}  // namespace barpath
