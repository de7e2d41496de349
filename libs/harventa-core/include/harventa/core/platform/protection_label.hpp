#pragma once

#include <string_view>

namespace harventa::core {

// The label every protected blob is bound to (a build setting that must stay
// the same across versions sharing an account file); data protected under one
// label cannot be unprotected under another.
inline constexpr std::string_view kProtectionLabel = "harventa-desktop-account-v1";
static_assert(kProtectionLabel.size() == 27);

}  // namespace harventa::core
