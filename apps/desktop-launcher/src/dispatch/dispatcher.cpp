#include "dispatch/dispatcher.hpp"

#include <exception>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/command_bodies.hpp"
#include "commands/skeleton.hpp"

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
  const std::string command = call.command;
  const bool without_queue = command == "open_external_link";
  InvokeResolver resolver = call.resolver;
  auto task = [&app, body, call = std::move(call)]() mutable { body(app, std::move(call)); };
  try {
    if (without_queue) {
      app.runtime().spawn_short_blocking(std::move(task));
    } else {
      app.runtime().spawn(std::move(task));
    }
  } catch (const std::exception& error) {
    // No thread could take the task (the pool throws the thread's error).
    std::cerr << ("[harventa] command " + command + " not started: " + error.what() + "\n");
    reject_call(resolver, core::ipc_error(core::IpcErrorCode::internal));
  }
  return true;
}

}  // namespace harventa::app
