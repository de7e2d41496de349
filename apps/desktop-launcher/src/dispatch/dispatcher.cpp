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
  app.runtime().spawn(
      [&app, body, call = std::move(call)]() mutable { body(app, std::move(call)); });
  return true;
}

}  // namespace harventa::app
