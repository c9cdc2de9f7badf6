// The tally of a path-following run's increments: those its automatic increments set back
// (failed, or converged only in the last pass), for the line on standard error that a run
// ending with its name but not with a converged increment owes its user, and its exit code.
#pragma once

#include <iomanip>
#include <sstream>
#include <string>

#include "common/frame/frame.h"
#include "common/stop/stop.h"

namespace nlbar::arc {

// The increments of a run that its automatic increments set back (failed, or converged only
// in the last pass), for the line on standard error that a run ending with its name but not
// with a converged increment owes its user: such a run exits with 1.
class Tally {
 public:
  void count(int INC, bool converged) {
    ++made_;
    last_failed_ = !converged;
    if (converged)
      last_converged_ = INC;
    else
      ++failed_;
  }
  // FACTOT: the load factor the run ends at (that of its last converged increment). `resout`:
  // the RESOUT that the run leaves that state in, if it writes one: a run that exits with 1
  // says so, since it replaces the RESOUT of an earlier run all the same.
  Ending ending(double FACTOT, const std::string* resout) const {
    if (failed_ == 0) return {};
    std::ostringstream m;
    m << std::setprecision(5) << failed_ << " of " << made_ << " increments failed";
    if (last_converged_ == 0)
      m << "; none converged, so the run ends where it started, at load factor " << FACTOT;
    else
      m << (last_failed_ ? ", the last one too" : ", but not the last")
        << "; the run ends at load factor " << FACTOT << " (increment " << last_converged_ << ")";
    const bool success = last_converged_ != 0 && !last_failed_;
    if (!success && resout != nullptr) m << "; " << *resout << " holds that state";
    return {success ? kExitNormal : kExitAnalysis, m.str()};
  }

 private:
  int made_ = 0;
  int failed_ = 0;
  int last_converged_ = 0;
  bool last_failed_ = false;
};

}  // namespace nlbar::arc
