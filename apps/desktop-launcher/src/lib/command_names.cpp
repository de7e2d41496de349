/*
 * Looks a name up by linear search through kCommandNames, comparing whole strings.
 */
#include "lib/command_names.hpp"

#include <algorithm>

namespace harventa::app {

bool is_command_name(std::string_view name) {
  return std::ranges::find(kCommandNames, name) != kCommandNames.end();
}

}  // namespace harventa::app
