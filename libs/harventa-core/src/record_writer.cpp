#include "record_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

// The length of the UTF-8 sequence that starts at `i`, or 0 when it is broken
// (overlong, a surrogate, above U+10FFFF or cut short).
std::size_t sequence_length(std::string_view text, std::size_t i) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char lead = bytes[i];
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length || bytes[i + 1] < low || bytes[i + 1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return 0;
  }
  return length;
}

// True when none of the eight bytes of `word` needs a look of its own: each is
// printable ASCII other than a quote and a backslash. (A few plain bytes next
// to others may be reported as needing one; they then get it.)
bool all_plain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  auto has_zero_byte = [&](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
  return (below_space | (word & kHigh) | has_zero_byte(word ^ (kOnes * '"')) |
          has_zero_byte(word ^ (kOnes * '\\'))) == 0;
}

// Writes the quoted text at `out` with the escapes of write_json: the short
// ones where JSON has them, \u00xx for the other control characters,
// everything else as it is; `out` has room for six bytes per byte and two.
// The end of what was written, or none when the text is not UTF-8.
char* write_quoted(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  std::size_t run = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    std::memcpy(out, text.data() + run, end - run);
    out += end - run;
  };
  while (i < text.size()) {
    std::uint64_t word;
    while (text.size() - i >= sizeof word) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!all_plain(word)) break;
      i += sizeof word;
    }
    if (i == text.size()) break;
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t length = sequence_length(text, i);
      if (length == 0) return nullptr;
      i += length;
      continue;
    }
    flush(i);
    run = ++i;
    *out++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *out++ = static_cast<char>(c);
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\f':
        *out++ = 'f';
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\r':
        *out++ = 'r';
        break;
      case '\t':
        *out++ = 't';
        break;
      default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = kHex[c >> 4];
        *out++ = kHex[c & 0xF];
    }
  }
  flush(text.size());
  *out++ = '"';
  return out;
}

}  // namespace

Json& ValueOut::place(Json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return root_;
  }
  Json& container = *open_.back();
  if (container.is_array()) {
    container.push_back(std::move(value));
    return container.back();
  }
  return container[key_] = std::move(value);
}

char* TextOut::room(std::size_t count) {
  if (text_.size() - size_ < count) {
    // Grown without filling: every byte is written before it is read.
    text_.resize_and_overwrite(std::max(text_.size() * 2, size_ + count),
                               [](char*, std::size_t size) { return size; });
  }
  return text_.data() + size_;
}

void TextOut::write(std::string_view bytes) {
  char* out = room(bytes.size());
  std::memcpy(out, bytes.data(), bytes.size());
  size_ += bytes.size();
}

std::string TextOut::take() {
  text_.resize(size_);
  return std::move(text_);
}

void TextOut::separate() {
  if (!first_) write(",");
  first_ = false;
}

void TextOut::begin_object() {
  separate();
  write("{");
  first_ = true;
}

void TextOut::end_object() {
  write("}");
  first_ = false;
}

void TextOut::begin_array() {
  separate();
  write("[");
  first_ = true;
}

void TextOut::end_array() {
  write("]");
  first_ = false;
}

void TextOut::key(std::string_view name) {
  // Keys are the records' own names, which need no escapes.
  char* out = room(name.size() + 4);
  if (!first_) *out++ = ',';
  *out++ = '"';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  *out++ = '"';
  *out++ = ':';
  written(out);
  first_ = true;  // the value follows without a comma
}

void TextOut::text(std::string_view value) {
  separate();
  if (char* end = write_quoted(room(value.size() * 6 + 2), value)) {
    written(end);
  } else {
    // Broken bytes are replaced exactly as write_json replaces them.
    write(write_json(Json(std::string(value))));
  }
}

void TextOut::boolean(bool value) {
  separate();
  write(value ? "true" : "false");
}

void TextOut::number(std::uint64_t value) {
  separate();
  char* out = room(20);
  written(std::to_chars(out, out + 20, value).ptr);
}

void TextOut::null() {
  separate();
  write("null");
}

}  // namespace harventa::core
