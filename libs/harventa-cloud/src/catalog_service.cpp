/*
 * Keeps a catalogue in step with its source. Opening installs a valid cached snapshot, then a
 * background thread repeats passes that fetch, save, validate and install, waiting between them
 * for the interval or a wake request. Readers copy the state under the mutex that also guards the
 * tag, the switches and the wake flag. A failed pass changes the connection and origin but keeps
 * the contents.
 */
#include "harventa/cloud/catalog_service.hpp"

#include <iostream>
#include <system_error>
#include <thread>
#include <variant>

#include "harventa/core/platform/thread_name.hpp"
#include "harventa/core/time.hpp"

namespace harventa::cloud {
namespace {

using core::CatalogConnection;
using core::CatalogOrigin;

constexpr std::string_view kSyncThreadName = "harventa-catalog-sync";

std::string pass_instant() {
  return core::format_rfc3339_utc(static_cast<std::int64_t>(core::now_unix_seconds())).text;
}

}  // namespace

CatalogService::CatalogService(std::unique_ptr<CatalogSource> source, CatalogCache cache)
    : source_(std::move(source)), cache_(std::move(cache)) {
  // Read from the member, since the parameter has already been moved from. The state starts as
  // refreshing with empty, non-null contents, so readers need no null check before the first pass.
  state_.catalog.api_base = source_->client_api_base();
  state_.catalog.refreshing = true;
  state_.catalog.contents = std::make_shared<const CatalogContents>();
}

// The caller must hold the mutex. The contents pointer is replaced, so states copied earlier keep
// the old contents. The tag changes along with them: a tag of other contents would let a
// not-modified answer confirm the wrong data.
void CatalogService::apply_snapshot(State& state, const Snapshot& snapshot, CheckedSnapshot checked,
                                    std::optional<std::string> etag, std::string instant) {
  state.catalog.contents = std::move(checked.contents);
  state.etag = std::move(etag);
  state.catalog.revision = snapshot.revision;
  state.catalog.environment = snapshot.environment;
  state.catalog.fetched_at = std::move(instant);
  state.catalog.dropped_items = checked.dropped_items;
}

std::shared_ptr<CatalogService> open_catalog_service(std::unique_ptr<CatalogSource> source,
                                                     CatalogCache cache) {
  auto service = std::make_shared<CatalogService>(std::move(source), std::move(cache));
  if (auto loaded = load_catalog_cache(service->cache_, *service->state_.catalog.api_base)) {
    // The file holds the snapshot as received, so it is validated again. Its tag is restored too,
    // which lets the first pass get a not-modified answer.
    CheckedSnapshot checked = check_snapshot(loaded->snapshot);
    std::lock_guard lock(service->mutex_);
    CatalogService::apply_snapshot(service->state_, loaded->snapshot, std::move(checked),
                                   std::move(loaded->etag), std::move(loaded->saved_at));
    service->state_.catalog.origin = CatalogOrigin::cache;
  }
  return service;
}

CatalogState CatalogService::catalog_state() const {
  std::lock_guard lock(mutex_);
  return state_.catalog;
}

void CatalogService::request_refresh() {
  std::lock_guard lock(mutex_);
  // The flag outlives the notification, so a request made while a pass runs is not lost.
  state_.wake_requested = true;
  state_.catalog.refreshing = true;
  wake_.notify_all();
}

void CatalogService::simulate_connection(bool offline, bool server_error) {
  std::lock_guard lock(mutex_);
  state_.simulate_offline = offline;
  state_.simulate_server_error = server_error;
  state_.wake_requested = true;
  wake_.notify_all();
}

void sync_catalog_once(CatalogService& service) {
  std::optional<std::string> etag;
  bool simulate_offline = false;
  bool simulate_server_error = false;
  {
    std::lock_guard lock(service.mutex_);
    service.state_.catalog.refreshing = true;
    // Cleared at the start, not the end: a request arriving during the pass sets it again and
    // leads to one more pass, however many requests came.
    service.state_.wake_requested = false;
    etag = service.state_.etag;
    simulate_offline = service.state_.simulate_offline;
    simulate_server_error = service.state_.simulate_server_error;
  }

  // A simulated failure makes no request but takes the same path as a real one. Offline is tested
  // first.
  std::expected<SnapshotFetch, ApiError> outcome =
      simulate_offline        ? std::unexpected(ApiError::network("simulated"))
      : simulate_server_error ? std::unexpected(ApiError::http(503))
                              : service.source_->catalog_source_fetch(etag);
  // Taken once, so the saved time, the check time and the fetch time of a new snapshot are equal.
  std::string instant = pass_instant();

  // The save and the validation of a new snapshot run without the lock, so
  // readers never wait for them.
  std::optional<CheckedSnapshot> checked;
  if (outcome) {
    if (auto* modified = std::get_if<SnapshotModified>(&*outcome)) {
      // A failed save is only printed; the snapshot is still installed and the next start has to
      // do without it.
      auto saved = save_catalog_cache(service.cache_, service.source_->client_api_base(),
                                      modified->snapshot, modified->etag, instant);
      if (!saved) {
        std::cerr << "[harventa] catalog cache not saved: " << saved.error().message() << "\n";
      }
      checked = check_snapshot(modified->snapshot);
    }
  }

  std::lock_guard lock(service.mutex_);
  CatalogState& catalog = service.state_.catalog;
  // Copied, because the branches below may move the instant away.
  catalog.checked_at = instant;
  catalog.refreshing = false;
  if (!outcome) {
    catalog.connection = outcome.error().kind == ApiError::Kind::Network
                             ? CatalogConnection::offline
                             : CatalogConnection::server_error;
    // The contents shown are no longer confirmed by the service, so live falls back to cache. With
    // no origin, nothing was ever installed and it stays empty.
    if (catalog.origin == CatalogOrigin::live) catalog.origin = CatalogOrigin::cache;
  } else if (auto* modified = std::get_if<SnapshotModified>(&*outcome)) {
    CatalogService::apply_snapshot(service.state_, modified->snapshot, std::move(*checked),
                                   std::move(modified->etag), std::move(instant));
    catalog.origin = CatalogOrigin::live;
    catalog.connection = CatalogConnection::online;
  } else {
    // Not modified: contents, revision and tag stay, but the data counts as fetched now, and
    // contents from the cache become live.
    catalog.fetched_at = std::move(instant);
    catalog.connection = CatalogConnection::online;
    if (catalog.origin) catalog.origin = CatalogOrigin::live;
  }
}

// Never returns, and its shared pointer keeps the service alive meanwhile. The interval runs from
// the end of a pass on the steady clock, so changes to the wall clock do not matter.
void catalog_sync_loop(std::shared_ptr<CatalogService> service, std::chrono::nanoseconds interval) {
  for (;;) {
    sync_catalog_once(*service);
    std::unique_lock lock(service->mutex_);
    auto wait_start = std::chrono::steady_clock::now();
    // The condition is tested before sleeping, so a request made during the pass starts the next
    // one at once.
    service->wake_.wait_until(lock, wait_start + interval,
                              [&] { return service->state_.wake_requested; });
  }
}

void spawn_catalog_sync(std::shared_ptr<CatalogService> service,
                        std::chrono::nanoseconds interval) {
  try {
    // Mutable, so that the captured pointer can be moved into the loop. The thread is detached and
    // cannot be joined.
    std::thread thread([service = std::move(service), interval]() mutable {
      core::name_this_thread(kSyncThreadName);
      catalog_sync_loop(std::move(service), interval);
    });
    thread.detach();
  } catch (const std::system_error& error) {
    std::cerr << "[harventa] catalog sync not started: " << error.what() << "\n";
  }
}

}  // namespace harventa::cloud
