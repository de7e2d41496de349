/*
 * Answers the launcher's page queries from the catalogue, the session and the installed versions.
 * Each public operation first syncs the demo state and then returns the refusal of catalog_guard,
 * if there is one, so records are read only after both steps. Operations that build cards or
 * announcements take a ViewContext, which gives one page a single time, host and channel. Which
 * records are shown, and much of their order, is decided by the list rules.
 */
#include <algorithm>
#include <limits>

#include "demo_launcher.hpp"
#include "harventa/core/release_choice.hpp"
#include "views/list_rules.hpp"

namespace harventa::backend {
namespace {

constexpr std::size_t kHomeSectionLimit = 8;
constexpr std::size_t kHomeAnnouncementLimit = 6;
// Thirty seconds, the age limit get_library passes to the session when it asks for a refresh.
constexpr std::uint64_t kLibraryViewMaxAgeMs = 30'000;

template <class T>
std::vector<T> first(std::vector<T> items, std::size_t limit) {
  // The size check matters: resize on a shorter list would fill it up with empty items, which for
  // product pointers means nulls that the callers dereference.
  if (items.size() > limit) items.resize(limit);
  return items;
}

}  // namespace

Answer<core::Home> DemoLauncher::get_home() {
  sync_demo_state();
  if (auto refused = catalog_guard()) return std::unexpected(*refused);
  ViewContext context = view_context();
  core::Home home;
  std::vector<core::AnnouncementView> announcements = announcement_views(context);
  // Copied from the full list, before it is cut to six at the end, so a featured announcement in
  // seventh place still reaches the hero area. One within the first six appears in both.
  std::ranges::copy_if(announcements, std::back_inserter(home.hero),
                       &core::AnnouncementView::featured);

  // Points into the catalogue's products, so it must not outlive this call.
  struct News {
    const core::ProductManifest* product;
    core::UtcTimestamp published;
  };
  std::vector<News> news;
  for (const core::ProductManifest& product : catalog_.products()) {
    // Stricter than is_listed, which the other sections use: an archived product makes no news.
    if (product.status != core::ProductStatus::published) continue;
    // News is dated by the release chosen for this host and channel. A product without such a
    // release is skipped.
    auto choice =
        core::newest_fitting_release(catalog_.releases_of(product.product_id), product.product_id,
                                     context.host, context.beta_channel);
    if (!choice) continue;
    // A date that cannot be parsed leaves the product out of the news and does not fail the page.
    auto published = core::parse_rfc3339_utc(choice->release->published_at);
    if (published && core::is_recent(*published, context.now))
      news.push_back({&product, *published});
  }
  // Newest first; products published at the same instant keep their catalogue order.
  std::ranges::stable_sort(news, std::ranges::greater{}, &News::published);
  for (const News& item : first(std::move(news), kHomeSectionLimit)) {
    home.news.push_back(product_card(*item.product, context));
  }

  std::vector<const core::ProductManifest*> new_plugins;
  for (const core::ProductManifest& product : catalog_.products()) {
    if (is_listed(product) && product.kind == core::ProductKind::plugin &&
        core::is_recently_listed(product, context.now)) {
      new_plugins.push_back(&product);
    }
  }
  // The comparison reads listed_at without a check, so whatever is_recently_listed admits must
  // have a date.
  std::ranges::stable_sort(
      new_plugins, [](const auto* a, const auto* b) { return *a->listed_at > *b->listed_at; });
  for (const auto* product : first(std::move(new_plugins), kHomeSectionLimit)) {
    home.new_plugins.push_back(product_card(*product, context));
  }

  // One pass fills two sections. Updates keep catalogue order and stop at eight, while owned
  // products are all collected because they are sorted afterwards.
  for (const core::ProductManifest& product : catalog_.products()) {
    if (!is_listed(product)) continue;
    ProductStateInput state = product_state(product);
    // The state is worked out once and shared, so the card and the entitlement test below cannot
    // disagree.
    core::ProductCard card = product_card(product, context, state);
    if (card.actions.state == core::ProductState::updatable &&
        home.updates.size() < kHomeSectionLimit) {
      // Copied, not moved, as the same card may also go to the owned products below.
      home.updates.push_back(card);
    }
    if (state.entitlement == core::EntitlementState::active) {
      home.your_products.push_back(std::move(card));
    }
  }
  // Sorting comes before the cut. With twelve owned products, cutting first would keep the first
  // eight of the catalogue instead of the first eight by title.
  sort_cards_by_title(home.your_products);
  home.your_products = first(std::move(home.your_products), kHomeSectionLimit);

  home.announcements = first(std::move(announcements), kHomeAnnouncementLimit);
  home.source = data_source();
  return home;
}

Answer<core::CatalogPage> DemoLauncher::get_catalog(const core::CatalogQuery& query) {
  sync_demo_state();
  if (auto refused = catalog_guard()) return std::unexpected(*refused);
  ViewContext context = view_context();
  // Normalised once for the whole list; catalog_query_matches expects the text in this form.
  std::string text = normalise_query_text(query.text);
  std::vector<CatalogEntry> entries;
  for (const core::ProductManifest* product : catalog_.listed_in_order(query.sort)) {
    // The entry keeps the state the filters looked at, and the card is later built from that same
    // state.
    CatalogEntry entry{.product = product,
                       .platforms = catalog_.summary_of(*product).platforms,
                       .state = product_state(*product)};
    // Entries are added in the order of listed_in_order, so the page needs no sorting of its own.
    if (catalog_query_matches(entry, query, text)) entries.push_back(std::move(entry));
  }
  core::CatalogPage page;
  // Counts the same entries that fill `items`. The limit keeps a size beyond 32 bits from wrapping
  // round in the cast.
  page.total = static_cast<std::uint32_t>(
      std::min<std::size_t>(entries.size(), std::numeric_limits<std::uint32_t>::max()));
  page.items.reserve(entries.size());
  for (const CatalogEntry& entry : entries) {
    page.items.push_back(product_card(*entry.product, context, entry.state));
  }
  page.source = data_source();
  return page;
}

Answer<core::ProductDetail> DemoLauncher::get_product(std::string_view product_id) {
  sync_demo_state();
  if (auto refused = catalog_guard()) return std::unexpected(*refused);
  const core::ProductManifest* product = catalog_.find_listed(product_id);
  // An id that find_listed does not resolve is answered with not_found.
  if (!product) return std::unexpected(core::ipc_error(core::IpcErrorCode::not_found));
  return build_product_detail(*product, catalog_.releases_of(product->product_id),
                              catalog_.products(), view_context(), product_state(*product),
                              data_source());
}

Answer<core::ProductActions> DemoLauncher::get_product_actions(std::string_view product_id) {
  sync_demo_state();
  if (auto refused = catalog_guard()) return std::unexpected(*refused);
  const core::ProductManifest* product = catalog_.find_listed(product_id);
  if (!product) return std::unexpected(core::ipc_error(core::IpcErrorCode::not_found));
  return product_actions(*product);
}

Answer<core::LibraryPage> DemoLauncher::get_library() {
  sync_demo_state();
  if (auto refused = catalog_guard()) return std::unexpected(*refused);
  // Comes before any ownership is read, so that the rows and the session below are taken after the
  // refresh.
  session_.refresh_library(kLibraryViewMaxAgeMs);
  ViewContext context = view_context();
  core::LibraryPage page;
  for (const core::ProductManifest& product : catalog_.products()) {
    if (!is_listed(product)) continue;
    Ownership ownership = ownership_of(product.product_id);
    // Revoked and pending products stay in the library with their state shown; the remaining
    // states do not count as entitled.
    bool entitled = ownership.state == core::EntitlementState::active ||
                    ownership.state == core::EntitlementState::revoked ||
                    ownership.state == core::EntitlementState::pending_verification;
    // An installed product is kept whatever the session says. One that is only entitled needs a
    // signed-in session, so signing out leaves just the installed ones.
    bool keep = installed_version_of(product.product_id) || (session_.signed_in() && entitled);
    if (!keep) continue;
    page.items.push_back({.card = product_card(product, context),
                          .entitlement = ownership.state,
                          .license_source = ownership.source});
  }
  // The written return type makes the projection hand out a reference; without it each comparison
  // would copy two titles.
  std::ranges::stable_sort(page.items, {}, [](const core::LibraryItem& item) -> const std::string& {
    return item.card.title;
  });
  page.session = session_.current();
  page.source = data_source();
  return page;
}

Answer<std::vector<core::AnnouncementView>> DemoLauncher::list_announcements() {
  sync_demo_state();
  if (auto refused = catalog_guard()) return std::unexpected(*refused);
  return announcement_views(view_context());
}

// Keeps the order of visible_announcements. It neither syncs nor checks the catalogue, so callers
// do both first.
std::vector<core::AnnouncementView> DemoLauncher::announcement_views(
    const ViewContext& context) const {
  auto entitlement_of = [this](std::string_view id) { return ownership_of(id).state; };
  std::vector<core::AnnouncementView> views;
  for (const auto* announcement : visible_announcements(catalog_.announcements(), context.now,
                                                        context.beta_channel, entitlement_of)) {
    views.push_back(
        build_announcement_view(*announcement, context.media_base, context.links_allowed));
  }
  return views;
}

}  // namespace harventa::backend
