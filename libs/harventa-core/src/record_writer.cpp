#include "record_writer.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

// The length of the multi-byte UTF-8 sequence that starts at `i`, or 0 when
// none does: an ASCII byte, or broken bytes (overlong, a surrogate, above
// U+10FFFF or cut short).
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

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHigh = 0x8080808080808080;

// The words are read in memory order: the lowest byte comes first.
static_assert(std::endian::native == std::endian::little);

std::uint64_t zero_bytes(std::uint64_t word) { return (word - kOnes) & ~word & kHigh; }

// The high bit set in each byte of `word` that is not copied as it stands:
// control characters, quotes, backslashes and the bytes of UTF-8 sequences.
// The lowest flagged byte is always one of them; bytes above it may be
// flagged without being one.
std::uint64_t flagged_bytes(std::uint64_t word) {
  std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
  return below_space | (word & kHigh) | zero_bytes(word ^ (kOnes * '"')) |
         zero_bytes(word ^ (kOnes * '\\'));
}

// The eight bytes from `i` on, the missing ones past the end as spaces.
std::uint64_t word_at(std::string_view text, std::size_t i) {
  std::uint64_t word = kOnes * ' ';
  std::memcpy(&word, text.data() + i, std::min<std::size_t>(text.size() - i, sizeof word));
  return word;
}

// Copies the bytes of `text` from `i` on to `out` up to the first byte that
// needs an escape or starts a broken UTF-8 sequence, or to the end, and moves
// `i` there; `out` has room for what is left and eight bytes more. The end
// of what was copied.
char* copy_verbatim(char* out, std::string_view text, std::size_t& i) {
  while (i < text.size()) {
    std::uint64_t word;
    if (text.size() - i >= sizeof word) {
      std::memcpy(&word, text.data() + i, sizeof word);
    } else {
      word = word_at(text, i);
    }
    std::memcpy(out, &word, sizeof word);
    const std::uint64_t flags = flagged_bytes(word);
    if (flags == 0) {
      const std::size_t count = std::min<std::size_t>(text.size() - i, sizeof word);
      out += count;
      i += count;
      continue;
    }
    const auto plain = static_cast<std::size_t>(std::countr_zero(flags) / 8);
    out += plain;
    i += plain;
    const std::size_t length = sequence_length(text, i);
    if (length == 0) return out;
    std::memcpy(out, text.data() + i, length);
    out += length;
    i += length;
  }
  return out;
}

// Writes the escape of write_json for the byte `c`: the short ones where JSON
// has them, \u00xx for the other control characters.
char* write_escape(char* out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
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

void TextOut::grow(std::size_t count) {
  // Grown without filling: every byte is written before it is read.
  text_.resize_and_overwrite(std::max(text_.size() * 2, size_ + count),
                             [](char*, std::size_t size) { return size; });
}

void TextOut::text(std::string_view value) {
  const std::size_t start = size_;
  const bool was_first = first_;
  char* out = room(value.size() + 3 + kOvershoot);
  if (!first_) *out++ = ',';
  first_ = false;
  *out++ = '"';
  std::size_t i = 0;
  while (true) {
    out = copy_verbatim(out, value, i);
    if (i == value.size()) break;
    auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x80) {
      // Broken bytes are replaced exactly as write_json replaces them.
      size_ = start;
      first_ = was_first;
      literal(write_json(Json(std::string(value))));
      return;
    }
    written(out);
    out = write_escape(room(6 + value.size() - i + 1 + kOvershoot), c);
    ++i;
  }
  *out++ = '"';
  written(out);
}

void TextOut::number(std::uint64_t value) {
  char digits[20];
  literal(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr));
}

}  // namespace harventa::core
