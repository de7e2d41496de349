/*
 * Answers calls about settings, developer switches and catalog status. A developer patch is
 * applied field by field, partly to switches_ and partly to the catalog, the queue or the session,
 * and the answer is then read back from those owners. Order matters around the connection:
 * downloads are synced on both sides of an offline change, and catalog state is read again after
 * the catalog was told.
 */
#include <algorithm>

#include "demo_launcher.hpp"

// The user's settings, the developer switches and the catalog's status.
namespace harventa::backend {

core::Settings DemoLauncher::get_settings() { return settings_.current(); }

Answer<core::Settings> DemoLauncher::update_settings(const core::SettingsPatch& patch) {
  auto settings = settings_.update(patch);
  // A refused update leaves the running transfer limit alone, and so does a patch that does not
  // name it.
  if (settings && patch.bandwidth_limit_kbps) {
    downloads_->set_transfer_limit(*patch.bandwidth_limit_kbps);
  }
  return settings;
}

std::chrono::milliseconds DemoLauncher::latency() {
  return std::chrono::milliseconds(switches_.latency_ms);
}

core::DevState DemoLauncher::get_dev_state() {
  core::HostInfo host = host_platform_info();
  return {
      .offline = switches_.offline,
      .server_error = switches_.server_error,
      .latency_ms = switches_.latency_ms,
      .host = {.preset = switches_.host_preset,
               .os = host.os,
               .arch = host.arch,
               .os_version = host.os_version.text},
      .large_catalog = catalog_.large_catalog(),
      .empty_account = switches_.empty_account,
      .fail_next_download = switches_.fail_next_download,
      .fail_next_verification = switches_.fail_next_verification,
      .session_expired = session_.expired(),
      .demo_clock = demo_clock_.text,
  };
}

core::DevState DemoLauncher::update_dev_state(const core::DevStatePatch& patch) {
  if (patch.offline) {
    // Progress up to now counts under the old setting; the queue sees the new one at once.
    sync_demo_state();
    switches_.offline = *patch.offline;
    sync_demo_state();
  }
  if (patch.server_error) switches_.server_error = *patch.server_error;
  if (patch.offline || patch.server_error) {
    // Both flags come from switches_, not from the patch, so a patch that names one of them passes
    // on the other's current value.
    catalog_.simulate_connection(switches_.offline, switches_.server_error);
    // The embedded catalog changes its connection at once; without this the
    // guards would answer from the connection before the change.
    refresh_catalog_state();
  }
  // A larger value is cut to the maximum, not refused.
  if (patch.latency_ms) switches_.latency_ms = std::min(*patch.latency_ms, kMaxLatencyMs);
  if (patch.host) switches_.host_preset = *patch.host;
  // Naming the current value again skips the rebuild, which would renew the indexes and sorted
  // lists for nothing.
  if (patch.large_catalog && *patch.large_catalog != catalog_.large_catalog()) {
    catalog_.rebuild(*patch.large_catalog);
  }
  if (patch.empty_account) {
    // Downloads stop on the change from false to true only; repeating true leaves them alone. The
    // test needs the old switch, so it comes before the assignment.
    if (*patch.empty_account && !switches_.empty_account) downloads_->stop_all();
    switches_.empty_account = *patch.empty_account;
  }
  if (patch.fail_next_download) switches_.fail_next_download = *patch.fail_next_download;
  if (patch.fail_next_verification) {
    switches_.fail_next_verification = *patch.fail_next_verification;
  }
  if (patch.session_expired) session_.set_expired(*patch.session_expired);
  return get_dev_state();
}

core::CatalogStatus DemoLauncher::get_catalog_status() {
  refresh_catalog_state();
  return catalog_.status();
}

core::CatalogStatus DemoLauncher::refresh_catalog() {
  catalog_.request_refresh();
  return get_catalog_status();
}

}  // namespace harventa::backend
