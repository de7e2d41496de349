/*
 * Decides which products and announcements a list shows, and in what order. Search text passes
 * through normalise_query_text once and is then compared with titles and summaries lowered by the
 * same lower_case, so both sides must keep using it. The sorting and filtering functions work on
 * pointers to the caller's manifests, which have to outlive the results. The only shared state is
 * a case map opened on first use.
 */
#include "views/list_rules.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace harventa::backend {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The static is initialised once, even with several threads calling, and then serves every
// conversion until the program ends.
const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", 0, &status));
  }();
  return map.get();
}

bool is_ascii(std::string_view text) {
  // The cast is needed where char is signed: bytes of a multi-byte character would be negative
  // there and pass as ASCII.
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// True when the two lists share at least one value, so an empty list on either side gives false.
bool any_in(const auto& values, const auto& wanted) {
  return std::ranges::any_of(
      values, [&](const auto& value) { return std::ranges::find(wanted, value) != wanted.end(); });
}

// Owned means active only, so a revoked or pending product fits neither owned nor not_owned. Free
// looks at the product's access alone; a free product with an active entitlement fits both free
// and owned.
bool license_fits(core::OwnershipFilter filter, const CatalogEntry& entry) {
  using core::EntitlementState;
  switch (filter) {
    case core::OwnershipFilter::owned:
      return entry.state.entitlement == EntitlementState::active;
    case core::OwnershipFilter::not_owned:
      return entry.state.entitlement == EntitlementState::signed_out ||
             entry.state.entitlement == EntitlementState::not_owned;
    case core::OwnershipFilter::free:
      return entry.product->access == core::ProductAccess::free;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

// Expects `text` in lower case. Title and summary are lowered for the comparison, while the id and
// the tags are compared as stored.
bool text_matches(const core::ProductManifest& product, std::string_view text) {
  return contains(lower_case(product.title), text) || contains(lower_case(product.summary), text) ||
         contains(product.product_id, text) ||
         std::ranges::any_of(product.tags,
                             [&](const std::string& tag) { return contains(tag, text); });
}

bool audience_admits(const core::AnnouncementManifest& announcement, bool beta_channel,
                     const EntitlementOf& entitlement_of) {
  switch (announcement.audience) {
    case core::AnnouncementAudience::all:
      return true;
    case core::AnnouncementAudience::product_owners:
      // An announcement for owners that names no product is shown to nobody; the check also guards
      // the dereference after it.
      return announcement.product_id &&
             entitlement_of(*announcement.product_id) == core::EntitlementState::active;
    case core::AnnouncementAudience::beta_channel:
      return beta_channel;
  }
  return false;
}

}  // namespace

std::string lower_case(std::string_view text) {
  // Plain ASCII, where each letter keeps its length, is handled without ICU.
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // Full lower-case mapping may lengthen the text (U+0130 takes three bytes).
  std::string out(text.size() * 3 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length =
      ucasemap_utf8ToLower(root_case_map(), out.data(), static_cast<int32_t>(out.size()),
                           text.data(), static_cast<int32_t>(text.size()), &status);
  // If ICU reports an error, the text comes back with its case unchanged.
  if (U_FAILURE(status)) return std::string(text);
  // Drops the unused part of the buffer, whose zero bytes would spoil comparisons. A two-byte "É"
  // gets a buffer of 10 bytes and ends as two bytes again.
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Trims Unicode white space at both ends, then lowers the rest: "  Reverb " becomes "reverb". Text
// of white space alone becomes empty, which catalog_query_matches takes as no text filter.
std::string normalise_query_text(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    // Moves `next` past one code point and makes `c` negative for malformed bytes. `begin` follows
    // only after white space, so malformed input ends the trimming and stays in the text.
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t previous = end;
    UChar32 c;
    // Steps back one code point but not past `begin`, so the two scans cannot cross.
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = previous;
  }
  return lower_case(
      text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

// Archived products still count as listed; sort_catalog puts them last.
bool is_listed(const core::ProductManifest& product) {
  return product.status == core::ProductStatus::published ||
         product.status == core::ProductStatus::archived;
}

std::vector<const core::AnnouncementManifest*> visible_announcements(
    std::span<const core::AnnouncementManifest> announcements, const core::UtcTimestamp& now,
    bool beta_channel, const EntitlementOf& entitlement_of) {
  std::vector<const core::AnnouncementManifest*> visible;
  for (const core::AnnouncementManifest& announcement : announcements) {
    // The start is inclusive and the end exclusive: an announcement from 10:00 to 12:00 shows at
    // 10:00 and is gone at 12:00. Without an end it stays. The audience is tested last, so
    // entitlements are looked up only for announcements that pass the rest.
    bool shown = announcement.status == core::AnnouncementStatus::published &&
                 announcement.language == core::AnnouncementLanguage::it &&
                 announcement.starts_at <= now &&
                 (!announcement.ends_at || now < *announcement.ends_at) &&
                 audience_admits(announcement, beta_channel, entitlement_of);
    if (shown) visible.push_back(&announcement);
  }
  // Higher priority first, then the later start; full ties keep the order they came in.
  std::ranges::stable_sort(visible, [](const auto* a, const auto* b) {
    if (a->priority != b->priority) return a->priority > b->priority;
    return a->starts_at > b->starts_at;
  });
  return visible;
}

// The filter groups are combined with "and", the values inside a group with "or", and an empty
// group sets no condition. Kinds {plugin} with two systems in `os` asks for a plug-in that runs on
// either. `text` must already be normalised.
bool catalog_query_matches(const CatalogEntry& entry, const core::CatalogQuery& query,
                           std::string_view text) {
  const core::ProductManifest& product = *entry.product;
  if (!text.empty() && !text_matches(product, text)) return false;
  if (!query.kinds.empty() && std::ranges::find(query.kinds, product.kind) == query.kinds.end()) {
    return false;
  }
  if (!query.os.empty() && !any_in(entry.platforms, query.os)) return false;
  if (!query.formats.empty() && !any_in(product.formats, query.formats)) return false;
  if (!query.categories.empty() &&
      std::ranges::find(query.categories, product.category) == query.categories.end()) {
    return false;
  }
  if (!query.license.empty() && std::ranges::none_of(query.license, [&](auto filter) {
        return license_fits(filter, entry);
      })) {
    return false;
  }
  return true;
}

void sort_catalog(std::vector<const core::ProductManifest*>& products, core::CatalogSort sort) {
  auto archived = [](const core::ProductManifest* product) {
    return product->status == core::ProductStatus::archived;
  };
  if (sort == core::CatalogSort::title) {
    // Sorted by position, so that each title is lower-cased once.
    std::vector<std::string> titles;
    titles.reserve(products.size());
    for (const auto* product : products) titles.push_back(lower_case(product->title));
    // Positions are sorted instead of products because `titles` runs parallel to `products` and
    // must stay aligned. Titles "b", "a" give the order 1, 0, and the products are then picked in
    // that order.
    std::vector<std::size_t> order(products.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
      // When just one of the two is archived, `a` goes first exactly if `b` is the archived one.
      if (archived(products[a]) != archived(products[b])) return archived(products[b]);
      return titles[a] < titles[b];
    });
    std::vector<const core::ProductManifest*> sorted;
    sorted.reserve(products.size());
    for (std::size_t i : order) sorted.push_back(products[i]);
    products = std::move(sorted);
  } else {
    // Each sort other than by title ends here: active before archived, newest listing first,
    // undated products after dated ones, then by title as written.
    std::ranges::stable_sort(products, [&](const auto* a, const auto* b) {
      if (archived(a) != archived(b)) return archived(b);
      // Has to come before the dates are compared: past this line both have a date or neither has,
      // so checking `a` alone is enough.
      if (a->listed_at.has_value() != b->listed_at.has_value()) return a->listed_at.has_value();
      if (a->listed_at && *a->listed_at != *b->listed_at) return *a->listed_at > *b->listed_at;
      return a->title < b->title;
    });
  }
}

void sort_cards_by_title(std::vector<core::ProductCard>& cards) {
  // Compares the titles as stored, without lowering them; cards with equal titles keep their
  // order.
  std::ranges::stable_sort(cards, {}, &core::ProductCard::title);
}

}  // namespace harventa::backend
