// The fields file of a truss run (see fields.h). Rows collect in a buffer that goes to the
// stream every few hundred kilobytes, so that a dome of 10^5 nodes costs one write a block.
#include "bartruss/fields.h"

#include <cmath>

#include "common/trace/trace_digits.h"

namespace nlbar::truss {

namespace {
constexpr std::size_t kFlushBytes = 1 << 18;
}  // namespace

std::vector<bool> held_dofs(const TrussData& t) {
  std::vector<bool> held(static_cast<std::size_t>(t.NV()), false);
  for (std::size_t i = 0; i < held.size(); ++i) held[i] = t.IBC[i] != 0;
  for (const TrussSpring& sp : t.springs) held[static_cast<std::size_t>(sp.dof)] = true;
  return held;
}

FieldsWriter::FieldsWriter(std::ostream* out, const TrussData& t, const std::string& input)
    : out_(out), t_(t) {
  if (!on()) return;
  held_ = held_dofs(t);
  buf_ += "# program = bartruss\n# input = " + input + "\n";
  buf_ += "# NN = " + std::to_string(t.NN) + "\n# NB = " + std::to_string(t.NB) +
          "\n# NDIM = " + std::to_string(t.NDIM) + "\n";
  buf_ += "inc,kind,id,ux,uy,uz,force\n";
}

void FieldsWriter::put_real(double v) {
  if (std::isnan(v)) {
    buf_ += "nan";
  } else if (std::isinf(v)) {
    buf_ += v < 0 ? "-inf" : "inf";
  } else {
    char s[kShortestMax];
    buf_.append(s, put_shortest(s, v));
  }
}

void FieldsWriter::state(const TrussStateAt& s) {
  if (!on()) return;
  const std::string head = std::to_string(s.inc);
  // The state's load factor first, in the force column of a row of its own.
  buf_ += head;
  buf_ += ",load,0,,,,";
  put_real(s.FACTOT);
  buf_ += '\n';
  for (int n = 1; n <= t_.NN; ++n) {
    buf_ += head;
    buf_ += ",node,";
    buf_ += std::to_string(n);
    buf_ += ',';
    put_real(s.DT[t_.dof(n, 0)]);
    buf_ += ',';
    if (t_.NDIM == 3) put_real(s.DT[t_.dof(n, 1)]);
    buf_ += ',';
    put_real(s.DT[t_.dof(n, t_.NDIM - 1)]);
    buf_ += ",\n";
    if (buf_.size() > kFlushBytes && !flush()) return;
  }
  for (int b = 0; b < t_.NB; ++b) {
    buf_ += head;
    buf_ += ",bar,";
    buf_ += std::to_string(b + 1);
    buf_ += ",,,,";
    put_real(s.AN[b]);
    buf_ += '\n';
    if (buf_.size() > kFlushBytes && !flush()) return;
  }
  put_reactions(head, s.REAC);
}

void FieldsWriter::put_reactions(const std::string& head, std::span<const double> REAC) {
  // The three cells are x, y, z; a plane truss's y cell stays empty.
  const int slots[3] = {0, t_.NDIM == 3 ? 1 : -1, t_.NDIM - 1};
  for (int n = 1; n <= t_.NN; ++n) {
    bool any = false;
    for (int d = 0; d < t_.NDIM; ++d) any = any || held_[t_.dof(n, d)];
    if (!any) continue;
    buf_ += head;
    buf_ += ",reac,";
    buf_ += std::to_string(n);
    for (int slot : slots) {
      buf_ += ',';
      if (slot >= 0 && held_[t_.dof(n, slot)] && !REAC.empty()) put_real(REAC[t_.dof(n, slot)]);
    }
    buf_ += ",\n";
    if (buf_.size() > kFlushBytes && !flush()) return;
  }
}

bool FieldsWriter::flush() {
  if (!on()) return true;
  out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
  buf_.clear();
  out_->flush();
  return static_cast<bool>(*out_);
}

}  // namespace nlbar::truss
