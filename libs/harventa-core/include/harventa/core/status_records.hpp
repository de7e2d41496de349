#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

// The catalog's status, the developer switches, the application and the
// answers of the open commands.
namespace harventa::core {

// The catalog's link to the service.
HARVENTA_NAMED_ENUM(CatalogConnection, online, offline, server_error, checking);

// The host the launcher pretends to run on: the detected one or a simulated one.
HARVENTA_NAMED_ENUM(HostPreset, detected, windows_x64, windows_arm64, macos_arm64, macos_x64);

// The page shows its developer screen only for `dev`.
HARVENTA_NAMED_ENUM(BuildChannel, dev, release);

struct CatalogStatus {
  std::optional<CatalogOrigin> origin{};  // absent when no catalog is available
  CatalogConnection connection = CatalogConnection::checking;
  std::optional<std::string> fetched_at{};   // RFC 3339
  std::optional<std::string> checked_at{};   // RFC 3339
  std::optional<std::uint64_t> revision{};   // of the snapshot in use
  std::optional<std::string> environment{};  // as the service's health answer names it
  std::optional<std::string> api_base{};     // absent for the embedded catalog
  std::uint32_t dropped_items = 0;           // snapshot entries that failed validation
  bool refreshing = false;
  bool operator==(const CatalogStatus&) const = default;
};

// The effective host as the developer screen shows it.
struct HostView {
  HostPreset preset = HostPreset::detected;
  Os os = Os::windows;
  HostArch arch = HostArch::x64;
  std::string os_version{};  // dotted
  bool operator==(const HostView&) const = default;
};

struct DevState {
  bool offline = false;
  bool server_error = false;
  std::uint32_t latency_ms = 0;
  HostView host{};
  bool large_catalog = false;
  bool empty_account = false;
  bool fail_next_download = false;
  bool fail_next_verification = false;
  bool session_expired = false;
  std::string demo_clock{};  // RFC 3339
  bool operator==(const DevState&) const = default;
};

struct AppInfo {
  std::string product_name{};
  std::string version{};
  std::string identifier{};
  BuildChannel build_channel = BuildChannel::release;
  bool synthetic_data = false;
  bool operator==(const AppInfo&) const = default;
};

struct OpenProductResult {
  std::string product_id{};
  bool simulated = false;  // no program was started
  bool operator==(const OpenProductResult&) const = default;
};

struct OpenLinkResult {
  std::string url{};
  bool opened = false;     // handed to the system browser
  bool simulated = false;  // opening was only simulated
  bool operator==(const OpenLinkResult&) const = default;
};

Json to_json(const CatalogStatus& status);
Json to_json(const HostView& host);
Json to_json(const DevState& state);
Json to_json(const AppInfo& info);
Json to_json(const OpenProductResult& result);
Json to_json(const OpenLinkResult& result);

// The same JSON text as write_json(to_json(...)), written without building the value.
std::string to_json_text(const CatalogStatus& status);
std::string to_json_text(const DevState& state);
std::string to_json_text(const AppInfo& info);
std::string to_json_text(const OpenProductResult& result);
std::string to_json_text(const OpenLinkResult& result);

}  // namespace harventa::core
