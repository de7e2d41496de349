#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace harventa::app {

// Creates the folder when missing (0700, with its missing parents) and writes
// and removes a small file in it: nothing when that works, else the folder
// that failed and the system's text for the cause ("<path>: Read-only file
// system", "<path>: No space left on device").
std::optional<std::string> unwritable_cause(const std::filesystem::path& folder);

}  // namespace harventa::app
