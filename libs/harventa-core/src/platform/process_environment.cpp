/*
 * Changes environment variables for this process while child processes still get the values from
 * before the first change. The setter records each original under a lock, and the list for
 * children is the live environment with those originals put back.
 */
#include "harventa/core/platform/process_environment.hpp"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

extern char** environ;

namespace harventa::core {
namespace {

std::mutex originals_lock;
// Each variable changed for this process only, with its value before the first change.
std::map<std::string, std::optional<std::string>, std::less<>> originals;

}  // namespace

void set_variable_for_this_process(const std::string& name, const std::string& value) {
  const std::lock_guard lock(originals_lock);
  // Only the first change records: setting A from 1 to 2 and then to 3 still gives children A=1.
  if (!originals.contains(name)) {
    const char* before = std::getenv(name.c_str());
    // An empty optional marks a variable that was unset, so children do not receive it at all.
    originals.emplace(name, before == nullptr ? std::nullopt : std::optional<std::string>(before));
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string> environment_for_children() {
  const std::lock_guard lock(originals_lock);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (originals.contains(text.substr(0, text.find('=')))) continue;
    entries.emplace_back(text);
  }
  for (const auto& [name, value] : originals) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

}  // namespace harventa::core
