#include "lib/dispatcher.hpp"

#include <nlohmann/json.hpp>

#include "harventa/core/ipc_error.hpp"
#include "lib/build_settings.hpp"
#include "lib/command_names.hpp"

namespace harventa::app {

core::AppInfo build_app_info(const AppHandle& app) {
  const AppContext& context = app.context();
  return {
      .product_name = context.package_info.name,
      .version = core::format_semver(context.package_info.version),
      .identifier = context.config.identifier,
      .build_channel = kDevelopmentBuild ? core::BuildChannel::dev : core::BuildChannel::release,
      .synthetic_data = false,
  };
}

bool dispatch_command(AppHandle& app, InvokeCall& call) {
  if (call.command == "get_app_info") {
    call.resolver.resolve(core::to_json(build_app_info(app)));
    return true;
  }
  if (!is_command_name(call.command)) return false;
  // The command bodies come with the launcher backend; until then every other
  // command answers as a command-layer failure, on a runtime thread as they will.
  app.runtime().spawn([call = std::move(call)]() mutable {
    call.resolver.reject(core::to_json(core::ipc_error(core::IpcErrorCode::internal)));
  });
  return true;
}

}  // namespace harventa::app
