#pragma once

#include <array>
#include <string_view>

#include "harventa/core/enum_names.hpp"

// Value vocabularies of the catalog and product records. Each travels as the
// snake_case name listed in its EnumNames specialisation.
namespace harventa::core {

enum class ProductKind { plugin, standalone, bundle };
template <>
struct EnumNames<ProductKind> {
  static constexpr std::array<std::string_view, 3> names{"plugin", "standalone", "bundle"};
};

enum class Category {
  dynamics,
  eq,
  reverb,
  delay,
  modulation,
  pitch,
  mastering,
  instrument,
  sampler,
  utility,
  restoration,
};
template <>
struct EnumNames<Category> {
  static constexpr std::array<std::string_view, 11> names{
      "dynamics",  "eq",         "reverb",  "delay",   "modulation", "pitch",
      "mastering", "instrument", "sampler", "utility", "restoration"};
};

enum class PluginFormat { vst3, au, clap, standalone };
template <>
struct EnumNames<PluginFormat> {
  static constexpr std::array<std::string_view, 4> names{"vst3", "au", "clap", "standalone"};
};

enum class Os { windows, macos };
template <>
struct EnumNames<Os> {
  static constexpr std::array<std::string_view, 2> names{"windows", "macos"};
};

// The architecture of a build.
enum class Arch { x64, arm64, universal };
template <>
struct EnumNames<Arch> {
  static constexpr std::array<std::string_view, 3> names{"x64", "arm64", "universal"};
};

// The architecture of a computer.
enum class HostArch { x64, arm64 };
template <>
struct EnumNames<HostArch> {
  static constexpr std::array<std::string_view, 2> names{"x64", "arm64"};
};

// The release channel of a build.
enum class Channel { stable, beta };
template <>
struct EnumNames<Channel> {
  static constexpr std::array<std::string_view, 2> names{"stable", "beta"};
};

// `new_` is written "new".
enum class Badge { new_, beta, free, archived };
template <>
struct EnumNames<Badge> {
  static constexpr std::array<std::string_view, 4> names{"new", "beta", "free", "archived"};
};

enum class AnnouncementKind { news, new_product, update, maintenance };
template <>
struct EnumNames<AnnouncementKind> {
  static constexpr std::array<std::string_view, 4> names{"news", "new_product", "update",
                                                         "maintenance"};
};

// live: fetched from the service in this run; cache: read from the local
// snapshot cache; embedded: the demo data set inside the program.
enum class CatalogOrigin { live, cache, embedded };
template <>
struct EnumNames<CatalogOrigin> {
  static constexpr std::array<std::string_view, 3> names{"live", "cache", "embedded"};
};

enum class ProductState {
  ownership_unknown,
  not_owned,
  owned,
  installed,
  updatable,
  not_compatible,
  revoked,
  pending_verification,
  unavailable,
};
template <>
struct EnumNames<ProductState> {
  static constexpr std::array<std::string_view, 9> names{
      "ownership_unknown", "not_owned",      "owned",   "installed",
      "updatable",         "not_compatible", "revoked", "pending_verification",
      "unavailable"};
};

// The first ten name something the user can do; the others label a state.
enum class PrimaryAction {
  buy_on_site,
  sign_in,
  claim_free,
  install,
  update,
  open,
  view_included,
  pause,
  resume,
  retry,
  queued,
  verifying,
  installing,
  installed,
  not_compatible,
  license_revoked,
  pending_verification,
  unavailable,
  account_unavailable,
};
template <>
struct EnumNames<PrimaryAction> {
  static constexpr std::array<std::string_view, 19> names{"buy_on_site",
                                                          "sign_in",
                                                          "claim_free",
                                                          "install",
                                                          "update",
                                                          "open",
                                                          "view_included",
                                                          "pause",
                                                          "resume",
                                                          "retry",
                                                          "queued",
                                                          "verifying",
                                                          "installing",
                                                          "installed",
                                                          "not_compatible",
                                                          "license_revoked",
                                                          "pending_verification",
                                                          "unavailable",
                                                          "account_unavailable"};
};

enum class SecondaryAction { view_on_site, sign_in, open, uninstall, cancel_download };
template <>
struct EnumNames<SecondaryAction> {
  static constexpr std::array<std::string_view, 5> names{"view_on_site", "sign_in", "open",
                                                         "uninstall", "cancel_download"};
};

// The `code` of an ActionReason. Three codes carry a field: no_build_for_os
// (`os`), architecture_not_supported (`arch`) and os_too_old (`required`).
enum class ActionReasonCode {
  signed_out,
  account_unavailable,
  not_owned,
  not_claimed,
  no_site_page,
  not_listed,
  archived,
  revoked,
  pending_verification,
  offline,
  no_releases,
  beta_only,
  no_build_for_os,
  architecture_not_supported,
  os_too_old,
  ambiguous_artifacts,
  ready_to_install,
  update_available,
  up_to_date,
  installed_is_newer,
  bundle_includes_products,
  queued,
  download_in_progress,
  download_paused,
  download_failed,
  verifying,
  installing,
};
template <>
struct EnumNames<ActionReasonCode> {
  static constexpr std::array<std::string_view, 27> names{
      "signed_out",
      "account_unavailable",
      "not_owned",
      "not_claimed",
      "no_site_page",
      "not_listed",
      "archived",
      "revoked",
      "pending_verification",
      "offline",
      "no_releases",
      "beta_only",
      "no_build_for_os",
      "architecture_not_supported",
      "os_too_old",
      "ambiguous_artifacts",
      "ready_to_install",
      "update_available",
      "up_to_date",
      "installed_is_newer",
      "bundle_includes_products",
      "queued",
      "download_in_progress",
      "download_paused",
      "download_failed",
      "verifying",
      "installing",
  };
};

}  // namespace harventa::core
