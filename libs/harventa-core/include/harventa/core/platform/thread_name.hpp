#pragma once

#include <string_view>

namespace harventa::core {

// Names the calling thread, as tools that list threads show it; the system
// keeps the first 15 bytes.
void name_this_thread(std::string_view name);

}  // namespace harventa::core
