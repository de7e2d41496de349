#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/enum_names.hpp"
#include "harventa/core/json.hpp"

// One download as the page shows it.
namespace harventa::core {

enum class DownloadState {
  queued,
  downloading,
  paused,
  verifying,
  installing,
  completed,
  failed,
  cancelled,
};
template <>
struct EnumNames<DownloadState> {
  static constexpr std::array<std::string_view, 8> names{"queued",    "downloading", "paused",
                                                         "verifying", "installing",  "completed",
                                                         "failed",    "cancelled"};
};

// First installation, or update of an installed product.
enum class DownloadKind { install, update };
template <>
struct EnumNames<DownloadKind> {
  static constexpr std::array<std::string_view, 2> names{"install", "update"};
};

// Why a task failed: transfer failure, SHA-256 mismatch, no download
// permission, installer declined by the user, installer failed.
enum class DownloadTaskError {
  network,
  verification_failed,
  not_authorized,
  install_declined,
  install_failed,
};
template <>
struct EnumNames<DownloadTaskError> {
  static constexpr std::array<std::string_view, 5> names{
      "network", "verification_failed", "not_authorized", "install_declined", "install_failed"};
};

struct DownloadTask {
  std::string task_id{};
  std::string product_id{};
  std::string title{};
  std::string version{};
  DownloadKind kind = DownloadKind::install;
  DownloadState state = DownloadState::queued;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t speed_bytes_per_second = 0;    // 0 when nothing is moving
  std::optional<std::uint32_t> eta_seconds{};  // absent when it cannot be estimated
  std::optional<DownloadTaskError> error{};
  bool simulated = false;  // a task of the simulated queue
  bool operator==(const DownloadTask&) const = default;
};

Json to_json(const DownloadTask& task);
Json to_json(const std::vector<DownloadTask>& tasks);

}  // namespace harventa::core
