#pragma once

#include <vector>

namespace harventa::core {

// The descriptors open in this process, in ascending order.
std::vector<int> open_descriptors();

// Marks close-on-exec every open descriptor that is not in `before` (as
// open_descriptors gives them) and lacks the flag, but the standard streams:
// for a library call that opens descriptors of its own without it. A
// descriptor that a spawn hands to its child still reaches it (the spawn
// passes it by dup2, or clears the flag in the child).
void close_on_exec_since(const std::vector<int>& before);

}  // namespace harventa::core
