#pragma once

#include "harventa/core/status_records.hpp"
#include "hooks/app_handle.hpp"
#include "hooks/invoke.hpp"

namespace harventa::app {

// The invoke handler: selects the command by its exact name. Returns true when
// it has taken charge of the call (moving it out of `call`), answering it
// `internal` when no thread can run it; false, leaving the call unanswered,
// when the name is none of the commands.
bool dispatch_command(AppHandle& app, InvokeCall& call);

// The answer of `get_app_info`, from the application context.
core::AppInfo build_app_info(const AppHandle& app);

}  // namespace harventa::app
