#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/download_records.hpp"
#include "harventa/core/hash.hpp"
#include "harventa/core/manifest/manifest_enums.hpp"
#include "harventa/core/version.hpp"

namespace harventa::core {

// A product's newest unfinished download, as the product actions weigh it.
enum class DownloadPhase { none, queued, downloading, paused, verifying, installing, failed };

// Completed and cancelled downloads are finished: they give `none`.
DownloadPhase download_phase_of_state(DownloadState state);

// One chosen build handed to an engine by `start_download`.
struct DownloadRequest {
  std::string product_id;
  std::string title;
  SemanticVersion version;
  Sha256Digest digest;
  std::uint64_t size = 0;
  PackageFormat format = PackageFormat::zip;
  Arch arch = Arch::x64;
  Os os = Os::windows;
  bool paid = false;  // the product's access is not free
  // The product's formats include vst3: its installation is confirmed by a
  // new or changed plug-in in the plug-in folders. Other products (standalone
  // programs) are installed once their installer ends with an accepted code.
  bool has_vst3 = true;
  DownloadKind kind = DownloadKind::install;
  bool fail_download = false;      // the developer switch at the time of the request
  bool fail_verification = false;  // likewise

  bool operator==(const DownloadRequest&) const = default;
};

// A download that finished since the engine was last brought up to date.
struct CompletedDownload {
  std::string product_id;
  SemanticVersion version;

  bool operator==(const CompletedDownload&) const = default;
};

// Told of a download the moment it completes.
using CompletionListener = std::function<void(const CompletedDownload&)>;

// The operations the backend calls on its one engine: the package downloads
// or the simulated queue, chosen when the backend is built. Task ids compare
// byte for byte; an unknown id gives none or false, never an error.
class DownloadEngine {
 public:
  virtual ~DownloadEngine() = default;

  // A new task for the request.
  virtual DownloadTask start(const DownloadRequest& request) = 0;
  // Brings the tasks up to `now_ms` (the simulated queue's time line; the
  // package downloads start the next queued job and ignore both arguments) and
  // reports the downloads completed since the last call, each once.
  virtual std::vector<CompletedDownload> bring_up_to_date(std::uint64_t now_ms, bool offline) = 0;
  virtual std::optional<DownloadTask> pause(std::string_view task_id) = 0;
  virtual std::optional<DownloadTask> resume(std::string_view task_id) = 0;
  // True when a task was removed.
  virtual bool cancel(std::string_view task_id) = 0;
  // Takes back a failed download that must start over: its product id.
  virtual std::optional<std::string> take_failed_for_retry(std::string_view task_id) = 0;
  // Sign-out or a vanished account.
  virtual void stop_all() = 0;
  // Every task, in the engine's order.
  virtual std::vector<DownloadTask> list() const = 0;
  virtual std::optional<DownloadTask> view(std::string_view task_id) const = 0;
  virtual DownloadPhase phase_of(std::string_view product_id) const = 0;
  // The highest transfer rate, in kilobits per second; 0 for no limit.
  virtual void set_transfer_limit(std::uint32_t kbps) = 0;
  // Package downloads: called on the worker's thread as soon as a download
  // has completed, before bring_up_to_date reports it. Set before the first
  // start.
  virtual void set_completion_listener(CompletionListener listener) = 0;
};

// Both engines keep at most this many completed tasks.
inline constexpr std::size_t kMaxCompletedTasks = 10;

}  // namespace harventa::core
