#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

// Enumerations whose values travel as names. One list declares both:
//
//   HARVENTA_NAMED_ENUM(Os, windows, macos);            // "windows", "macos"
//   HARVENTA_NAMED_ENUM(Badge, new_, beta);             // a trailing "_" is dropped: "new"
//   HARVENTA_SPELLED_ENUM(Method, ("a-b"), a_b);        // names that are no identifiers
//
// Each macro declares the enumeration and, beside it, `enumerator_names(E)`,
// which kEnumNames<E> finds by argument-dependent lookup.

namespace harventa::core {
namespace enum_list {

constexpr bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The enumerators of a stringified list "a, b, c" (a trailing comma allowed).
// Anything but plain identifiers (an initialiser, say) fails the build.
template <std::size_t N>
constexpr std::array<std::string_view, N> split(std::string_view list) {
  std::array<std::string_view, N> names{};
  std::size_t count = 0;
  while (!trim(list).empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = trim(list.substr(0, comma));
    if (name.empty() || count == N) throw "an enumerator list holds only identifiers";
    for (const char c : name) {
      if (!is_identifier_char(c)) throw "an enumerator list holds only identifiers";
    }
    names[count++] = name;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  if (count != N) throw "an enumerator list holds only identifiers";
  return names;
}

constexpr std::size_t count(std::string_view list) {
  std::size_t commas = 0;
  for (const char c : list) commas += c == ',' ? 1 : 0;
  return trim(list).ends_with(',') ? commas : commas + 1;
}

// The enumerators as names: a trailing "_" (which keeps a keyword apart) is dropped.
template <std::size_t N>
constexpr std::array<std::string_view, N> names_of(std::string_view list) {
  auto names = split<N>(list);
  for (auto& name : names) {
    if (name.size() > 1 && name.ends_with('_')) name.remove_suffix(1);
  }
  return names;
}

// Spelled names, one per enumerator.
template <std::size_t N, std::size_t M>
constexpr std::array<std::string_view, N> spelled(std::string_view list,
                                                  const std::array<std::string_view, M>& names) {
  static_assert(N == M, "one spelled name per enumerator");
  split<N>(list);
  return names;
}

}  // namespace enum_list

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  enumerator_names(E{});
};

// The names of E in declaration order: the name of a value is at its underlying number.
template <NamedEnum E>
inline constexpr auto kEnumNames = enumerator_names(E{});

// The value's name; empty for a number outside the enumeration.
template <NamedEnum E>
constexpr std::string_view enum_name(E value) {
  const auto index = static_cast<std::size_t>(std::to_underlying(value));
  return index < kEnumNames<E>.size() ? kEnumNames<E>[index] : std::string_view();
}

// The value whose name is exactly `name` (case matters).
template <NamedEnum E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kEnumNames<E>.size(); ++i) {
    if (kEnumNames<E>[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace harventa::core

#define HARVENTA_NAMED_ENUM(Type, ...)                                               \
  enum class Type { __VA_ARGS__ };                                                   \
  constexpr auto enumerator_names(Type) {                                            \
    return ::harventa::core::enum_list::names_of<::harventa::core::enum_list::count( \
        #__VA_ARGS__)>(#__VA_ARGS__);                                                \
  }                                                                                  \
  static_assert(true)

#define HARVENTA_ENUM_UNPAREN(...) __VA_ARGS__

#define HARVENTA_SPELLED_ENUM(Type, spellings, ...)                                                \
  enum class Type { __VA_ARGS__ };                                                                 \
  constexpr auto enumerator_names(Type) {                                                          \
    return ::harventa::core::enum_list::spelled<::harventa::core::enum_list::count(#__VA_ARGS__)>( \
        #__VA_ARGS__, std::to_array<std::string_view>({HARVENTA_ENUM_UNPAREN spellings}));         \
  }                                                                                                \
  static_assert(true)
