#include "commands/command_bodies.hpp"

#include <array>
#include <utility>

#include "commands/external_link.hpp"
#include "commands/sign_in.hpp"
#include "commands/skeleton.hpp"
#include "harventa/core/arguments.hpp"

namespace harventa::app {
namespace {

using mock::LauncherBackend;

// A command without input: whatever the payload holds is ignored.
template <class Call>
void without_args(AppHandle& app, InvokeCall call, Call operation) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  call_backend(
      app.runtime(), std::move(backend),
      [operation](LauncherBackend& b) { return encode(operation(b)); }, std::move(call.resolver));
}

// A command with input: `args` is read before the backend is touched.
template <class Args, class Call>
void with_args(AppHandle& app, InvokeCall call, ArgsReader<Args> read, Call operation) {
  auto backend = look_up<BackendState>(app, call, "backend");
  if (!backend) return;
  auto args = read_args(call, read);
  if (!args) return;
  call_backend(
      app.runtime(), std::move(backend),
      [operation, args = std::move(*args)](LauncherBackend& b) {
        return encode(operation(b, args));
      },
      std::move(call.resolver));
}

using core::ProductArgs;
using core::TaskArgs;

constexpr auto kProduct = core::read_product_args;
constexpr auto kTask = core::read_task_args;

// In the order of the backend's operations.
const std::array<std::pair<std::string_view, CommandBody>, 25> kBodies = {{
    {"get_session",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.get_session(); });
     }},
    {"sign_in", sign_in},
    {"sign_out",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.sign_out(); });
     }},
    {"get_home",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.get_home(); });
     }},
    {"get_catalog",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), core::read_catalog_query,
                 [](LauncherBackend& b, const core::CatalogQuery& query) {
                   return b.get_catalog(query);
                 });
     }},
    {"get_product",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kProduct, [](LauncherBackend& b, const ProductArgs& a) {
         return b.get_product(a.product_id);
       });
     }},
    {"get_product_actions",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kProduct, [](LauncherBackend& b, const ProductArgs& a) {
         return b.get_product_actions(a.product_id);
       });
     }},
    {"get_library",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.get_library(); });
     }},
    {"list_announcements",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call),
                    [](LauncherBackend& b) { return b.list_announcements(); });
     }},
    {"claim_free_product",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kProduct, [](LauncherBackend& b, const ProductArgs& a) {
         return b.claim_free_product(a.product_id);
       });
     }},
    {"start_download",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kProduct, [](LauncherBackend& b, const ProductArgs& a) {
         return b.start_download(a.product_id);
       });
     }},
    {"pause_download",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kTask,
                 [](LauncherBackend& b, const TaskArgs& a) { return b.pause_download(a.task_id); });
     }},
    {"resume_download",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kTask, [](LauncherBackend& b, const TaskArgs& a) {
         return b.resume_download(a.task_id);
       });
     }},
    {"cancel_download",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kTask, [](LauncherBackend& b, const TaskArgs& a) {
         return b.cancel_download(a.task_id);
       });
     }},
    {"retry_download",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kTask,
                 [](LauncherBackend& b, const TaskArgs& a) { return b.retry_download(a.task_id); });
     }},
    {"list_downloads",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.list_downloads(); });
     }},
    {"uninstall_product",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kProduct, [](LauncherBackend& b, const ProductArgs& a) {
         return b.uninstall_product(a.product_id);
       });
     }},
    {"open_product",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), kProduct, [](LauncherBackend& b, const ProductArgs& a) {
         return b.open_product(a.product_id);
       });
     }},
    {"open_external_link", open_external_link},
    {"get_settings",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.get_settings(); });
     }},
    {"update_settings",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), core::read_settings_patch,
                 [](LauncherBackend& b, const core::SettingsPatch& patch) {
                   return b.update_settings(patch);
                 });
     }},
    {"get_dev_state",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.get_dev_state(); });
     }},
    {"update_dev_state",
     [](AppHandle& app, InvokeCall call) {
       with_args(app, std::move(call), core::read_dev_state_patch,
                 [](LauncherBackend& b, const core::DevStatePatch& patch) {
                   return b.update_dev_state(patch);
                 });
     }},
    {"get_catalog_status",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call),
                    [](LauncherBackend& b) { return b.get_catalog_status(); });
     }},
    {"refresh_catalog",
     [](AppHandle& app, InvokeCall call) {
       without_args(app, std::move(call), [](LauncherBackend& b) { return b.refresh_catalog(); });
     }},
}};

}  // namespace

CommandBody command_body(std::string_view command) {
  for (const auto& [name, body] : kBodies) {
    if (name == command) return body;
  }
  return nullptr;
}

}  // namespace harventa::app
