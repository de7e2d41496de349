#include "dispatch/dispatcher.hpp"

#include <nlohmann/json.hpp>

#include "commands/command_bodies.hpp"

namespace harventa::app {

core::AppInfo build_app_info(const AppHandle& app) {
  const AppContext& context = app.context();
  return {
      .product_name = context.package_info.name,
      .version = core::format_semver(context.package_info.version),
      .identifier = context.config.identifier,
      .build_channel = context.build_channel,
      .synthetic_data = false,
  };
}

bool dispatch_command(AppHandle& app, InvokeCall& call) {
  if (call.command == "get_app_info") {
    call.resolver.resolve_json(core::to_json_text(build_app_info(app)));
    return true;
  }
  const CommandBody body = command_body(call.command);
  if (body == nullptr) return false;
  // A link opens without queueing behind the other commands' tasks, which may
  // hold every worker while they wait for the backend.
  const bool without_queue = call.command == "open_external_link";
  auto task = [&app, body, call = std::move(call)]() mutable { body(app, std::move(call)); };
  if (without_queue) {
    app.runtime().spawn_short_blocking(std::move(task));
  } else {
    app.runtime().spawn(std::move(task));
  }
  return true;
}

}  // namespace harventa::app
