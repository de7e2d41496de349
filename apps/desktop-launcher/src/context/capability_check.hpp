#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context/origin.hpp"
#include "context/permissions.hpp"

namespace harventa::app {

// Local when the page's address has exactly the app's origin.
CallContext call_context(std::string_view page_uri, const Origin& app);

// The shell's check before the dispatcher: nothing when the call may pass,
// else the shell's own refusal text.
std::optional<std::string> refuse_call(const PermissionAuthority& authority,
                                       std::string_view command, std::string_view window_label,
                                       std::string_view page_uri, const Origin& app);

}  // namespace harventa::app
