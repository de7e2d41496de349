#pragma once

#include <string>
#include <vector>

namespace harventa::core {

// Sets the environment variable `name` to `value` for this process and the
// libraries in it, not for the programs it starts itself: spawn_child gives
// them the value the variable had before this process first changed it here
// (none if it had none).
void set_variable_for_this_process(const std::string& name, const std::string& value);

// The environment of a program this process starts ("NAME=value" entries):
// the current one, with the variables changed through
// set_variable_for_this_process as they were before.
std::vector<std::string> environment_for_children();

}  // namespace harventa::core
