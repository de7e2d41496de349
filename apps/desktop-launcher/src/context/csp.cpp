/*
 * Extends a Content-Security-Policy with further script sources. The policy is split at
 * semicolons, its script-src directive is found or derived, and the parts are joined again with ";
 * ", which also drops empty directives and outer spaces.
 */
#include "context/csp.hpp"

#include <ranges>
#include <vector>

namespace harventa::app {
namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view directive_name(std::string_view directive) {
  // Without a space find gives npos, and the whole directive is its name.
  return directive.substr(0, directive.find(' '));
}

}  // namespace

std::string add_script_sources(std::string_view policy, std::span<const std::string_view> sources) {
  std::vector<std::string> directives;
  for (const auto part : policy | std::views::split(';')) {
    const auto directive = trim(std::string_view(part.begin(), part.end()));
    if (!directive.empty()) directives.emplace_back(directive);
  }
  auto script = std::ranges::find(directives, "script-src", directive_name);
  if (script == directives.end()) {
    const auto fallback = std::ranges::find(directives, "default-src", directive_name);
    std::string added = "script-src";
    // The rest keeps its leading space: "default-src 'self'" gives "script-src 'self'".
    if (fallback != directives.end())
      added += fallback->substr(std::string_view("default-src").size());
    directives.push_back(added);
    // push_back may move the elements, so the iterator is taken anew.
    script = std::prev(directives.end());
  }
  for (const auto source : sources) (*script += ' ') += source;

  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive;
  }
  return out;
}

}  // namespace harventa::app
