// The fields file of a truss run (see fields.h). Rows collect in a buffer that goes to the
// stream every few hundred kilobytes, so that a dome of 10^5 nodes costs one write a block.
#include "bartruss/fields.h"

#include <cmath>

#include "common/trace/trace_digits.h"

namespace nlbar::truss {

namespace {
constexpr std::size_t kFlushBytes = 1 << 18;
}  // namespace

FieldsWriter::FieldsWriter(std::ostream* out, const TrussData& t, const std::string& input)
    : out_(out), t_(t) {
  if (!on()) return;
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

void FieldsWriter::state(int inc, double FACTOT, std::span<const double> DT,
                         std::span<const double> AN) {
  if (!on()) return;
  const std::string head = std::to_string(inc);
  // The state's load factor first, in the force column of a row of its own.
  buf_ += head;
  buf_ += ",load,0,,,,";
  put_real(FACTOT);
  buf_ += '\n';
  for (int n = 1; n <= t_.NN; ++n) {
    buf_ += head;
    buf_ += ",node,";
    buf_ += std::to_string(n);
    buf_ += ',';
    put_real(DT[t_.dof(n, 0)]);
    buf_ += ',';
    if (t_.NDIM == 3) put_real(DT[t_.dof(n, 1)]);
    buf_ += ',';
    put_real(DT[t_.dof(n, t_.NDIM - 1)]);
    buf_ += ",\n";
    if (buf_.size() > kFlushBytes && !flush()) return;
  }
  for (int b = 0; b < t_.NB; ++b) {
    buf_ += head;
    buf_ += ",bar,";
    buf_ += std::to_string(b + 1);
    buf_ += ",,,,";
    put_real(AN[b]);
    buf_ += '\n';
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
