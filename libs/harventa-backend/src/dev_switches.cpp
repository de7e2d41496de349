/*
 * Reads and changes the switches that simulate conditions for the demo launcher. update_dev_state
 * applies just the fields a patch carries, in a fixed order, and lets the catalog, the downloads
 * and the session follow where a switch touches them. It answers with the state that get_dev_state
 * then builds from the stored switches. Catalog status is brought up to date before each report.
 */
#include "demo_launcher.hpp"

namespace harventa::backend {

constexpr std::uint32_t kMaxLatencyMs = 5'000;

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
      .large_catalog = switches_.large_catalog,
      .empty_account = switches_.empty_account,
      .fail_next_download = switches_.fail_next_download,
      .fail_next_verification = switches_.fail_next_verification,
      .session_expired = expired_name_.has_value(),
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
  // simulate_connection takes both flags together, so the one the patch leaves out is passed with
  // its stored value.
  if (patch.offline || patch.server_error) {
    catalog_->simulate_connection(switches_.offline, switches_.server_error);
    // The embedded catalog changes its connection at once; without this the
    // guards would answer from the connection before the change.
    refresh_catalog_state();
  }
  // Capping on write keeps latency() and the reported state equal: 7,000 is stored as 5,000, and 0
  // stays 0.
  if (patch.latency_ms) switches_.latency_ms = std::min(*patch.latency_ms, kMaxLatencyMs);
  if (patch.host) switches_.host_preset = *patch.host;
  if (patch.large_catalog && *patch.large_catalog != switches_.large_catalog) {
    rebuild_catalog(*patch.large_catalog);
  }
  if (patch.empty_account) {
    // Only the step from off to on stops downloads. The test has to come before the assignment
    // below, which overwrites the old value.
    if (*patch.empty_account && !switches_.empty_account) stop_downloads();
    switches_.empty_account = *patch.empty_account;
  }
  if (patch.fail_next_download) switches_.fail_next_download = *patch.fail_next_download;
  if (patch.fail_next_verification) {
    switches_.fail_next_verification = *patch.fail_next_verification;
  }
  if (patch.session_expired) {
    if (!*patch.session_expired) {
      // This forgets the expired name and signs nobody back in.
      expired_name_.reset();
    } else if (signed_in_name_) {
      stop_downloads();
      expired_name_ = std::move(signed_in_name_);
      // A moved-from optional still holds a value, so without the reset signed_in_name_ would go
      // on testing as set.
      signed_in_name_.reset();
    }
  }
  return get_dev_state();
}

core::CatalogStatus DemoLauncher::get_catalog_status() {
  refresh_catalog_state();
  return catalog_status_;
}

core::CatalogStatus DemoLauncher::refresh_catalog() {
  catalog_->request_refresh();
  return get_catalog_status();
}

}  // namespace harventa::backend
