/*
 * Encodes and decodes form text, looks up single values in a query string, and produces and checks
 * unpadded base64url. Encoding and lookup both work on one name or value at a time, so separators
 * inside a value are never mistaken for those between pairs.
 */
#include "harventa/cloud/form_encoding.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "harventa/core/hex.hpp"

namespace harventa::cloud {
namespace {

// These characters pass unchanged. A tilde is not among them and becomes %7E.
bool is_bare(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string form_encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three characters for each byte is the worst case, so the text never has to grow.
  out.reserve(text.size() * 3);
  // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for values above 127. As an
  // example, "a b&c" becomes "a+b%26c".
  for (unsigned char c : text) {
    if (is_bare(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string form_encode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += form_encode_component(name);
    out += '=';
    out += form_encode_component(value);
  }
  return out;
}

std::string form_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // A percent sign without two hex digits after it is kept as it stands, so "100%" decodes to
      // itself. The length test keeps both digits inside the text: for "%41", 0 + 2 < 3 holds and
      // the result is "A".
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && core::hex_value(text[i + 1]) >= 0 &&
               core::hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(core::hex_value(text[i + 1]) * 16 + core::hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The first match wins: in "a=1&a=2" the value of a is "1". A name without an equals sign gives an
// empty text, while an absent name gives no value.
std::optional<std::string> form_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string_view raw_name = pair.substr(0, eq);
    // Splitting comes before decoding, so an encoded & or = stays part of its name or value.
    if (form_decode(raw_name) != name) continue;
    return eq == std::string_view::npos ? std::string{} : form_decode(pair.substr(eq + 1));
  }
  return std::nullopt;
}

std::string base64url(const void* data, std::size_t size) {
  // EVP_EncodeBlock writes four characters per started group of three bytes, plus a terminating
  // zero that needs the extra place. For 32 bytes that is 4 * 11 + 1 = 45; 44 are kept, and
  // removing one padding sign leaves 43.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      static_cast<const unsigned char*>(data), static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

// Checks characters only, not length. Padding signs are refused and empty text is accepted.
bool is_base64url_text(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

}  // namespace harventa::cloud
