#include "harventa/core/link_rules.hpp"
#include "unicode_text.hpp"

namespace harventa::core {
namespace {

constexpr std::size_t kMaxLinkChars = 2048;

}  // namespace

// Apart from the other link rules: counting characters needs the Unicode library.
bool is_allowlisted_link(std::string_view text) {
  if (count_scalar_values(text) > kMaxLinkChars) return false;
  auto end = is_allowlisted_host(text);
  return end && *end == text.size();
}

}  // namespace harventa::core
