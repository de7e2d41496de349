#pragma once

#include <string>
#include <vector>

#include "context/asset_table.hpp"
#include "context/permissions.hpp"
#include "harventa/core/status_records.hpp"
#include "harventa/core/version.hpp"

namespace harventa::app {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // the entry page of the embedded front-end
  int width = 0;    // inner size in logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = true;
  bool resizable = true;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string production_policy;
  std::string development_policy;
  std::vector<std::string> capabilities;
  std::string frontend_dist;  // relative to the native project
  std::string dev_url;
};

struct PackageInfo {
  std::string name;
  core::SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The fixed description of the application, built once before the shell runs.
struct AppContext {
  AppConfig config;
  PackageInfo package_info;
  AssetTable assets;
  AssetTable icons;  // "/32x32.png", "/128x128.png", "/128x128@2x.png"
  PermissionAuthority authority;
  // What get_app_info answers; "dev" makes the page offer its demo tools.
  core::BuildChannel build_channel = core::BuildChannel::release;
};

// Throws when a constant of the build does not parse (a broken build).
AppContext build_app_context();

}  // namespace harventa::app
