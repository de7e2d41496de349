/*
 * Carries out the launcher's product commands: claims, downloads, uninstalls, and simulated
 * opening of products and links. Apart from open_external_link, they call sync_demo_state first,
 * so their checks run on synchronised state. The checks return at the first failure, which makes
 * their order part of the result: it decides which error code the page gets. start_download
 * combines the catalog, settings and test switches into one request for downloads_, and the other
 * download commands address that same engine by task id.
 */
#include <algorithm>

#include "demo_launcher.hpp"
#include "harventa/core/link_rules.hpp"
#include "harventa/core/release_choice.hpp"

namespace harventa::backend {
namespace {

using core::IpcErrorCode;
using core::PrimaryAction;

// Equals 30 seconds; start_download passes it to refresh_library as the age limit for the library.
constexpr std::uint64_t kDownloadLibraryMaxAgeMs = 30'000;

// Converts to a refusal of whichever Answer type the calling command returns.
std::unexpected<core::IpcError> refuse(IpcErrorCode code) {
  return std::unexpected(core::ipc_error(code));
}

// Why the primary action forbids a new download, if it does.
std::optional<IpcErrorCode> download_refusal(const core::ActionButton& primary) {
  // An empty result means the download may start. Install and update are the two actions that can
  // give it, and just while their button is enabled.
  switch (primary.action) {
    case PrimaryAction::install:
    case PrimaryAction::update:
      return primary.enabled ? std::nullopt : std::optional(IpcErrorCode::not_entitled);
    case PrimaryAction::open:
    case PrimaryAction::pause:
    case PrimaryAction::resume:
    case PrimaryAction::retry:
    case PrimaryAction::queued:
    case PrimaryAction::verifying:
    case PrimaryAction::installing:
    case PrimaryAction::installed:
      return IpcErrorCode::conflict;
    case PrimaryAction::not_compatible:
      return IpcErrorCode::not_compatible;
    // Actions not named above are refused, so a newly added action cannot start a download until
    // it gets a case here.
    default:
      return IpcErrorCode::not_entitled;
  }
}

}  // namespace

Answer<core::ProductActions> DemoLauncher::claim_free_product(std::string_view product_id) {
  sync_demo_state();
  if (auto refused = connection_guard()) return std::unexpected(*refused);
  // Sign-in is checked before the catalog, so a signed-out caller gets not_signed_in even for an
  // unknown product.
  if (!session_.signed_in()) return refuse(IpcErrorCode::not_signed_in);
  if (session_.mode() == AccountMode::cloud) return refuse(IpcErrorCode::not_allowed);
  const core::ProductManifest* product = catalog_.find_listed(product_id);
  if (!product) return refuse(IpcErrorCode::not_found);
  if (product->status != core::ProductStatus::published ||
      product->access != core::ProductAccess::free) {
    return refuse(IpcErrorCode::not_allowed);
  }
  // The empty_account switch refuses a claim by itself, whatever ownership_of reports.
  if (ownership_of(product_id).state != core::EntitlementState::not_owned ||
      switches_.empty_account) {
    return refuse(IpcErrorCode::conflict);
  }
  session_.claim(product->product_id);
  // Built after the claim, so the answer already reflects the new ownership.
  return product_actions(*product);
}

Answer<core::DownloadTask> DemoLauncher::start_download(std::string_view product_id) {
  sync_demo_state();
  if (auto refused = connection_guard()) return std::unexpected(*refused);
  // Runs before the sign-in check and product_actions, so both see the session as the refresh left
  // it.
  session_.refresh_library(kDownloadLibraryMaxAgeMs);
  if (!session_.signed_in()) return refuse(IpcErrorCode::not_signed_in);
  // A web account without real packages is refused before the lookup, so even an unknown id gives
  // not_allowed.
  if (session_.mode() == AccountMode::cloud && !real_packages_) {
    return refuse(IpcErrorCode::not_allowed);
  }
  const core::ProductManifest* product = catalog_.find_listed(product_id);
  if (!product) return refuse(IpcErrorCode::not_found);
  // One set of actions serves both the refusal below and the choice between install and update, so
  // the two cannot disagree.
  core::ProductActions actions = product_actions(*product);
  if (auto refused = download_refusal(actions.primary)) return refuse(*refused);

  core::HostInfo host = host_platform_info();
  // The chosen release supplies the version, and its artifact supplies the digest, size, format
  // and platform, which must stay together.
  auto choice = core::newest_fitting_release(
      catalog_.releases_of(product->product_id), product->product_id, host,
      settings_.current().channel == core::ChannelPreference::beta);
  if (!choice) return refuse(IpcErrorCode::not_compatible);
  core::DownloadRequest request{
      .product_id = product->product_id,
      .title = product->title,
      .version = choice->release->version,
      .digest = choice->artifact->sha256,
      .size = choice->artifact->size_bytes,
      .format = choice->artifact->format,
      .arch = choice->artifact->arch,
      .os = choice->artifact->os,
      .paid = product->access != core::ProductAccess::free,
      .has_vst3 =
          std::ranges::find(product->formats, core::PluginFormat::vst3) != product->formats.end(),
      .kind = actions.installed_version ? core::DownloadKind::update : core::DownloadKind::install,
      .fail_download = switches_.fail_next_download,
      .fail_verification = switches_.fail_next_verification,
  };
  // The failure switches work once. They are copied into the request before being cleared, and a
  // refusal further up leaves them set for a later download.
  switches_.fail_next_download = false;
  switches_.fail_next_verification = false;
  return downloads_->start(request);
}

Answer<core::DownloadTask> DemoLauncher::pause_download(std::string_view task_id) {
  sync_demo_state();
  // There is no connection guard here or in cancel_download, so a transfer can be paused or
  // cancelled while offline.
  if (auto task = downloads_->pause(task_id)) return *task;
  return refuse(IpcErrorCode::not_found);
}

Answer<core::DownloadTask> DemoLauncher::resume_download(std::string_view task_id) {
  sync_demo_state();
  if (auto refused = connection_guard()) return std::unexpected(*refused);
  if (auto task = downloads_->resume(task_id)) return *task;
  return refuse(IpcErrorCode::not_found);
}

Answer<void> DemoLauncher::cancel_download(std::string_view task_id) {
  sync_demo_state();
  if (downloads_->cancel(task_id)) return {};
  return refuse(IpcErrorCode::not_found);
}

Answer<core::DownloadTask> DemoLauncher::retry_download(std::string_view task_id) {
  sync_demo_state();
  if (auto refused = connection_guard()) return std::unexpected(*refused);
  // A failed task yields its product id and goes through start_download again, with its checks and
  // a new choice of release. Any other task id is tried as a resume.
  if (auto product_id = downloads_->take_failed_for_retry(task_id)) {
    return start_download(*product_id);
  }
  if (auto task = downloads_->resume(task_id)) return *task;
  return refuse(IpcErrorCode::not_found);
}

std::vector<core::DownloadTask> DemoLauncher::list_downloads() {
  sync_demo_state();
  return downloads_->list();
}

Answer<core::ProductActions> DemoLauncher::uninstall_product(std::string_view product_id) {
  sync_demo_state();
  const core::ProductManifest* product = catalog_.find_listed(product_id);
  if (!product || !installed_version_of(product_id)) return refuse(IpcErrorCode::not_found);
  // A phase other than none blocks the uninstall, and that includes a download that failed.
  if (downloads_->phase_of(product_id) != core::DownloadPhase::none) {
    return refuse(IpcErrorCode::conflict);
  }
  // An install made by a real package keeps its record, because removing the record here would not
  // uninstall the program.
  if (installs_.installed_by_package(product->product_id)) {
    return refuse(IpcErrorCode::not_allowed);
  }
  installs_.remove(product->product_id);
  return product_actions(*product);
}

Answer<core::OpenProductResult> DemoLauncher::open_product(std::string_view product_id) {
  sync_demo_state();
  if (session_.mode() != AccountMode::demo) return refuse(IpcErrorCode::not_allowed);
  const core::ProductManifest* product = catalog_.find_listed(product_id);
  if (!product) return refuse(IpcErrorCode::not_found);
  // Opening needs a standalone product with an installed version whose ownership is not revoked;
  // ownership is not otherwise required.
  bool opens = product->kind == core::ProductKind::standalone && installed_version_of(product_id) &&
               ownership_of(product_id).state != core::EntitlementState::revoked;
  if (!opens) return refuse(IpcErrorCode::not_allowed);
  return core::OpenProductResult{.product_id = product->product_id, .simulated = true};
}

Answer<core::OpenLinkResult> DemoLauncher::open_external_link(std::string_view url) {
  if (session_.mode() != AccountMode::demo || !core::is_allowlisted_link(url)) {
    return refuse(IpcErrorCode::not_allowed);
  }
  // The address is returned with opened set to false, as nothing is launched here.
  return core::OpenLinkResult{.url = std::string(url), .opened = false, .simulated = true};
}

}  // namespace harventa::backend
