#pragma once

#include <array>
#include <string_view>

#include "harventa/backend/launcher_backend.hpp"

namespace harventa::app {

#define HARVENTA_COMMAND_NAME(operation, Args) #operation,
// Every command the page may call, exact and case-sensitive: the app's own,
// then one for each backend operation.
inline constexpr auto kCommandNames = std::to_array<std::string_view>(
    {"get_app_info", HARVENTA_LAUNCHER_OPERATIONS(HARVENTA_COMMAND_NAME)});
#undef HARVENTA_COMMAND_NAME

}  // namespace harventa::app
