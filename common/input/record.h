// Input records declared once: the quantities of each record (name, kind, how many), when the
// record is present, the values the program admits where it checks them and a one-line help.
// The declarations drive the reads (with where each value was read), the checks, the usage
// texts and the tests that hold the README and the hostile-input lists against them.
//
// Usage:
//   RecordRead rr(IR, kRecord, {NV, EA, AL, ANIT}, {});
//   ... echo ...
//   rr.check("AL", AL);
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/input/reader.h"
#include "common/stop/stop.h"

namespace nlbar {

enum class Kind { kInteger, kReal };

// The head of the record list of a usage text.
inline constexpr const char* kRecordsIntro =
    R"(Input records (free-form; each record starts on a new line, text after its
values is a comment):
)";

struct Quantity {
  std::string_view name;
  Kind kind;
  // Empty: one value. Otherwise the values name(1..extent): "2", "NV" or "NSPR".
  std::string_view extent = {};
  // The values admitted, when the program checks them: "A or B", "A to B" (B may be NV or NN,
  // the number of nodes), "at least A", "above A" or "not 0". Empty: any value of its kind.
  std::string_view admits = {};
  // The reason a refused value is given, when the one made from `admits` says too little.
  std::string_view why = {};
  // A refusal is this stop instead of a message.
  std::string_view stop = {};
  // Checked as soon as it is read, before the next value of the record.
  bool at_read = false;
  // The values that are usual, in the forms of `admits` (or "above A"), when others are
  // accepted but almost always a slip: such a value is warned about as soon as it is read,
  // with `unusual`, what the program does with it ("is taken as ...").
  std::string_view usual = {};
  std::string_view unusual = {};
};

// What the programs do with an unusual value of a control several of them read.
inline constexpr std::string_view kNincUnusual = "is below 0, so no increment is made";
inline constexpr std::string_view kIwritUnusual =
    "gives part of the full output: some routines write it for any value but 0, others only "
    "for 1";
inline constexpr std::string_view kBetokUnusual =
    "is not above 0, so a pass converges only on an out-of-balance force of exactly zero (never "
    "when BETOK is negative)";

struct Record {
  std::vector<Quantity> values;
  std::string_view present;  // "always", or the condition under which the record is read
  std::string_view help;     // one line
};

// The counts the extents of a record stand for.
struct Counts {
  int NV = 0;
  int NSPR = 0;
  int NN = 0;  // the upper bound of "A to NN"
};

// The variable (or first of the variables) one quantity of a record is read into.
struct Into {
  Into(int& v) : i(&v) {}
  Into(double& v) : d(&v) {}
  template <std::size_t N>
  Into(std::array<int, N>& v) : i(v.data()), room(N) {}
  template <std::size_t N>
  Into(std::array<double, N>& v) : d(v.data()), room(N) {}
  int* i = nullptr;
  double* d = nullptr;
  std::size_t room = 1;
};

// One read of a record: its values in the order declared, each followed by its check when it
// is checked at once, and where each was read for the checks made later. When two values of
// the record were written joined by a comma (Reader::joined), every warning and refusal of the
// record names that place: the warning once, a refusal with its own reason after it.
class RecordRead {
 public:
  RecordRead(Reader& IR, const Record& rec, std::initializer_list<Into> into, Counts counts);
  // Refuses `value` of quantity `name` when the declaration does not admit it, naming the
  // line and the text it was read from (for a list, its last value).
  void check(std::string_view name, double value) const;
  // The line that explains a stop caused by quantity `name`: the input-error form with the
  // line and text it was read from, and `reason`.
  std::string explain(std::string_view name, const std::string& reason) const;
  // Where quantity `name` was read (for a list, its last value).
  int line_of(std::string_view name) const;
  // Refuses quantity `name` for `reason` (a use of its value that overflows, say), naming the
  // line and the text it was read from as check() does.
  [[noreturn]] void refuse(std::string_view name, const std::string& reason) const;
  // Refuses a value derived from the record (ALEN from the co-ordinates, say), named
  // `quantity` = `value`, on the line of the record's last value.
  [[noreturn]] void refuse_derived(const std::string& quantity, const std::string& value,
                                   const std::string& reason) const;
  // Warns about quantity `name` (as read, or as `value`): "<name> = <value> <what>".
  void warn(std::string_view name, const std::string& what) const;
  void warn(std::string_view name, const std::string& value, const std::string& what) const;
  // Two of the record's values were written joined by a comma.
  bool joined() const { return !joined_.empty(); }

 private:
  struct Where {
    int line = 0;
    std::string text;
  };
  const Quantity& quantity(std::string_view name, std::size_t* at = nullptr) const;
  void check(const Quantity& q, const std::string& label, double value, const Where& w) const;
  void read(Reader& IR, std::initializer_list<Into> into);
  // The refusal of `quantity` = `value` read on `line`.
  InputError refusal(int line, const std::string& quantity, const std::string& value,
                     const std::string& reason) const;

  const Reader& IR_;
  const Record& rec_;
  Counts counts_;
  std::vector<Where> where_;
  Joined joined_;
  mutable bool told_ = false;  // a warning of the record has named the joined place
};

// The number of values of quantity `q` under `counts`.
int count_of(const Quantity& q, Counts counts);
// "QFI(1..NV)", "Z(1) Z(2)" or "NSPR": the values of a quantity as the help texts write them.
std::string values_text(const Quantity& q);
// The names of all the values of a record, blank-separated.
std::string values_text(const Record& rec);

// The usage-text lines of `records`, numbered from `first`: number, values, help wrapped under
// the help column, and the condition of a record that is not always present.
std::string usage_lines(const std::vector<Record>& records, int first);

}  // namespace nlbar
