// Layouts compiled with the program: R"(...)"_layout names a layout whose items are read while
// the program is compiled and kept as a constant, so a malformed layout does not compile and a
// statement finds its items without looking anything up. Report::write checks there, too, that
// every value it is given goes to a field of its kind.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/report/layout.h"

namespace nlbar {

// The text of a literal layout as a template argument.
template <std::size_t N>
struct LayoutText {
  char chars[N]{};
  consteval LayoutText(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

namespace layout_detail {

template <std::size_t Count, std::size_t Length>
struct StaticLayout {
  std::array<Item, Count> items{};
  std::array<char, Length + kCopyWidth> padded{};
  std::size_t restart = 0;
  bool values_after_restart = false;
  std::size_t pass_bytes = 0;
};

template <LayoutText S>
inline constexpr auto kStatic = [] {
  constexpr std::size_t length = S.view().size();
  constexpr std::size_t count = plan_layout(S.view()).items.size();
  const LayoutPlan plan = plan_layout(S.view());
  StaticLayout<count, length> out;
  for (std::size_t i = 0; i < count; ++i) out.items[i] = plan.items[i];
  for (std::size_t i = 0; i < out.padded.size(); ++i) out.padded[i] = i < length ? S.chars[i] : ' ';
  out.restart = plan.restart;
  out.values_after_restart = plan.values_after_restart;
  out.pass_bytes = plan.pass_bytes;
  return out;
}();

// What a statement's value is: one integer or real, or a run of them.
struct ValueShape {
  bool integer = false;
  bool run = false;
};

template <class V>
inline constexpr bool kNoShape = false;

template <class V>
constexpr ValueShape shape_of() {
  using T = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<T, int>) {
    return {true, false};
  } else if constexpr (std::is_same_v<T, double>) {
    return {false, false};
  } else if constexpr (std::is_convertible_v<const T&, std::span<const double>>) {
    return {false, true};
  } else if constexpr (std::is_convertible_v<const T&, std::span<const int>>) {
    return {true, true};
  } else {
    static_assert(kNoShape<T>, "a report value is an int, a double, or a span of either");
    return {};
  }
}

// Not constexpr: a statement that reaches one of these while it is checked does not compile,
// and the compiler's message names it.
inline void real_value_for_an_I_field() {}
inline void integer_value_for_a_G_field() {}
inline void values_left_over_and_no_field_to_take_them() {}

// The value field that the next value goes to when the walk stands at item i: on along the
// items, and from `restart` again past the end. `count` when no field can take it.
template <std::size_t Count, std::size_t Length>
constexpr std::size_t field_from(const StaticLayout<Count, Length>& l, std::size_t i) {
  for (bool wrapped = false;; wrapped = true) {
    while (i < Count && !is_value_field(l.items[i].kind)) ++i;
    if (i < Count) return i;
    if (wrapped || !l.values_after_restart) return Count;
    i = l.restart;
  }
}

// Follows every place in the layout where each value can land. A run may hold any number of
// values, so it goes on from every place it can reach until no new one is found.
template <std::size_t Count, std::size_t Length, std::size_t N>
constexpr bool values_fit(const StaticLayout<Count, Length>& l,
                          const std::array<ValueShape, N>& values) {
  std::array<bool, Count + 1> at{};  // the items the walk can stand at
  at[0] = true;
  for (const ValueShape& v : values) {
    std::array<bool, Count + 1> next{};
    if (v.run) next = at;
    std::array<bool, Count + 1> from = at;
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t i = 0; i <= Count; ++i) {
        if (!from[i]) continue;
        from[i] = false;
        const std::size_t f = field_from(l, i);
        if (f == Count) values_left_over_and_no_field_to_take_them();
        const bool integer = l.items[f].kind == ItemKind::kInt;
        if (integer && !v.integer) real_value_for_an_I_field();
        if (!integer && v.integer) integer_value_for_a_G_field();
        if (v.run && !next[f + 1]) {
          from[f + 1] = grew = true;
        }
        next[f + 1] = true;
      }
    }
    at = next;
  }
  return true;
}

}  // namespace layout_detail

// The type of a literal layout: empty, its items a constant of the program.
template <LayoutText S>
struct LiteralLayout {
  static constexpr const auto& compiled = layout_detail::kStatic<S>;
  static constexpr LayoutView view{std::string_view(compiled.padded.data(), S.view().size()),
                                   compiled.padded.data(),
                                   compiled.items.data(),
                                   compiled.items.size(),
                                   compiled.restart,
                                   compiled.values_after_restart,
                                   compiled.pass_bytes};

  // Whether values of types V go to fields of their kinds, a compile error where they do not.
  template <class... V>
  static constexpr bool takes() {
    return layout_detail::values_fit(compiled, std::array<layout_detail::ValueShape, sizeof...(V)>{
                                                   layout_detail::shape_of<V>()...});
  }
};

template <LayoutText S>
constexpr LiteralLayout<S> operator""_layout() {
  static_cast<void>(LiteralLayout<S>::view);  // a malformed layout stops the compilation here
  return {};
}

}  // namespace nlbar
