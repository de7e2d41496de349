/*
 * Assembles the launcher's long-lived objects and hands them to the AppHandle as shared states,
 * either with the cloud services or as a self-contained demo. Both ways start from the same demo
 * configuration and end in register_backend; setup_app first replaces fields of it with the
 * catalog, the installation id, paths and, where site sign-in can be configured, the account store
 * and package downloads. One ApiClient made from the service address is the basis of the catalog,
 * the media cache, the account and the downloads. Errors of the lower layers are turned into text
 * and returned as a SetupError.
 */
#include "setup/setup.hpp"

#include <iostream>

#include "commands/backend_state.hpp"
#include "commands/customer_state.hpp"
#include "context/build_settings.hpp"
#include "folders/data_folder.hpp"
#include "harventa/backend/demo_config.hpp"
#include "harventa/cloud/account_store.hpp"
#include "harventa/cloud/catalog_service.hpp"
#include "harventa/cloud/download_client.hpp"
#include "harventa/cloud/media_cache.hpp"
#include "harventa/core/installation_id.hpp"
#include "harventa/core/platform/application_data_folder.hpp"
#include "harventa/core/platform/host.hpp"
#include "harventa/core/platform/install_folders.hpp"
#include "harventa/core/platform/linux_platform.hpp"

namespace harventa::app {
namespace {

namespace fs = std::filesystem;

using Failure = std::unexpected<SetupError>;

// The host as detected, or Windows 0 on x64 after a line on standard error.
core::HostInfo detect_host_or_default() {
  auto host = core::detect_platform();
  if (host) return *host;
  std::cerr << ("[harventa] host detection failed: " + core::describe_platform_error(host.error()) +
                "\n");
  return {.os_version = core::parse_dotted_version("0").value(),
          .os = core::Os::windows,
          .arch = core::HostArch::x64};
}

// The data folder is created before the store is loaded from it, so a folder that cannot be made
// is reported as such and not as a session error. The one platform object fills two of the store's
// parameters.
std::expected<std::shared_ptr<cloud::AccountStore>, SetupError> open_account_store(
    cloud::SiteSignInConfig config, const cloud::ApiClient& client, const fs::path& data_folder,
    const std::shared_ptr<core::LinuxPlatform>& platform) {
  if (auto made = core::create_private_folder(data_folder); !made) {
    return Failure(SetupError{core::describe_platform_error(made.error())});
  }
  auto store =
      cloud::load_account_store(std::move(config), client, platform, platform, data_folder);
  if (!store) return Failure(SetupError{cloud::describe_session_error(store.error())});
  return std::move(*store);
}

// setup_app passes the account store as `tokens`, so the downloads take their tokens from the same
// object that holds the customer's account. If either the client or the install folders fail, no
// configuration is returned.
std::expected<backend::PackageDownloadConfig, SetupError> build_package_download_config(
    const cloud::ApiClient& client, const fs::path& data_folder,
    std::shared_ptr<cloud::TokenSource> tokens, std::shared_ptr<core::LinuxPlatform> platform) {
  auto download_client = cloud::new_download_client(client);
  if (!download_client) {
    return Failure(SetupError{cloud::describe_download_error(download_client.error())});
  }
  auto folders = core::default_install_folders();
  if (!folders) return Failure(SetupError{core::describe_platform_error(folders.error())});
  backend::PackageDownloadConfig config{
      .download_client = cloud::attach_token_source(std::move(*download_client), std::move(tokens)),
      .install_folders = {},
      .packages_dir = data_folder / "packages",
      .install_wait = kInstallWait,
      .package_opener = std::move(platform)};
  // Only the path of each folder is taken over, in the order the platform lists them.
  for (const core::InstallFolder& folder : *folders) config.install_folders.push_back(folder.path);
  return config;
}

// The demo configuration's defaults, with the downloads folder it reports; its
// clock starts once the host is known.
backend::DemoConfig demo_config(const fs::path& data_folder) {
  core::HostInfo host = detect_host_or_default();
  auto clock = std::make_unique<core::MonotonicClock>();
  return backend::build_demo_config(std::move(host), (data_folder / "downloads").string(),
                                    std::move(clock));
}

// The configuration is moved into the launcher, so its fields must be complete before this call.
void register_backend(AppHandle& app, backend::DemoConfig config) {
  app.manage(std::make_shared<BackendState>(backend::build_demo_launcher(std::move(config))));
}

}  // namespace

// A failure may return after the media state is registered and the catalog sync is running, but
// not after the customer or backend state is: those two come last.
std::expected<void, SetupError> setup_app(AppHandle& app, const ServiceAddresses& addresses) {
  const fs::path& data_folder = app.data_folder();
  const fs::path cache = cache_folder(data_folder);

  auto client = cloud::new_api_client(addresses.service_base);
  if (!client) return Failure(SetupError{cloud::describe_client_config_error(client.error())});
  // The catalog gets a copy of the client, because the original is still needed for the media
  // cache and the account below.
  auto catalog = cloud::open_catalog_service(std::make_unique<cloud::ApiClient>(*client),
                                             cloud::new_catalog_cache(cache));
  cloud::spawn_catalog_sync(catalog, kCatalogSyncInterval);
  app.manage(std::make_shared<cloud::MediaCache>(cloud::new_media_cache(cache, *client)));

  // Fields not replaced below keep their demo values; without sign-in that includes the package
  // downloads.
  backend::DemoConfig config = demo_config(data_folder);
  config.catalog = catalog;
  config.installation_id = core::load_or_create_installation_id(data_folder);
  config.media_base_url = std::string(kMediaBase);
  config.settings_path = data_folder / "settings.json";

  auto customer = std::make_shared<CustomerState>();
  const auto ports = std::vector<std::uint16_t>(std::begin(cloud::kCallbackPorts),
                                                std::end(cloud::kCallbackPorts));
  // A site address that gives no sign-in configuration, such as plain http on a public host, is
  // not an error: set-up goes on with an empty CustomerState. Once there is a configuration,
  // though, a store or download failure ends set-up.
  if (auto sign_in = cloud::make_site_sign_in_config(addresses.site_base, ports)) {
    auto platform = std::make_shared<core::LinuxPlatform>();
    auto store = open_account_store(std::move(*sign_in), *client, data_folder, platform);
    if (!store) return Failure(store.error());
    auto downloads = build_package_download_config(*client, data_folder, *store, platform);
    if (!downloads) return Failure(downloads.error());
    config.account = *store;
    config.account_mode = backend::AccountMode::cloud;
    config.package_downloads = std::move(*downloads);
    config.installs_path = data_folder / "installs.json";
    // Moved only now, after the downloads and the configuration took their shared copies: all
    // three refer to one store.
    customer->store = std::move(*store);
    customer->browser = std::move(platform);
  } else {
    config.account_mode = backend::AccountMode::unavailable;
  }
  app.manage(std::move(customer));
  register_backend(app, std::move(config));
  return {};
}

// CustomerState is registered although it is empty, so a lookup finds a state whose store is null
// instead of finding none.
std::expected<void, SetupError> setup_demo_app(AppHandle& app) {
  app.manage(std::make_shared<CustomerState>());
  register_backend(app, demo_config(app.data_folder()));
  return {};
}

}  // namespace harventa::app
