// The restart files of the path-following programs. RESIN (read at start of a restart) and
// RESOUT (written at the end of a run with automatic increments), by default in the working
// directory or where --resin and --resout name them, hold a record (a truss's file a second
// one, see restart/truss_record.h) in a framed sequential binary file: a start byte 0x4B, then
// each record as blocks of 128 bytes framed by 0x81 before and after, its last block of m bytes
// (1 to 128) framed by the byte m, and an end byte 0x82 after the last record. The one bar's
// record is ten little-endian IEEE doubles (AN, ALN, ARN, CSTIF0, FACTOT, DT(1..5)); the
// truss's is in restart/truss_record.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/types/types.h"
#include "restart/restart_fs.h"

namespace nlbar::arc {

inline constexpr std::size_t kRestartBytes = 80;
// The largest RESIN read by default, so that one that is something else (a device, a large
// file) cannot take memory without limit.
inline constexpr std::size_t kMaxRestartFile = 1 << 20;

// The state a run hands on to its continuation.
struct RestartRecord {
  double AN = 0.0;
  double ALN = 0.0;
  double ARN = 0.0;
  double CSTIF0 = 0.0;
  double FACTOT = 0.0;
  Vec DT{};  // all five slots, whatever NV is
};

// Why a restart record from a run that diverged is refused, and what such a run says.
inline constexpr const char* kDiverged =
    "the run that wrote it ended in a state that is not finite (it diverged)";

// A value that is not finite as a refusal names it: "CSTIF0 = nan", "DT(2) = -inf".
std::string not_finite_text(const std::string& quantity, double v);
// The first value of `rec` that is not finite, as "CSTIF0 = nan"; empty when all are.
std::string not_finite(const RestartRecord& rec);
// Refuses the RESIN `name` whose record holds the value `bad` (as not_finite gives it): an
// InputError naming the quantity, its value and kDiverged.
[[noreturn]] void refuse_diverged(const std::string& name, const std::string& bad);

// The 80 bytes of a record, least significant byte of each double first on any host.
std::string pack_restart(const RestartRecord& rec);
// The state from the first 80 bytes of `bytes` (which must hold at least that many).
RestartRecord unpack_restart(std::string_view bytes);

// The bytes of the unsigned number `bits`, least significant first, appended to `out`; the
// number whose bytes start at `at` of `in`. The same on any host.
template <class U>
void put_bytes(std::string& out, U bits) {
  for (std::size_t b = 0; b < sizeof(U); ++b) {
    out.push_back(static_cast<char>(bits & 0xFFu));
    bits = static_cast<U>(bits >> 8);
  }
}
template <class U>
U get_bytes(std::string_view in, std::size_t at) {
  U bits = 0;
  for (std::size_t b = sizeof(U); b-- > 0;)
    bits = static_cast<U>((bits << 8) | static_cast<unsigned char>(in[at + b]));
  return bits;
}

// Eight bytes of `v`, least significant first, appended to `out`; the double whose eight
// bytes start at `at` of `in`.
void put_double(std::string& out, double v);
double get_double(std::string_view in, std::size_t at);

// The size of a framed file holding one record of `record_bytes` (at least 1) bytes.
std::size_t framed_size(std::size_t record_bytes);
// A whole framed file holding `records` in order.
std::string frame_records(const std::vector<std::string>& records);
// The records of a framed file. Throws std::runtime_error saying what is wrong: no start
// byte, a block cut short, a closing byte that differs from its opening byte, an opening byte
// that is neither 0x81 nor 1 to 128, a file that ends without its end byte, bytes after it.
std::vector<std::string> unframe_records(std::string_view file);

// The restart files of a run held in memory, for a harness that must touch no file: `resin`
// the bytes RESIN would hold (none: there is no RESIN), `resout` the bytes the run writes.
struct RestartMemory {
  std::optional<std::string> resin;
  std::optional<std::string> resout;
};

// The two restart files of a run: by default RESIN and RESOUT in the working directory.
class RestartFiles {
 public:
  RestartFiles() = default;
  // The files held in `memory`: read and written there, named `resin` and `resout` in
  // messages; every check and message is that of the files.
  // `program` is the name the refusal of a second run on the same RESOUT gives the first.
  RestartFiles(std::string resin, std::string resout, RestartMemory* memory,
               std::string program = "bararc")
      : resin_(std::move(resin)),
        resout_(std::move(resout)),
        program_(std::move(program)),
        memory_(memory) {}
  // The files by the names a run uses for them; messages name them so.
  RestartFiles(std::string resin, std::string resout)
      : resin_(std::move(resin)), resout_(std::move(resout)) {}

  // Opens RESIN and RESOUT, creating each empty when absent and leaving an existing one as it
  // is, then takes the lock of RESOUT for the run. Throws RunRefused (the run has not begun)
  // naming the file that cannot be opened or created, that is not a regular file, or (RESOUT)
  // that is read-only or held by another run.
  void open();

  // The first record of RESIN, of any length. Throws InputError naming RESIN and what is
  // wrong with it when it is missing, empty, larger than `largest` bytes, not framed as a
  // restart file or holds no record. RESIN is read through a buffer of `largest` + 1 bytes.
  std::string read_resin_bytes(std::size_t largest = kMaxRestartFile) const;
  // Every record of RESIN, the first one first, with the same refusals.
  std::vector<std::string> read_resin_records(std::size_t largest = kMaxRestartFile) const;
  // The one bar's restart record of RESIN: read_resin_bytes, then InputError when the record
  // is a truss's, is short or holds a value that is not finite.
  RestartRecord read_resin() const;

  // Removes the temporaries a killed run left beside RESOUT, then replaces RESOUT by a file
  // holding `record` as its only record (see replace_file): RESOUT is never left half-written,
  // and an interrupt before the rename leaves it as it was. Throws InputError naming RESOUT
  // when a step fails.
  void write_resout_bytes(const std::string& record) const;
  // The same with `records` in order (the first the one every reader takes).
  void write_resout_records(const std::vector<std::string>& records) const;
  // RESOUT holding the one bar's record.
  void write_resout(const RestartRecord& rec) const;

  // RESIN as messages name it.
  const std::string& resin() const { return resin_; }

 private:
  std::string resin_ = "RESIN";
  std::string resout_ = "RESOUT";
  std::string program_ = "bararc";
  bool resin_existed_ = false;
  RestartMemory* memory_ = nullptr;
  RestartLock lock_;
};

}  // namespace nlbar::arc
