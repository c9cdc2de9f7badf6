// The restart files of the path-following program.
#include "restart/restart.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/stop/stop.h"
#include "restart/restart_fs.h"
#include "restart/truss_record.h"

namespace nlbar::arc {

namespace {

namespace fs = std::filesystem;

constexpr unsigned char kFileStart = 0x4B;
constexpr unsigned char kBlockMore = 0x81;
constexpr unsigned char kFileEnd = 0x82;
constexpr std::size_t kBlockBytes = 128;

std::string at_offset(std::size_t at) {
  return " at byte " + std::to_string(at);
}

std::string hex(unsigned char c) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[c >> 4] + digits[c & 0xF];
}

[[noreturn]] void file_error(const std::string& name, const std::string& reason) {
  throw InputError(name, reason);
}

// The first record of the bytes of RESIN (at most one more than `largest` of them read from
// a file), or InputError naming `name` and what is wrong with them.
std::vector<std::string> all_records(const std::string& name, const std::string& bytes,
                                     std::size_t largest) {
  if (bytes.size() > largest)
    file_error(name,
               "the file is larger than " + std::to_string(largest) + " bytes: not a restart file");
  if (bytes.empty()) file_error(name, "the file is empty");
  std::vector<std::string> records;
  try {
    records = unframe_records(bytes);
  } catch (const std::runtime_error& e) {
    file_error(name, std::string("not a restart file: ") + e.what());
  }
  if (records.empty()) file_error(name, "the file holds no record");
  return records;
}

// The one bar's state from the first record of RESIN, or InputError naming `name`.
RestartRecord bar_record_of(const std::string& name, const std::string& record) {
  // A truss's record is longer than the bar's and would otherwise be read as one.
  if (is_truss_record(record))
    file_error(name, "the file is a truss's (bartruss) restart file, not a one-bar (bararc) one");
  if (record.size() < kRestartBytes)
    file_error(name, "its record holds " + std::to_string(record.size()) +
                         " bytes, fewer than the " + std::to_string(kRestartBytes) +
                         " of a restart record");
  // As a sequential read takes what it needs from the start of a record, a longer first
  // record gives its first 80 bytes.
  const RestartRecord rec = unpack_restart(record);
  // Well framed, but no state to continue from.
  if (const std::string bad = not_finite(rec); !bad.empty()) refuse_diverged(name, bad);
  return rec;
}

}  // namespace

void put_double(std::string& out, double v) {
  put_bytes(out, std::bit_cast<std::uint64_t>(v));
}

double get_double(std::string_view in, std::size_t at) {
  return std::bit_cast<double>(get_bytes<std::uint64_t>(in, at));
}

void refuse_diverged(const std::string& name, const std::string& bad) {
  const auto eq = bad.find(" = ");
  throw InputError(name, 0, bad.substr(0, eq), bad.substr(eq + 3), kDiverged);
}

std::string not_finite_text(const std::string& quantity, double v) {
  return quantity + " = " + (std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"));
}

std::string not_finite(const RestartRecord& rec) {
  const char* const names[] = {"AN", "ALN", "ARN", "CSTIF0", "FACTOT"};
  const double values[] = {rec.AN, rec.ALN, rec.ARN, rec.CSTIF0, rec.FACTOT};
  for (std::size_t i = 0; i < 5; ++i)
    if (!std::isfinite(values[i])) return not_finite_text(names[i], values[i]);
  for (std::size_t i = 0; i < rec.DT.size(); ++i)
    if (!std::isfinite(rec.DT[i]))
      return not_finite_text("DT(" + std::to_string(i + 1) + ")", rec.DT[i]);
  return "";
}

std::string pack_restart(const RestartRecord& rec) {
  std::string out;
  out.reserve(kRestartBytes);
  put_double(out, rec.AN);
  put_double(out, rec.ALN);
  put_double(out, rec.ARN);
  put_double(out, rec.CSTIF0);
  put_double(out, rec.FACTOT);
  for (double d : rec.DT) put_double(out, d);
  return out;
}

RestartRecord unpack_restart(std::string_view bytes) {
  RestartRecord rec;
  rec.AN = get_double(bytes, 0);
  rec.ALN = get_double(bytes, 8);
  rec.ARN = get_double(bytes, 16);
  rec.CSTIF0 = get_double(bytes, 24);
  rec.FACTOT = get_double(bytes, 32);
  for (std::size_t i = 0; i < rec.DT.size(); ++i) rec.DT[i] = get_double(bytes, 40 + 8 * i);
  return rec;
}

std::size_t framed_size(std::size_t record_bytes) {
  const std::size_t blocks = (record_bytes + kBlockBytes - 1) / kBlockBytes;
  return 1 + record_bytes + 2 * blocks + 1;
}

std::string frame_records(const std::vector<std::string>& records) {
  std::string out(1, static_cast<char>(kFileStart));
  for (const std::string& rec : records) {
    std::size_t at = 0;
    std::size_t left = rec.size();
    while (left > kBlockBytes) {
      out.push_back(static_cast<char>(kBlockMore));
      out.append(rec, at, kBlockBytes);
      out.push_back(static_cast<char>(kBlockMore));
      at += kBlockBytes;
      left -= kBlockBytes;
    }
    out.push_back(static_cast<char>(left));
    out.append(rec, at, left);
    out.push_back(static_cast<char>(left));
  }
  out.push_back(static_cast<char>(kFileEnd));
  return out;
}

std::vector<std::string> unframe_records(std::string_view file) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(file[at]); };
  if (file.empty()) throw std::runtime_error("the file is empty");
  if (byte(0) != kFileStart)
    throw std::runtime_error("the start byte is " + hex(byte(0)) + ", not " + hex(kFileStart));
  std::vector<std::string> records;
  std::string rec;
  bool in_record = false;
  std::size_t at = 1;
  for (;;) {
    if (at >= file.size())
      throw std::runtime_error(std::string(in_record ? "the file ends inside a record"
                                                     : "the file ends without its end byte") +
                               at_offset(at));
    const unsigned char open = byte(at);
    if (open == kFileEnd && !in_record) break;
    std::size_t n = 0;
    if (open == kBlockMore)
      n = kBlockBytes;
    else if (open >= 1 && open <= kBlockBytes)
      n = open;
    else
      throw std::runtime_error("the block opening byte is " + hex(open) + at_offset(at) +
                               ", not a block length");
    if (file.size() - at - 1 < n + 1)
      throw std::runtime_error("the file ends inside a block of " + std::to_string(n) + " bytes" +
                               at_offset(at));
    rec.append(file.substr(at + 1, n));
    const unsigned char close = byte(at + 1 + n);
    if (close != open)
      throw std::runtime_error("the block closing byte is " + hex(close) + at_offset(at + 1 + n) +
                               ", not its opening byte " + hex(open));
    at += n + 2;
    in_record = open == kBlockMore;
    if (!in_record) {
      records.push_back(rec);
      rec.clear();
    }
  }
  if (at + 1 != file.size())
    throw std::runtime_error(std::to_string(file.size() - at - 1) +
                             (file.size() - at - 1 == 1 ? " byte follows" : " bytes follow") +
                             " the end byte" + at_offset(at));
  return records;
}

void RestartFiles::open() {
  if (memory_ != nullptr) {
    resin_existed_ = memory_->resin.has_value();
    return;
  }
  // Both files exist (created empty when absent) before RESOUT is locked: a second run on the
  // same RESOUT finds them made by the first and is refused with every file as it was.
  resin_existed_ = open_restart_file(resin_);
  if (open_restart_file(resout_)) refuse_read_only(resout_);
  lock_.take(resout_, program_);
  test_hold("lock");
}

std::string RestartFiles::read_resin_bytes(std::size_t largest) const {
  return std::move(read_resin_records(largest)[0]);
}

std::vector<std::string> RestartFiles::read_resin_records(std::size_t largest) const {
  const std::string& name = resin_;
  if (memory_ != nullptr) {
    if (!memory_->resin)
      file_error(name,
                 "no restart file was given; a restart (IRES = 1) needs the RESOUT of an earlier "
                 "run as its RESIN");
    return all_records(name, *memory_->resin, largest);
  }
  if (!resin_existed_)
    file_error(name,
               "the restart file is missing (it has been created empty); a restart (IRES = 1) "
               "needs the RESOUT of an earlier run copied to RESIN");
  std::ifstream in(name, std::ios::binary);
  if (!in) file_error(name, std::string("cannot open the restart file: ") + std::strerror(errno));
  // The one bar's restart file is 84 bytes, a truss's grows with the structure; one more byte
  // than the bound is read so that a larger file is seen to be so.
  std::string bytes(largest + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad())
    file_error(name, std::string("cannot read the restart file: ") + std::strerror(errno));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return all_records(name, bytes, largest);
}

RestartRecord RestartFiles::read_resin() const {
  return bar_record_of(resin_, read_resin_bytes());
}

void RestartFiles::write_resout_bytes(const std::string& record) const {
  write_resout_records({record});
}

void RestartFiles::write_resout_records(const std::vector<std::string>& records) const {
  if (memory_ != nullptr) {
    memory_->resout = frame_records(records);
    return;
  }
  // Under the lock no other run writes this RESOUT, so a temporary of its pattern is one a
  // killed run left. Only a run that writes RESOUT makes temporaries, so only such a run looks
  // for them, in the same step: reading the directory costs a run that writes none a good part
  // of its start (and grows with the directory, where a study keeps its reports).
  remove_stale_temporaries(resout_);
  replace_file(resout_, frame_records(records));
}

void RestartFiles::write_resout(const RestartRecord& rec) const {
  write_resout_bytes(pack_restart(rec));
}

}  // namespace nlbar::arc
