#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harventa::cloud {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, pair order kept: only ASCII letters,
// digits and "*-._" stay bare, space becomes "+", every other byte "%XX".
std::string form_encode(const FormPairs& pairs);
std::string form_encode_component(std::string_view text);

// "+" as space and "%XX" decoded; a "%" without two hex digits stays as it is.
std::string form_decode(std::string_view text);

// The decoded value of the first pair whose decoded name is exactly `name`.
std::optional<std::string> form_value(std::string_view query, std::string_view name);

// base64url (RFC 4648 section 5) without padding.
std::string base64url(const void* data, std::size_t size);
// Every character in the base64url alphabet (letters, digits, "-", "_").
bool is_base64url_text(std::string_view text);

}  // namespace harventa::cloud
