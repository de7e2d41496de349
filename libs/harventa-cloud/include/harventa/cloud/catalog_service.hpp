#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/catalog_cache.hpp"
#include "harventa/cloud/catalog_handle.hpp"

namespace harventa::cloud {

struct CheckedSnapshot {
  std::shared_ptr<const CatalogContents> contents;
  std::uint32_t dropped_items = 0;
};

// Reads every manifest of the snapshot; a refused item, or a release of a
// product that is not kept, is dropped and counted.
CheckedSnapshot check_snapshot(const Snapshot& snapshot);

class CatalogService;

std::shared_ptr<CatalogService> open_catalog_service(std::unique_ptr<CatalogSource> source,
                                                     CatalogCache cache);

// One synchronisation pass: ask the service, save a new snapshot to the cache,
// record the outcome.
void sync_catalog_once(CatalogService& service);

// The thread body: a pass, then a wait of `interval` or until a refresh is
// requested, for ever.
[[noreturn]] void catalog_sync_loop(std::shared_ptr<CatalogService> service,
                                    std::chrono::nanoseconds interval);

// Starts the detached synchronisation thread (named as far as Linux allows);
// a failure to start it is printed.
void spawn_catalog_sync(std::shared_ptr<CatalogService> service, std::chrono::nanoseconds interval);

// The cloud catalog: starts from the snapshot cache and is kept in step with
// the service by one background thread (spawn_catalog_sync).
class CatalogService final : public CatalogHandle {
 public:
  CatalogService(std::unique_ptr<CatalogSource> source, CatalogCache cache);

  CatalogState catalog_state() const override;
  void request_refresh() override;
  void simulate_connection(bool offline, bool server_error) override;

 private:
  struct State {
    CatalogState catalog;
    std::optional<std::string> etag;
    bool wake_requested = true;
    bool simulate_offline = false;
    bool simulate_server_error = false;
  };

  // Installs an already checked snapshot; the caller holds the lock.
  static void apply_snapshot(State& state, const Snapshot& snapshot, CheckedSnapshot checked,
                             std::optional<std::string> etag, std::string instant);

  friend std::shared_ptr<CatalogService> open_catalog_service(std::unique_ptr<CatalogSource>,
                                                              CatalogCache);
  friend void sync_catalog_once(CatalogService& service);
  friend void catalog_sync_loop(std::shared_ptr<CatalogService> service,
                                std::chrono::nanoseconds interval);

  std::unique_ptr<CatalogSource> source_;
  CatalogCache cache_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  State state_;
};

}  // namespace harventa::cloud
