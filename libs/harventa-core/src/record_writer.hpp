#pragma once

// Each record of the command interface describes its JSON form once, through
// write_record, and comes out either as a Json value or straight as JSON text.
// write_record is a template over where the record goes (ValueOut, TextOut,
// SizeOut), so that the text is written without a call per key or value.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

namespace harventa::core {

// Every output takes every key and value in order: begin_object, end_object,
// begin_array, end_array, key(name), text(value), name(value) for an
// enumeration's value, boolean(value), number(value) and null().

// Builds the Json value.
class ValueOut {
 public:
  void begin_object() { open(Json::object()); }
  void end_object() { open_.pop_back(); }
  void begin_array() { open(Json::array()); }
  void end_array() { open_.pop_back(); }
  void key(std::string_view name) { key_ = name; }
  void text(std::string_view value) { place(Json(std::string(value))); }
  void name(std::string_view value) { text(value); }
  void boolean(bool value) { place(Json(value)); }
  void number(std::uint64_t value) { place(Json(value)); }
  void null() { place(Json(nullptr)); }
  Json take() { return std::move(root_); }

 private:
  Json& place(Json value);
  void open(Json container) { open_.push_back(&place(std::move(container))); }

  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

// Counts the bytes TextOut writes when no text needs an escape (an escape
// only lengthens the text), so that TextOut can take its room at once.
class SizeOut {
 public:
  void begin_object() { open(); }
  void end_object() { close(); }
  void begin_array() { open(); }
  void end_array() { close(); }
  void key(std::string_view name) {
    separate();
    size_ += name.size() + 3;
    first_ = true;
  }
  void text(std::string_view value) { scalar(value.size() + 2); }
  void name(std::string_view value) { text(value); }
  void boolean(bool value) { scalar(value ? 4 : 5); }
  void number(std::uint64_t value) {
    std::size_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    scalar(digits);
  }
  void null() { scalar(4); }
  std::size_t size() const { return size_; }

 private:
  void separate() {
    if (!first_) ++size_;
    first_ = false;
  }
  void scalar(std::size_t count) {
    separate();
    size_ += count;
  }
  void open() {
    scalar(1);
    first_ = true;
  }
  void close() {
    ++size_;
    first_ = false;
  }

  std::size_t size_ = 0;
  bool first_ = true;  // nothing counted yet in the open object or array
};

// Writes compact JSON text, equal to write_json of the Json value, into one
// buffer that is grown only when more is written than it was made for.
class TextOut {
 public:
  // `expected_size`: what SizeOut counted.
  explicit TextOut(std::size_t expected_size) { grow(expected_size + kOvershoot); }

  void begin_object() { punctuation('{'); }
  void end_object() { close('}'); }
  void begin_array() { punctuation('['); }
  void end_array() { close(']'); }
  void key(std::string_view name) {
    quoted_name(name, ':');
    first_ = true;  // the value follows without a comma
  }
  void text(std::string_view value);
  void name(std::string_view value) { quoted_name(value, '\0'); }
  void boolean(bool value) { literal(value ? std::string_view("true") : "false"); }
  void number(std::uint64_t value);
  void null() { literal("null"); }
  std::string take() {
    text_.resize(size_);
    return std::move(text_);
  }

 private:
  // Texts are copied eight bytes at a time, so up to eight bytes past their end.
  static constexpr std::size_t kOvershoot = 8;

  // Where `count` more bytes may be written; `written` then says how many were.
  char* room(std::size_t count) {
    if (text_.size() - size_ < count) grow(count);
    return text_.data() + size_;
  }
  void grow(std::size_t count);
  void written(const char* end) { size_ = static_cast<std::size_t>(end - text_.data()); }
  void punctuation(char open) {
    char* out = room(2);
    if (!first_) *out++ = ',';
    *out++ = open;
    written(out);
    first_ = true;
  }
  void close(char mark) {
    *room(1) = mark;
    ++size_;
    first_ = false;
  }
  // Keys and enumeration values are the records' own names, which need no
  // escapes; `after` follows the closing quote, unless it is '\0'.
  void quoted_name(std::string_view name, char after) {
    char* out = room(name.size() + 4);
    if (!first_) *out++ = ',';
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    if (after != '\0') *out++ = after;
    written(out);
    first_ = false;
  }
  void literal(std::string_view word) {
    char* out = room(word.size() + 1);
    if (!first_) *out++ = ',';
    std::memcpy(out, word.data(), word.size());
    written(out + word.size());
    first_ = false;
  }

  std::string text_;  // grown ahead of what is written
  std::size_t size_ = 0;
  bool first_ = true;  // nothing written yet in the open object or array
};

// The file that defines write_record of a record makes it for every output.
#define HARVENTA_RECORD_OUTPUTS(Record)                           \
  template void write_record<ValueOut>(ValueOut&, const Record&); \
  template void write_record<SizeOut>(SizeOut&, const Record&);   \
  template void write_record<TextOut>(TextOut&, const Record&)

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Whether the text has a byte that JSON writes as an escape, or a byte
// outside ASCII.
constexpr bool needs_escape(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\';
  });
}

// A text, truth value, count, enumeration name, absent value (null), list or
// record. A record's write_record is found by argument-dependent lookup: the
// file that writes the record declares it before the first use.
template <class Out, class T>
void put(Out& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out.text(value);
  } else if constexpr (std::same_as<T, bool>) {
    out.boolean(value);
  } else if constexpr (std::unsigned_integral<T>) {
    out.number(value);
  } else if constexpr (NamedEnum<T>) {
    static_assert(std::ranges::none_of(kEnumNames<T>, needs_escape));
    out.name(enum_name(value));
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      put(out, *value);
    } else {
      out.null();
    }
  } else if constexpr (IsVector<T>::value) {
    out.begin_array();
    for (const auto& item : value) put(out, item);
    out.end_array();
  } else {
    write_record(out, value);
  }
}

template <class Out, class T>
void field(Out& out, std::string_view name, const T& value) {
  out.key(name);
  put(out, value);
}

// Runs `fields` between the braces of one object.
template <class Out, class Fields>
void object(Out& out, Fields fields) {
  out.begin_object();
  fields();
  out.end_object();
}

// The record (or list of records) as a Json value, and as compact JSON text
// equal to write_json of that value.
Json record_value(const auto& record) {
  ValueOut out;
  put(out, record);
  return out.take();
}

std::string record_text(const auto& record) {
  SizeOut size;
  put(size, record);
  TextOut out(size.size());
  put(out, record);
  return out.take();
}

}  // namespace harventa::core
