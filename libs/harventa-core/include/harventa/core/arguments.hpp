#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/settings_records.hpp"
#include "harventa/core/status_records.hpp"

// The argument records of the commands and their readers. Each reader takes
// the value given under `args`: an object (keys the record does not define are
// skipped) or an array holding the fields in order. It yields the record or a
// message saying what was wrong; it never judges what a value means.
namespace harventa::core {

struct ProductArgs {
  std::string product_id{};
  bool operator==(const ProductArgs&) const = default;
};

struct TaskArgs {
  std::string task_id{};
  bool operator==(const TaskArgs&) const = default;
};

struct LinkArgs {
  std::string url{};
  bool operator==(const LinkArgs&) const = default;
};

// The `license` values of CatalogQuery.
HARVENTA_NAMED_ENUM(OwnershipFilter, owned, not_owned, free);

HARVENTA_NAMED_ENUM(CatalogSort, newest, title);

// The catalog filter; an absent field takes the value given here.
struct CatalogQuery {
  std::string text{};
  std::vector<ProductKind> kinds{};
  std::vector<Os> os{};
  std::vector<PluginFormat> formats{};
  std::vector<Category> categories{};
  std::vector<OwnershipFilter> license{};
  CatalogSort sort = CatalogSort::newest;
  bool operator==(const CatalogQuery&) const = default;
};

// Partial update of Settings: a field that is absent (or was null) is left as it is.
struct SettingsPatch {
  std::optional<ChannelPreference> channel{};
  std::optional<bool> autostart{};
  std::optional<bool> notifications{};
  std::optional<bool> auto_download_updates{};
  std::optional<std::uint32_t> bandwidth_limit_kbps{};
  std::optional<PluginFolder> plugin_folder{};
  std::optional<UiLanguage> language{};
  std::optional<ReduceMotion> reduce_motion{};
  bool operator==(const SettingsPatch&) const = default;
};

// Partial update of the developer switches, with the same rule.
struct DevStatePatch {
  std::optional<bool> offline{};
  std::optional<bool> server_error{};
  std::optional<std::uint32_t> latency_ms{};
  std::optional<HostPreset> host{};
  std::optional<bool> large_catalog{};
  std::optional<bool> empty_account{};
  std::optional<bool> fail_next_download{};
  std::optional<bool> fail_next_verification{};
  std::optional<bool> session_expired{};
  bool operator==(const DevStatePatch&) const = default;
};

// What was wrong with the value given under `args`.
struct ArgsError {
  std::string text;  // "missing field `product_id`", "invalid type: integer `5`, expected a string"

  friend bool operator==(const ArgsError&, const ArgsError&) = default;
};

std::string describe_args_error(const ArgsError& error);

std::expected<ProductArgs, ArgsError> read_product_args(const Json& args);
std::expected<TaskArgs, ArgsError> read_task_args(const Json& args);
std::expected<LinkArgs, ArgsError> read_link_args(const Json& args);
std::expected<CatalogQuery, ArgsError> read_catalog_query(const Json& args);
std::expected<SettingsPatch, ArgsError> read_settings_patch(const Json& args);
std::expected<DevStatePatch, ArgsError> read_dev_state_patch(const Json& args);

}  // namespace harventa::core
