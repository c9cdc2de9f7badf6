// The truss's restart record: packing, and reading back with the refusals of a record that is
// not this structure's state.
#include "restart/truss_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "common/stop/stop.h"

namespace nlbar::arc {

namespace {

void put_int(std::string& out, int v) {
  // The cast to unsigned gives put_bytes a value it can shift for any sign: -1 goes out as four
  // bytes 0xFF, and get_int turns them back into -1.
  put_bytes(out, static_cast<std::uint32_t>(v));
}

int get_int(std::string_view in, std::size_t at) {
  return static_cast<int>(get_bytes<std::uint32_t>(in, at));
}

std::string counts_text(const TrussCounts& c) {
  return "NN = " + std::to_string(c.NN) + ", NB = " + std::to_string(c.NB) +
         ", NDIM = " + std::to_string(c.NDIM);
}

bool operator==(const TrussCounts& a, const TrussCounts& b) {
  return a.NN == b.NN && a.NB == b.NB && a.NDIM == b.NDIM;
}

std::int64_t dofs(const TrussCounts& c) {
  // Widened before the product, because counts read from a damaged heading can be large enough to
  // overflow an int.
  return static_cast<std::int64_t>(c.NN) * c.NDIM;
}

// The first count of a heading that no structure has, with its value; empty when they are
// a structure's.
std::pair<std::string, std::string> bad_count(const TrussCounts& c, int NV) {
  // The counts are tested before NV, so the product is only compared once its factors are
  // plausible. NN = 3 with NDIM = 2 needs NV = 6; any other NV is returned as the bad one.
  if (c.NN < 1) return {"NN", std::to_string(c.NN)};
  if (c.NB < 1) return {"NB", std::to_string(c.NB)};
  if (c.NDIM != 2 && c.NDIM != 3) return {"NDIM", std::to_string(c.NDIM)};
  if (NV != dofs(c)) return {"NV", std::to_string(NV)};
  return {};
}

// `n` doubles from `at` of `record` into `out`; returns the offset after them.
std::size_t get_doubles(std::string_view record, std::size_t at, std::size_t n,
                        std::vector<double>& out) {
  // Nothing here checks that `record` is long enough: the caller must have compared its size with
  // the counts first.
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i, at += 8) out[i] = get_double(record, at);
  return at;
}

}  // namespace

bool is_truss_record(std::string_view record) {
  // substr stops at the end of a short record, so one shorter than the identifier compares unequal
  // instead of throwing.
  return record.substr(0, kTrussRestartId.size()) == kTrussRestartId;
}

std::size_t truss_record_bytes(const TrussCounts& counts) {
  // CSTIF0 and FACTOT, one DT per degree of freedom, then AN, ALN and ARN per bar. With NN = 3, NB
  // = 3 and NDIM = 2 that is 2 + 6 + 9 = 17 doubles, 136 bytes after the heading. The counts must
  // have passed bad_count: a negative sum would become a huge size.
  const auto doubles = static_cast<std::size_t>(2 + dofs(counts) + 3 * std::int64_t{counts.NB});
  return kTrussHeadingBytes + 8 * doubles;
}

std::string not_finite(const TrussRestart& rec) {
  if (!std::isfinite(rec.CSTIF0)) return not_finite_text("CSTIF0", rec.CSTIF0);
  if (!std::isfinite(rec.FACTOT)) return not_finite_text("FACTOT", rec.FACTOT);
  // Searched in the order the record stores them, so the value named is the first bad one in the
  // file; subscripts in the message count from 1.
  const std::pair<const char*, const std::vector<double>*> per[] = {
      {"DT", &rec.DT}, {"AN", &rec.AN}, {"ALN", &rec.ALN}, {"ARN", &rec.ARN}};
  for (const auto& [name, values] : per)
    for (std::size_t i = 0; i < values->size(); ++i)
      if (!std::isfinite((*values)[i]))
        return not_finite_text(std::string(name) + "(" + std::to_string(i + 1) + ")", (*values)[i]);
  return "";
}

std::string pack_truss_restart(const TrussRestart& rec) {
  const TrussCounts counts{rec.NN, rec.NB, rec.NDIM};
  const auto NB = static_cast<std::size_t>(rec.NB);
  // Sizes that disagree are the calling program's error, not the user's input, hence
  // invalid_argument. Written out, they would give a record that unpack_truss_restart refuses or
  // splits at the wrong places.
  if (!bad_count(counts, static_cast<int>(rec.DT.size())).first.empty() || rec.AN.size() != NB ||
      rec.ALN.size() != NB || rec.ARN.size() != NB)
    throw std::invalid_argument(
        "truss restart record: the sizes of DT, AN, ALN, ARN (" + std::to_string(rec.DT.size()) +
        ", " + std::to_string(rec.AN.size()) + ", " + std::to_string(rec.ALN.size()) + ", " +
        std::to_string(rec.ARN.size()) + ") are not those of " + counts_text(counts));
  std::string out(kTrussRestartId);
  out.reserve(truss_record_bytes(counts));
  for (const int n : {rec.NN, rec.NB, rec.NDIM, static_cast<int>(rec.DT.size())}) put_int(out, n);
  put_double(out, rec.CSTIF0);
  put_double(out, rec.FACTOT);
  // This order is the file format: unpack_truss_restart finds each array only by the lengths of
  // those before it.
  for (const std::vector<double>* v : {&rec.DT, &rec.AN, &rec.ALN, &rec.ARN})
    for (const double d : *v) put_double(out, d);
  return out;
}

TrussRestart unpack_truss_restart(const std::string& name, std::string_view record,
                                  const TrussCounts& structure) {
  // Each check makes the next one possible: the identifier, then enough bytes to read the counts,
  // then counts fit for computing a size, then that exact size, and only then the comparison with
  // the input's structure.
  if (!is_truss_record(record)) {
    // The one bar's record is all a bararc RESOUT holds.
    if (record.size() == kRestartBytes)
      throw InputError(name,
                       "the file is a one-bar (bararc) restart file, not a truss's (bartruss) one");
    throw InputError(name, "its record of " + std::to_string(record.size()) +
                               " bytes does not begin with " + std::string(kTrussRestartId) +
                               ": not a truss's (bartruss) restart file");
  }
  if (record.size() < kTrussHeadingBytes)
    throw InputError(name, "its record holds " + std::to_string(record.size()) +
                               " bytes, fewer than the " + std::to_string(kTrussHeadingBytes) +
                               " of the heading of a truss restart record");
  // The offsets follow the order in which pack_truss_restart puts the four numbers, and hold only
  // while the identifier is 8 bytes long.
  const TrussCounts file{get_int(record, 8), get_int(record, 12), get_int(record, 16)};
  if (const auto [quantity, value] = bad_count(file, get_int(record, 20)); !quantity.empty())
    throw InputError(name, 0, quantity, value,
                     "not a structure's: the heading of the truss restart record is damaged");
  // Surplus bytes are refused as well as missing ones; after this test the reads of doubles below
  // stay inside the record.
  if (record.size() != truss_record_bytes(file))
    throw InputError(name, "its record holds " + std::to_string(record.size()) +
                               " bytes, not the " + std::to_string(truss_record_bytes(file)) +
                               " of a truss restart record with " + counts_text(file));
  if (!(file == structure))
    throw InputError(name, "the restart file is of a structure with " + counts_text(file) +
                               ", not of this input's with " + counts_text(structure));
  TrussRestart rec;
  rec.NN = file.NN;
  rec.NB = file.NB;
  rec.NDIM = file.NDIM;
  rec.CSTIF0 = get_double(record, kTrussHeadingBytes);
  rec.FACTOT = get_double(record, kTrussHeadingBytes + 8);
  std::size_t at = kTrussHeadingBytes + 16;
  at = get_doubles(record, at, static_cast<std::size_t>(dofs(file)), rec.DT);
  for (std::vector<double>* v : {&rec.AN, &rec.ALN, &rec.ARN})
    at = get_doubles(record, at, static_cast<std::size_t>(file.NB), *v);
  // Well formed, but no state to continue from.
  if (const std::string bad = not_finite(rec); !bad.empty()) refuse_diverged(name, bad);
  return rec;
}

TrussRestart read_truss_resin(const RestartFiles& files, const TrussCounts& structure) {
  // A large structure may need more than the default limit, so the limit grows with the input's
  // counts, never with what the file claims.
  const std::size_t largest = std::max(
      kMaxRestartFile, framed_size(truss_record_bytes(structure)) + framed_size(kTrussPivotsBytes));
  const std::vector<std::string> records = files.read_resin_records(largest);
  // records[0] exists, since read_resin_records refuses a file without records.
  TrussRestart rec = unpack_truss_restart(files.resin(), records[0], structure);
  // The second record is optional; without it NNEG stays as unpack_truss_restart left it. Records
  // after the second are ignored.
  if (records.size() > 1) {
    const std::string_view p = records[1];
    // A wrong length gives -1 without reading any bytes, so the range test below refuses it too.
    // For 3 nodes in 2 dimensions, 0 to 6 is accepted.
    const int NNEG = p.size() == kTrussPivotsBytes ? get_int(p, 8) : -1;
    if (p.substr(0, kTrussPivotsId.size()) != kTrussPivotsId || NNEG < 0 || NNEG > dofs(structure))
      throw InputError(files.resin(), "its second record of " + std::to_string(p.size()) +
                                          " bytes is not the negative pivots of a truss with " +
                                          counts_text(structure) + ": the file is damaged");
    rec.NNEG = NNEG;
  }
  return rec;
}

void write_truss_resout(const RestartFiles& files, const TrussRestart& rec) {
  std::vector<std::string> records{pack_truss_restart(rec)};
  // This asks whether a count is present, not whether it is nonzero: a count of 0 is written too.
  if (rec.NNEG) {
    std::string pivots(kTrussPivotsId);
    put_int(pivots, *rec.NNEG);
    records.push_back(std::move(pivots));
  }
  // Both records go out in one replacement of RESOUT, so the pivots cannot end up beside another
  // run's state. The state must come first, where read_truss_resin expects it.
  files.write_resout_records(records);
}

}  // namespace nlbar::arc
