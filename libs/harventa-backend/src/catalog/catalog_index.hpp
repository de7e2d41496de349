#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "harventa/cloud/catalog_handle.hpp"
#include "harventa/core/arguments.hpp"
#include "harventa/core/product_actions.hpp"
#include "views/product_views.hpp"

namespace harventa::backend {

// Makes what the large-catalog switch adds after the catalog's products and
// releases; called once, on first use.
using LargeCatalog = std::function<cloud::CatalogContents()>;

// The catalog handle's status without its contents.
core::CatalogStatus catalog_status_of(const cloud::CatalogState& state);

// The catalog as the views read it, indexed anew only when the handle hands
// out new contents or the large catalog comes or goes: the products (the
// large catalog's after the catalog's own), each product's releases that are
// in rollout for this installation (the large catalog's all), the listed
// products in both catalog orders, the bundles that list each product, what
// the cards show of each product's releases, and the announcements.
class CatalogIndex {
 public:
  // Takes the handle's state once; the first refresh indexes its contents,
  // whatever they are.
  CatalogIndex(std::shared_ptr<cloud::CatalogHandle> handle, std::string installation_id,
               LargeCatalog large_catalog);

  // Takes the handle's latest state.
  void refresh();
  // Indexes the contents again, with the large catalog or without it.
  void rebuild(bool large_catalog);
  bool large_catalog() const { return large_catalog_; }
  const core::CatalogStatus& status() const { return status_; }

  // Passed on to the handle.
  void request_refresh() { handle_->request_refresh(); }
  void simulate_connection(bool offline, bool server_error) {
    handle_->simulate_connection(offline, server_error);
  }

  std::span<const core::ProductManifest> products() const { return products_; }
  // The first product of that id, listed or not.
  const core::ProductManifest* find(std::string_view product_id) const;
  // The first listed product of that id.
  const core::ProductManifest* find_listed(std::string_view product_id) const;
  std::span<const core::ReleaseManifest> releases_of(std::string_view product_id) const;
  const std::vector<const core::ProductManifest*>& listed_in_order(core::CatalogSort sort) const;
  std::span<const std::string> bundles_including(std::string_view product_id) const;
  const std::vector<core::AnnouncementManifest>& announcements() const { return announcements_; }

  // `product` is one of products().
  const ReleaseSummary& summary_of(const core::ProductManifest& product) const;
  // core::release_fit of the product in this context, worked out once for
  // each host and channel.
  const core::ReleaseFit& release_fit(const core::ProductManifest& product,
                                      const ViewContext& context) const;

 private:
  std::size_t position_of(const core::ProductManifest& product) const;

  std::shared_ptr<cloud::CatalogHandle> handle_;
  std::string installation_id_;  // the rollout unit
  LargeCatalog make_large_catalog_;
  std::optional<cloud::CatalogContents> large_contents_;  // made on first use, then kept
  bool large_catalog_ = false;

  core::CatalogStatus status_;
  std::shared_ptr<const cloud::CatalogContents> contents_;  // the contents indexed
  std::vector<core::ProductManifest> products_;
  std::unordered_map<std::string, std::size_t> product_index_;  // id -> first position
  // product id -> the bundles that list it
  std::unordered_map<std::string, std::vector<std::string>> bundles_including_;
  std::unordered_map<std::string, std::vector<core::ReleaseManifest>> releases_by_product_;
  std::vector<const core::ProductManifest*> listed_by_newest_;
  std::vector<const core::ProductManifest*> listed_by_title_;
  std::vector<ReleaseSummary> release_summaries_;  // by position in products_
  std::vector<core::AnnouncementManifest> announcements_;

  // The release fit of each product for one host and channel, by position in
  // products_, worked out as the views need it; a rebuild, another host or
  // another channel starts it again.
  struct ReleaseFits {
    core::HostInfo host;
    bool beta_channel = false;
    std::vector<std::optional<core::ReleaseFit>> by_position;
  };
  mutable std::optional<ReleaseFits> release_fits_;
};

}  // namespace harventa::backend
