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

HARVENTA_NAMED_ENUM(DownloadState, queued, downloading, paused, verifying, installing, completed,
                    failed, cancelled);

// First installation, or update of an installed product.
HARVENTA_NAMED_ENUM(DownloadKind, install, update);

// Why a task failed: transfer failure, SHA-256 mismatch, no download
// permission, installer declined by the user, installer failed.
HARVENTA_NAMED_ENUM(DownloadTaskError, network, verification_failed, not_authorized,
                    install_declined, install_failed);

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

// The same JSON text as write_json(to_json(...)), written without building the value.
std::string to_json_text(const DownloadTask& task);
std::string to_json_text(const std::vector<DownloadTask>& tasks);

}  // namespace harventa::core
