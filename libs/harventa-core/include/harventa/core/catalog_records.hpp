#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "harventa/core/catalog_enums.hpp"
#include "harventa/core/json.hpp"
#include "harventa/core/rich_text_records.hpp"

// The records with which the native side answers the page about the catalog.
// Each `to_json` writes every key in the order of the fields below, an absent
// optional as null, and tagged unions with their tag first.
namespace harventa::core {

struct MediaRef {
  std::string reference{};
  std::string alt{};
  // Set only for references that the media cache can serve.
  std::optional<std::string> url{};
  bool operator==(const MediaRef&) const = default;
};

struct ProductRef {
  std::string product_id{};
  std::string title{};
  bool operator==(const ProductRef&) const = default;
};

struct ActionButton {
  PrimaryAction action = PrimaryAction::unavailable;
  bool enabled = false;
  bool operator==(const ActionButton&) const = default;
};

// Tagged by `code`. Only the field that belongs to the code is written:
// `os` for no_build_for_os, `arch` for architecture_not_supported and
// `required` (the minimum OS version text) for os_too_old.
struct ActionReason {
  ActionReasonCode code = ActionReasonCode::signed_out;
  Os os = Os::windows;
  HostArch arch = HostArch::x64;
  std::string required{};
  bool operator==(const ActionReason&) const = default;
};

struct ProductActions {
  ProductState state = ProductState::ownership_unknown;
  ActionButton primary{};
  std::vector<SecondaryAction> secondary{};
  ActionReason reason{};
  // Semantic version texts.
  std::optional<std::string> installed_version{};
  std::optional<std::string> available_version{};
  bool operator==(const ProductActions&) const = default;
};

struct ProductCard {
  std::string product_id{};
  std::string title{};
  ProductKind kind = ProductKind::plugin;
  Category category = Category::utility;
  std::string summary{};
  std::vector<PluginFormat> formats{};
  std::vector<Os> platforms{};
  MediaRef icon{};
  std::vector<Badge> badges{};
  ProductActions actions{};
  std::optional<std::string> listed_at{};  // RFC 3339 text
  std::optional<std::string> site_url{};
  bool operator==(const ProductCard&) const = default;
};

// One installable build of a release as the product page lists it.
struct Compatibility {
  Os os = Os::windows;
  Arch arch = Arch::x64;
  std::optional<std::string> min_os{};
  std::string version{};
  Channel channel = Channel::stable;
  bool this_machine = false;
  bool operator==(const Compatibility&) const = default;
};

struct ChangelogEntry {
  std::string version{};
  Channel channel = Channel::stable;
  std::string published_at{};
  std::optional<RichText> notes{};
  bool operator==(const ChangelogEntry&) const = default;
};

// The data-origin note that every page carries under `source`.
struct DataSource {
  bool synthetic = false;
  bool offline = false;
  std::string fetched_at{};
  CatalogOrigin origin = CatalogOrigin::embedded;
  bool operator==(const DataSource&) const = default;
};

struct ProductDetail {
  ProductCard card{};
  RichText description{};
  std::vector<MediaRef> gallery{};
  std::vector<std::string> requirements{};
  std::vector<std::string> tags{};
  std::vector<Compatibility> compatibility{};
  std::vector<ChangelogEntry> changelog{};
  std::vector<ProductRef> bundle_items{};
  std::vector<ProductRef> included_in{};
  DataSource source{};
  bool operator==(const ProductDetail&) const = default;
};

struct CatalogPage {
  std::vector<ProductCard> items{};
  // The number of matching products, held at 4294967295 should there be more.
  std::uint32_t total = 0;
  DataSource source{};
  bool operator==(const CatalogPage&) const = default;
};

// Variants of AnnouncementLink, tagged by `kind`: product, external.
struct AnnouncementProductLink {
  std::string product_id{};
  bool operator==(const AnnouncementProductLink&) const = default;
};

struct AnnouncementExternalLink {
  std::string url{};
  bool operator==(const AnnouncementExternalLink&) const = default;
};

using AnnouncementLink = std::variant<AnnouncementProductLink, AnnouncementExternalLink>;

struct AnnouncementView {
  std::string announcement_id{};
  AnnouncementKind kind = AnnouncementKind::news;
  std::string title{};
  RichText body{};
  std::optional<std::string> product_id{};
  std::optional<AnnouncementLink> link{};
  std::optional<MediaRef> image{};
  bool featured = false;
  std::string starts_at{};
  std::optional<std::string> ends_at{};
  bool operator==(const AnnouncementView&) const = default;
};

struct Home {
  std::vector<AnnouncementView> hero{};
  std::vector<ProductCard> news{};
  std::vector<ProductCard> new_plugins{};
  std::vector<ProductCard> updates{};
  std::vector<ProductCard> your_products{};
  std::vector<AnnouncementView> announcements{};
  DataSource source{};
  bool operator==(const Home&) const = default;
};

Json to_json(const MediaRef& media);
Json to_json(const ProductRef& product);
Json to_json(const ActionButton& button);
Json to_json(const ActionReason& reason);
Json to_json(const ProductActions& actions);
Json to_json(const ProductCard& card);
Json to_json(const Compatibility& build);
Json to_json(const ChangelogEntry& entry);
Json to_json(const DataSource& source);
Json to_json(const ProductDetail& detail);
Json to_json(const CatalogPage& page);
Json to_json(const AnnouncementLink& link);
Json to_json(const AnnouncementView& announcement);
Json to_json(const std::vector<AnnouncementView>& announcements);
Json to_json(const Home& home);

// The same JSON text as write_json(to_json(...)), written without building the value.
std::string to_json_text(const ProductActions& actions);
std::string to_json_text(const ProductDetail& detail);
std::string to_json_text(const CatalogPage& page);
std::string to_json_text(const std::vector<AnnouncementView>& announcements);
std::string to_json_text(const Home& home);

}  // namespace harventa::core
