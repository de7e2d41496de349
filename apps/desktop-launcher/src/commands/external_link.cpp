/*
 * Answers the external link command along one of two paths, chosen by whether the customer state
 * holds an account store. Without a store the address goes to the backend like any other
 * operation; with one, the link rules are applied here and the browser is opened on the short
 * blocking pool.
 */
#include "commands/external_link.hpp"

#include "commands/customer_state.hpp"
#include "commands/skeleton.hpp"
#include "harventa/core/arguments.hpp"
#include "harventa/core/link_rules.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::app {
namespace {

// A missing browser and an exception both count as not opened, so the task that calls this still
// reaches its rejection and the call does not stay unanswered.
bool opened_in_browser(const core::UrlOpener* browser, const std::string& url) {
  if (browser == nullptr) return false;
  try {
    return browser->open_url(url).has_value();
  } catch (...) {
    return false;
  }
}

}  // namespace

bool may_open_link(std::string_view url) {
  return core::is_allowlisted_link(url) && core::is_https_or_loopback_url(url);
}

void open_external_link(AppHandle& app, InvokeCall call) {
  auto backend = look_up<BackendState>(app, call, "backend");
  // The backend state is required even when the browser path will not use it. The early returns
  // here send nothing, because the failed lookup or read has already answered the call.
  if (!backend) return;
  auto customer = look_up<CustomerState>(app, call, "customer");
  if (!customer) return;
  auto args = read_args(call, core::read_link_args);
  if (!args) return;
  if (!customer->store) {
    call_backend(
        app.runtime(), std::move(backend),
        [url = args->url](backend::LauncherBackend& b) {
          return encode(b.open_external_link(url));
        },
        std::move(call.resolver));
    return;
  }
  if (!may_open_link(args->url)) {
    reject_call(call.resolver, core::ipc_error(core::IpcErrorCode::not_allowed));
    return;
  }
  // Apart from the blocking pool, where latency sleeps may queue by the thousand.
  app.runtime().spawn_short_blocking([browser = customer->browser, url = std::move(args->url),
                                      resolver = call.resolver]() mutable {
    if (!opened_in_browser(browser.get(), url)) {
      reject_call(resolver, core::ipc_error(core::IpcErrorCode::internal));
      return;
    }
    resolver.resolve_json(
        core::to_json_text(core::OpenLinkResult{.url = url, .opened = true, .simulated = false}));
  });
}

}  // namespace harventa::app
