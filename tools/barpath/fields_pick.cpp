// The truss quantities asked for, from a fields file (fields_pick.h).
#include "tools/barpath/fields_pick.h"

#include <algorithm>
#include <map>

#include "tools/barpath/options.h"

namespace barpath {

namespace {

const char* dir_name(int dir) {
  return dir == 1 ? "x" : dir == 2 ? "y" : "z";
}

// Where each value asked for sits in the rows: node rows by node, reaction rows by node, bar
// rows by bar, each with the value's index and its direction (0 x, 1 y, 2 z; bars none).
struct Wanted {
  int index = 0;
  int cell = 0;
};

class Picker final : public FieldsVisitor {
 public:
  Picker(FieldsPick& p, const std::vector<Asked>& asked) : p_(p), asked_(asked) {}
  void head(const FieldsHead& h) override;
  void load(int inc, double FACTOT) override {
    p_.states.push_back({inc, FACTOT, std::vector<std::optional<double>>(p_.names.size())});
  }
  void node(int id, const FieldsVector& u) override { put(nodes_, id, u); }
  void bar(int id, double force) override {
    if (const auto w = bars_.find(id); w != bars_.end())
      for (const Wanted& k : w->second) p_.states.back().values[k.index] = force;
  }
  void reac(int id, const FieldsVector& r) override {
    if (const auto w = reacs_.find(id); w != reacs_.end())
      for (const Wanted& k : w->second) {
        p_.states.back().values[k.index] = r[k.cell];
        held_[k.index] = held_[k.index] || r[k.cell].has_value();
      }
  }
  // Refuses a reaction asked for where no state held one.
  void check_held() const;

 private:
  using Map = std::map<int, std::vector<Wanted>>;
  void put(const Map& m, int id, const FieldsVector& v) {
    if (const auto w = m.find(id); w != m.end())
      for (const Wanted& k : w->second) p_.states.back().values[k.index] = v[k.cell];
  }
  [[noreturn]] void refuse(const Asked& a, const std::string& why) const {
    throw UsageError{a.option + " " + quantity_name(a.q) + ": " + why};
  }
  FieldsPick& p_;
  const std::vector<Asked>& asked_;
  Map nodes_, reacs_, bars_;
  std::vector<bool> held_;  // per value: a reaction row gave it in some state
};

void Picker::head(const FieldsHead& h) {
  p_.head = h;
  for (const Asked& a : asked_) {
    const Quantity& q = a.q;
    if (!is_truss_quantity(q)) continue;
    const std::string name = field_name(q);
    if (q.kind == Quantity::bar_force && q.bar > h.NB)
      refuse(a, p_.file + " is of a truss of " + std::to_string(h.NB) + " bars (NB)");
    if (q.kind != Quantity::bar_force && q.node > h.NN)
      refuse(a, p_.file + " is of a truss of " + std::to_string(h.NN) + " nodes (NN)");
    if (q.kind != Quantity::bar_force && q.dir == 2 && h.NDIM == 2)
      refuse(a, p_.file + " is of a plane truss (NDIM = 2), which has x and z only");
    if (std::find(p_.names.begin(), p_.names.end(), name) != p_.names.end()) continue;
    const Wanted w{static_cast<int>(p_.names.size()), q.dir - 1};
    p_.names.push_back(name);
    if (q.kind == Quantity::bar_force)
      bars_[q.bar].push_back(w);
    else
      (q.kind == Quantity::node_reac ? reacs_ : nodes_)[q.node].push_back(w);
  }
  held_.assign(p_.names.size(), false);
}

void Picker::check_held() const {
  for (const Asked& a : asked_) {
    if (a.q.kind != Quantity::node_reac) continue;
    const auto k = std::find(p_.names.begin(), p_.names.end(), field_name(a.q)) - p_.names.begin();
    if (!held_[static_cast<size_t>(k)])
      refuse(a, p_.file + " holds no reaction at node " + std::to_string(a.q.node) + " in " +
                    dir_name(a.q.dir) + " (no support, prescribed displacement or spring there)");
  }
}

}  // namespace

const FieldsPick::State* FieldsPick::at(int inc) const {
  // A run's increments rise through its file; a search by halves finds one.
  const auto s = std::lower_bound(states.begin(), states.end(), inc,
                                  [](const State& a, int i) { return a.inc < i; });
  if (s != states.end() && s->inc == inc) return &*s;
  for (const State& t : states)  // a file whose increments do not rise
    if (t.inc == inc) return &t;
  return nullptr;
}

FieldsPick pick_fields(const std::string& file, const std::vector<Asked>& asked) {
  FieldsPick p;
  p.file = file;
  Picker picker(p, asked);
  read_fields_rows(file, picker);
  picker.check_held();
  return p;
}

Path fields_path(const FieldsPick& pick) {
  Path p;
  p.name = pick.file;
  p.program = Program::bartruss;
  p.nv = 0;
  p.input = pick.head.input;
  p.fields_file = pick.file;  // its quantities join as its rows are read
  return p;
}

void FieldsJoin::begin(Path& p) {
  run_ = p.name;
  pick_ = nullptr;
  from_.clear();
  if (!is_truss(p)) return;
  // A run made of a fields file takes that file; a trace the file of its input; a report, which
  // names no input, the one file of the call.
  for (FieldsPick& f : picks_) {
    const bool mine = !p.fields_file.empty() ? f.file == p.fields_file
                      : !p.input.empty()     ? f.head.input == p.input
                                             : picks_.size() == 1;
    if (mine) {
      pick_ = &f;
      break;
    }
  }
  if (!pick_) return;
  pick_->taken = true;
  p.fields_file = pick_->file;
  for (size_t k = 0; k < pick_->names.size(); ++k) {
    const std::string& n = pick_->names[k];
    if (std::find(p.monitors.begin(), p.monitors.end(), n) != p.monitors.end()) continue;
    p.fields.push_back(n);
    from_.push_back(k);
  }
}

void FieldsJoin::join(Path& p, Row& r) {
  if (p.name != run_) begin(p);
  if (!pick_) return;
  r.fields.assign(from_.size(), std::nullopt);
  const FieldsPick::State* s = r.failed ? nullptr : pick_->at(r.inc);
  if (!s) return;
  for (size_t k = 0; k < from_.size(); ++k) r.fields[k] = s->values[from_[k]];
}

}  // namespace barpath
