/*
 * Assembles the constant description of the application and checks it on the way. The version must
 * be strict semver, the development address must have an origin, and the permissions named by the
 * capability must exist in the permission set. A failed check throws std::runtime_error, so a
 * caller that gets a context has one that passed.
 */
#include "context/app_context.hpp"

#include <stdexcept>

#include "context/build_settings.hpp"
#include "context/csp.hpp"
#include "context/origin.hpp"

namespace harventa::app {
namespace {

AppConfig app_config() {
  return {
      .product_name = "HARVENTA DESKTOP",
      .version = "1.0.1",
      .identifier = "com.harventa.desktop",
      .windows = {{.label = "main",
                   .title = "HARVENTA DESKTOP",
                   .url = "index.html",
                   .width = 1280,
                   .height = 800,
                   .min_width = 960,
                   .min_height = 600}},
      .production_policy = std::string(kProductionPolicy),
      .development_policy = std::string(kDevelopmentPolicy),
      .capabilities = {std::string(kMainWindowCapability)},
      .frontend_dist = "../dist",
      .dev_url = "http://127.0.0.1:1420/",
  };
}

}  // namespace

AppContext build_app_context() {
  AppConfig config = app_config();
  // The parsed result is kept because PackageInfo stores the semantic version, while the config
  // keeps the text.
  auto version = core::parse_strict_semver(config.version);
  if (!version) {
    throw std::runtime_error("the package version " + config.version +
                             " does not parse: " + core::describe_version_error(version.error()));
  }
  // Only the success of the parse matters here; the origin itself is dropped.
  if (!parse_origin(config.dev_url)) {
    throw std::runtime_error("the development address does not parse: " + config.dev_url);
  }
  const Capability capabilities[] = {main_window_capability()};
  // Resolving at build time turns a misspelled permission into a startup error that names it, not
  // a command that is silently refused later.
  auto authority = PermissionAuthority::resolve(app_permissions(), capabilities);
  if (!authority) throw std::runtime_error(describe_permission_error(authority.error()));
  PackageInfo package{
      .name = config.product_name,
      .version = std::move(*version),
      .authors = "",
      .description = "HARVENTA DESKTOP: customer launcher (Phase 1 demo on synthetic data)",
      .package_name = "harventa-desktop-launcher",
  };
  // The package copied its name from the config above, so the config may be moved only now.
  return {std::move(config),
          std::move(package),
          AssetTable(embedded_frontend()),
          AssetTable(embedded_icons()),
          std::move(*authority),
          kDevelopmentBuild ? core::BuildChannel::dev : core::BuildChannel::release};
}

}  // namespace harventa::app
