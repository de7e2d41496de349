/*
 * Builds the page records for products and announcements from manifests, the shared view context
 * and each product's own state. A detail page starts from the product's card and adds its
 * description, compatibility rows, changelog and bundle references; the card takes its actions
 * from a ProductActionInput and a release fit. Text from manifests passes through one parse step
 * that drops links when they are not allowed. Summaries, action inputs and the internal release
 * lists borrow the caller's releases, which must outlive them.
 */
#include "views/product_views.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "harventa/core/product_actions.hpp"
#include "harventa/core/release_choice.hpp"
#include "harventa/core/rich_text.hpp"

namespace harventa::backend {
namespace {

using core::ReleaseManifest;

// Inherits the call operator of each lambda, so std::visit picks the handler by overload
// resolution; an exact parameter type wins over the generic `auto&` one.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets `Overloaded{...}` deduce its bases from the lambdas, whose types cannot be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Builds a new list instead of editing in place, because one link can turn into none, one or
// several items.
std::vector<core::RichInline> strip_inlines(std::vector<core::RichInline> inlines) {
  std::vector<core::RichInline> out;
  out.reserve(inlines.size());
  for (core::RichInline& item : inlines) {
    std::visit(Overloaded{
                   [&](core::RichLink& link) {
                     // The link's content is stripped before it is spliced in, so links nested
                     // deeper, for example inside bold text within the link, go too. Neighbouring
                     // text runs are not merged: "the " followed by a link reading "manual" ends
                     // as two runs.
                     for (core::RichInline& inner : strip_inlines(std::move(link.content))) {
                       out.push_back(std::move(inner));
                     }
                   },
                   [&](core::RichStrong& strong) {
                     // The wrapper stays and just its content is rewritten, so the words of a link
                     // inside bold text remain bold.
                     strong.content = strip_inlines(std::move(strong.content));
                     out.push_back(std::move(strong));
                   },
                   [&](core::RichEmphasis& emphasis) {
                     emphasis.content = strip_inlines(std::move(emphasis.content));
                     out.push_back(std::move(emphasis));
                   },
                   [&](auto& other) { out.push_back(std::move(other)); },
               },
               item.node);
  }
  return out;
}

// Parses first and strips the parsed tree afterwards, so the link text survives without any of its
// markup.
core::RichText rich_text_for(std::string_view source, bool links_allowed) {
  core::RichText text = core::parse_rich_text(source);
  return links_allowed ? text : strip_links(std::move(text));
}

// Newest first by version; equal versions keep their order.
std::vector<const ReleaseManifest*> newest_first(std::span<const ReleaseManifest> releases,
                                                 bool with_beta) {
  // Holds pointers into `releases`, so sorting copies no manifest and callers can still compare
  // artifact addresses.
  std::vector<const ReleaseManifest*> sorted;
  sorted.reserve(releases.size());
  for (const ReleaseManifest& release : releases) {
    if (with_beta || release.channel != core::Channel::beta) sorted.push_back(&release);
  }
  // The comparison must be strict: returning true for equal versions would break the ordering that
  // stable_sort requires.
  std::ranges::stable_sort(sorted, [](const ReleaseManifest* a, const ReleaseManifest* b) {
    return core::compare_semver(a->version, b->version) > 0;
  });
  return sorted;
}

// One row per (os, arch), from the newest visible release that offers it.
std::vector<core::Compatibility> compatibility_rows(const core::ProductManifest& product,
                                                    std::span<const ReleaseManifest> releases,
                                                    const ViewContext& context) {
  // The release this host would get is chosen by fit, separately from the rows, which go by
  // version alone.
  auto chosen = core::newest_fitting_release(releases, product.product_id, context.host,
                                             context.beta_channel);
  std::vector<core::Compatibility> rows;
  for (const ReleaseManifest* release : newest_first(releases, context.beta_channel)) {
    for (const core::ReleaseArtifact& artifact : release->artifacts) {
      // Releases arrive newest first, so the first row for a pair is the newest one and later
      // offers are skipped. If one release lists a pair twice, its first artifact wins.
      bool taken = std::ranges::any_of(rows, [&](const core::Compatibility& row) {
        return row.os == artifact.os && row.arch == artifact.arch;
      });
      if (taken) continue;
      // Compares addresses, which works because both sides point into the same `releases`. When a
      // newer release has taken the pair but does not fit this host, the chosen artifact gets no
      // row and no row is marked.
      bool this_machine = chosen && chosen->artifact == &artifact;
      rows.push_back(
          {.os = artifact.os,
           .arch = artifact.arch,
           .min_os = artifact.min_os ? std::optional(artifact.min_os->text) : std::nullopt,
           .version = core::format_semver(release->version),
           .channel = release->channel,
           .this_machine = this_machine});
    }
  }
  return rows;
}

std::vector<core::ChangelogEntry> changelog(std::span<const ReleaseManifest> releases,
                                            bool links_allowed) {
  std::vector<core::ChangelogEntry> entries;
  // Passes true whatever the user's channel, so beta releases appear here even when the
  // compatibility rows leave them out. A release without notes still gets its entry.
  for (const ReleaseManifest* release : newest_first(releases, true)) {
    entries.push_back({.version = core::format_semver(release->version),
                       .channel = release->channel,
                       .published_at = release->published_at,
                       .notes = release->notes
                                    ? std::optional(rich_text_for(*release->notes, links_allowed))
                                    : std::nullopt});
  }
  return entries;
}

// Returns a pointer into the catalog, or null for an unknown identifier; with duplicates the first
// entry wins.
const core::ProductManifest* first_with_id(std::span<const core::ProductManifest> catalog,
                                           std::string_view product_id) {
  auto found = std::ranges::find(catalog, product_id, &core::ProductManifest::product_id);
  return found == catalog.end() ? nullptr : &*found;
}

core::ProductRef product_ref(const core::ProductManifest& product) {
  return {.product_id = product.product_id, .title = product.title};
}

}  // namespace

// The address is the base followed directly by the reference, with no separator added, so the base
// must end in a slash. Any reference outside "media/" keeps its text and alt but gets no address.
core::MediaRef media_ref(const core::ImageRef& image,
                         const std::optional<std::string>& media_base) {
  core::MediaRef ref{.reference = image.reference, .alt = image.alt};
  if (media_base && image.reference.starts_with("media/")) {
    // Creates the empty string and sizes it for both parts at once, so the two appends need no
    // further allocation.
    ref.url.emplace().reserve(media_base->size() + image.reference.size());
    ref.url->append(*media_base).append(image.reference);
  }
  return ref;
}

// Two flags instead of a growing list give each system at most once and a fixed order, whatever
// the order of releases and artifacts. An artifact that is not for Windows sets the macOS flag.
std::vector<core::Os> card_platforms(std::span<const ReleaseManifest> releases) {
  bool windows = false;
  bool macos = false;
  for (const ReleaseManifest& release : releases) {
    for (const core::ReleaseArtifact& artifact : release.artifacts) {
      (artifact.os == core::Os::windows ? windows : macos) = true;
    }
    // With both flags set, later releases cannot change the answer.
    if (windows && macos) break;
  }
  std::vector<core::Os> platforms;
  if (windows) platforms.push_back(core::Os::windows);
  if (macos) platforms.push_back(core::Os::macos);
  return platforms;
}

core::RichText strip_links(core::RichText text) {
  for (core::RichBlock& block : text.blocks) {
    // Unlike the inline visitor, this one has no catch-all, so a new kind of block fails to
    // compile until it is handled here.
    std::visit(Overloaded{
                   [](core::RichParagraph& paragraph) {
                     paragraph.content = strip_inlines(std::move(paragraph.content));
                   },
                   [](core::RichList& list) {
                     for (auto& item : list.items) item = strip_inlines(std::move(item));
                   },
               },
               block);
  }
  return text;
}

// Gathers the rule's inputs in one place so that the fit and the actions are worked out from the
// same values. The site link needs both an address in the manifest and links being allowed.
core::ProductActionInput product_action_input(const core::ProductManifest& product,
                                              std::span<const ReleaseManifest> releases,
                                              const ViewContext& context,
                                              const ProductStateInput& state) {
  return {
      .product_id = product.product_id,
      .releases = releases,
      .installed_version = state.installed_version,
      .host = context.host,
      .download_phase = state.download_phase,
      .entitlement = state.entitlement,
      .status = product.status,
      .kind = product.kind,
      .access = product.access,
      .site_link = product.site_url.has_value() && context.links_allowed,
      .beta_allowed = context.beta_channel,
      .offline = context.offline,
  };
}

// Depends on neither the context nor the product's state, so one summary can serve repeated cards
// of the same product. Platforms include those of beta releases even when the beta channel is off.
ReleaseSummary summarise_releases(const core::ProductManifest& product,
                                  std::span<const ReleaseManifest> releases) {
  return {.releases = releases,
          .platforms = card_platforms(releases),
          .beta_only = core::has_only_beta_releases(product.product_id, releases)};
}

// Nothing here checks `fit` against the other arguments: the caller must have computed it from the
// same product, releases, context and state, or the actions will not match the card.
core::ProductCard build_product_card(const core::ProductManifest& product,
                                     const ReleaseSummary& releases, const core::ReleaseFit& fit,
                                     const ViewContext& context, const ProductStateInput& state) {
  core::ProductActionInput action_input =
      product_action_input(product, releases.releases, context, state);
  // The site address is copied under the same flag that the actions receive, so the card cannot
  // carry an address while its actions were derived without one.
  return {
      .product_id = product.product_id,
      .title = product.title,
      .kind = product.kind,
      .category = product.category,
      .summary = product.summary,
      .formats = product.formats,
      .platforms = releases.platforms,
      .icon = media_ref(product.media.icon, context.media_base),
      .badges = core::product_badges(product, releases.beta_only, context.now),
      .actions = core::derive_product_actions(action_input, fit),
      .listed_at = product.listed_at ? std::optional(product.listed_at->text) : std::nullopt,
      .site_url = action_input.site_link ? product.site_url : std::nullopt,
  };
}

core::ProductCard build_product_card(const core::ProductManifest& product,
                                     std::span<const ReleaseManifest> releases,
                                     const ViewContext& context, const ProductStateInput& state) {
  // The action input is built here for the fit and again in the other overload; both come from the
  // same arguments, so they agree.
  core::ReleaseFit fit = core::release_fit(product_action_input(product, releases, context, state));
  return build_product_card(product, summarise_releases(product, releases), fit, context, state);
}

core::ProductDetail build_product_detail(const core::ProductManifest& product,
                                         std::span<const ReleaseManifest> releases,
                                         std::span<const core::ProductManifest> catalog,
                                         const ViewContext& context, const ProductStateInput& state,
                                         const core::DataSource& source) {
  core::ProductDetail detail{
      .card = build_product_card(product, releases, context, state),
      .description = rich_text_for(product.description, context.links_allowed),
      .requirements = product.requirements,
      .tags = product.tags,
      .compatibility = compatibility_rows(product, releases, context),
      .changelog = changelog(releases, context.links_allowed),
      .source = source,
  };
  for (const core::ImageRef& image : product.media.gallery) {
    detail.gallery.push_back(media_ref(image, context.media_base));
  }
  // Keeps the bundle's own order and drops identifiers the catalog does not hold: eq, unknown,
  // comp gives eq and comp.
  for (const std::string& item_id : product.bundle_items) {
    if (const auto* item = first_with_id(catalog, item_id)) {
      detail.bundle_items.push_back(product_ref(*item));
    }
  }
  // The reverse lookup scans the whole catalog and lists the containing bundles in catalog order,
  // without looking at their status.
  for (const core::ProductManifest& other : catalog) {
    if (std::ranges::find(other.bundle_items, product.product_id) != other.bundle_items.end()) {
      // Goes through the identifier so that duplicates resolve to the first entry, as for bundle
      // items. The result cannot be null, since `other` itself is in the catalog.
      detail.included_in.push_back(product_ref(*first_with_id(catalog, other.product_id)));
    }
  }
  return detail;
}

core::AnnouncementView build_announcement_view(const core::AnnouncementManifest& announcement,
                                               const std::optional<std::string>& media_base,
                                               bool links_allowed) {
  core::AnnouncementView view{
      .announcement_id = announcement.announcement_id,
      .kind = announcement.kind,
      .title = announcement.title,
      .body = rich_text_for(announcement.body, links_allowed),
      .product_id = announcement.product_id,
      .featured = announcement.featured,
      .starts_at = announcement.starts_at.text,
      .ends_at = announcement.ends_at ? std::optional(announcement.ends_at->text) : std::nullopt,
  };
  if (announcement.link) {
    // Just the external kind depends on links being allowed; any other link is kept, as it does
    // not lead outside.
    bool external = std::holds_alternative<core::AnnouncementExternalLink>(*announcement.link);
    if (!external || links_allowed) view.link = announcement.link;
  }
  if (announcement.image) view.image = media_ref(*announcement.image, media_base);
  return view;
}

}  // namespace harventa::backend
