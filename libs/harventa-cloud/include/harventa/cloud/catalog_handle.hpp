#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "harventa/cloud/service_records.hpp"
#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "harventa/core/rollout.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::cloud {

// One validated catalog; never changed once built, shared by reference.
struct CatalogContents {
  std::vector<core::ProductManifest> products;
  std::vector<core::ReleaseManifest> releases;
  std::vector<core::AnnouncementManifest> announcements;
  // (product id, version text) -> 5 or 25; a release without an entry is at 100.
  core::RolloutPercents rollout_percents;
};

struct CatalogState {
  std::optional<std::uint64_t> revision;
  std::optional<std::string> fetched_at;
  std::optional<std::string> checked_at;
  std::optional<std::string> api_base;
  std::uint32_t dropped_items = 0;
  bool refreshing = false;
  std::optional<core::CatalogOrigin> origin;
  core::CatalogConnection connection = core::CatalogConnection::checking;
  std::optional<ServiceEnvironment> environment;
  std::shared_ptr<const CatalogContents> contents;
};

// The catalog in force and its status; callable from any thread.
class CatalogHandle {
 public:
  virtual ~CatalogHandle() = default;
  virtual CatalogState catalog_state() const = 0;
  virtual void request_refresh() = 0;
  virtual void simulate_connection(bool offline, bool server_error) = 0;
};

// A fixed catalog; only its connection changes, through simulate_connection.
class EmbeddedCatalog final : public CatalogHandle {
 public:
  EmbeddedCatalog(CatalogContents contents, std::optional<core::CatalogOrigin> origin);

  CatalogState catalog_state() const override;
  void request_refresh() override {}
  void simulate_connection(bool offline, bool server_error) override;

 private:
  mutable std::mutex mutex_;
  CatalogState state_;
};

std::shared_ptr<CatalogHandle> new_embedded_catalog(CatalogContents contents,
                                                    std::optional<core::CatalogOrigin> origin);

}  // namespace harventa::cloud
