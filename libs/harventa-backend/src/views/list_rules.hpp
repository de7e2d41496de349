#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harventa/core/account_records.hpp"
#include "harventa/core/arguments.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/time.hpp"
#include "views/product_views.hpp"

// Which items the list answers hold and in which order. Every sort is stable;
// text orders compare UTF-8 bytes.
namespace harventa::backend {

// Unicode default lower-case mapping of the whole text; no accent folding.
std::string lower_case(std::string_view text);

// Trimmed of Unicode white space at both ends, then lower-cased.
std::string normalise_query_text(std::string_view text);

// Published or archived: the only products any view shows or any command names.
bool is_listed(const core::ProductManifest& product);

using EntitlementOf = std::function<core::EntitlementState(std::string_view product_id)>;

// The announcements the user may see now, in announcement order: priority
// descending, then the later start first.
std::vector<const core::AnnouncementManifest*> visible_announcements(
    std::span<const core::AnnouncementManifest> announcements, const core::UtcTimestamp& now,
    bool beta_channel, const EntitlementOf& entitlement_of);

// One product of a catalog answer: the operating systems its releases build
// for (borrowed) and its state.
struct CatalogEntry {
  const core::ProductManifest* product = nullptr;
  std::span<const core::Os> platforms{};
  ProductStateInput state{};
};

// `text` is the normalised query text; an empty list sets no condition.
bool catalog_query_matches(const CatalogEntry& entry, const core::CatalogQuery& query,
                           std::string_view text);

// Archived products last; then by lower-cased title, or newest listed first
// with the titles as stored breaking ties.
void sort_catalog(std::vector<const core::ProductManifest*>& products, core::CatalogSort sort);

// By title, bytewise.
void sort_cards_by_title(std::vector<core::ProductCard>& cards);

}  // namespace harventa::backend
