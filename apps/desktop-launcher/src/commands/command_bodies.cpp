#include "commands/command_bodies.hpp"

#include <array>
#include <utility>

#include "commands/external_link.hpp"
#include "commands/sign_in.hpp"
#include "commands/skeleton.hpp"
#include "harventa/core/arguments.hpp"

namespace harventa::app {
namespace {

using backend::LauncherBackend;

// A command without input: whatever the payload holds is ignored.
template <auto Operation>
void without_args(AppHandle& app, InvokeCall call) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  call_backend(
      app.runtime(), std::move(backend),
      [](LauncherBackend& b) { return encode((b.*Operation)()); }, std::move(call.resolver));
}

// A command with input: `args` is read before the backend is touched, and
// `pass` hands the operation what it takes of it.
template <class Args, class Pass>
void with_args(AppHandle& app, InvokeCall call, ArgsReader<Args> read, Pass pass) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  auto args = read_args(call, read);
  if (!args) return;
  call_backend(
      app.runtime(), std::move(backend),
      [pass, args = std::move(*args)](LauncherBackend& b) { return encode(pass(b, args)); },
      std::move(call.resolver));
}

// The operation takes the whole argument record.
template <auto Read, auto Operation>
void on_record(AppHandle& app, InvokeCall call) {
  with_args(app, std::move(call), Read,
            [](LauncherBackend& b, const auto& record) { return (b.*Operation)(record); });
}

// The operation takes the product identifier.
template <auto Operation>
void on_product(AppHandle& app, InvokeCall call) {
  with_args(
      app, std::move(call), core::read_product_args,
      [](LauncherBackend& b, const core::ProductArgs& a) { return (b.*Operation)(a.product_id); });
}

// The operation takes the task identifier.
template <auto Operation>
void on_task(AppHandle& app, InvokeCall call) {
  with_args(app, std::move(call), core::read_task_args,
            [](LauncherBackend& b, const core::TaskArgs& a) { return (b.*Operation)(a.task_id); });
}

using B = LauncherBackend;

// In the order of the backend's operations.
const std::array<std::pair<std::string_view, CommandBody>, 25> kBodies = {{
    {"get_session", without_args<&B::get_session>},
    {"sign_in", sign_in},
    {"sign_out", without_args<&B::sign_out>},
    {"get_home", without_args<&B::get_home>},
    {"get_catalog", on_record<core::read_catalog_query, &B::get_catalog>},
    {"get_product", on_product<&B::get_product>},
    {"get_product_actions", on_product<&B::get_product_actions>},
    {"get_library", without_args<&B::get_library>},
    {"list_announcements", without_args<&B::list_announcements>},
    {"claim_free_product", on_product<&B::claim_free_product>},
    {"start_download", on_product<&B::start_download>},
    {"pause_download", on_task<&B::pause_download>},
    {"resume_download", on_task<&B::resume_download>},
    {"cancel_download", on_task<&B::cancel_download>},
    {"retry_download", on_task<&B::retry_download>},
    {"list_downloads", without_args<&B::list_downloads>},
    {"uninstall_product", on_product<&B::uninstall_product>},
    {"open_product", on_product<&B::open_product>},
    {"open_external_link", open_external_link},
    {"get_settings", without_args<&B::get_settings>},
    {"update_settings", on_record<core::read_settings_patch, &B::update_settings>},
    {"get_dev_state", without_args<&B::get_dev_state>},
    {"update_dev_state", on_record<core::read_dev_state_patch, &B::update_dev_state>},
    {"get_catalog_status", without_args<&B::get_catalog_status>},
    {"refresh_catalog", without_args<&B::refresh_catalog>},
}};

}  // namespace

CommandBody command_body(std::string_view command) {
  for (const auto& [name, body] : kBodies) {
    if (name == command) return body;
  }
  return nullptr;
}

}  // namespace harventa::app
