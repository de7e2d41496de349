#include "harventa/core/catalog_records.hpp"

#include "record_json.hpp"

namespace harventa::core {

using record_json::name;
using record_json::names;
using record_json::optional;
using record_json::records;

Json to_json(const MediaRef& media) {
  return {{"reference", media.reference}, {"alt", media.alt}, {"url", optional(media.url)}};
}

Json to_json(const ProductRef& product) {
  return {{"product_id", product.product_id}, {"title", product.title}};
}

Json to_json(const ActionButton& button) {
  return {{"action", name(button.action)}, {"enabled", button.enabled}};
}

Json to_json(const ActionReason& reason) {
  Json out = Json::object();
  out["code"] = name(reason.code);
  switch (reason.code) {
    case ActionReasonCode::no_build_for_os:
      out["os"] = name(reason.os);
      break;
    case ActionReasonCode::architecture_not_supported:
      out["arch"] = name(reason.arch);
      break;
    case ActionReasonCode::os_too_old:
      out["required"] = reason.required;
      break;
    default:
      break;
  }
  return out;
}

Json to_json(const ProductActions& actions) {
  return {{"state", name(actions.state)},
          {"primary", to_json(actions.primary)},
          {"secondary", names(actions.secondary)},
          {"reason", to_json(actions.reason)},
          {"installed_version", optional(actions.installed_version)},
          {"available_version", optional(actions.available_version)}};
}

Json to_json(const ProductCard& card) {
  return {{"product_id", card.product_id},
          {"title", card.title},
          {"kind", name(card.kind)},
          {"category", name(card.category)},
          {"summary", card.summary},
          {"formats", names(card.formats)},
          {"platforms", names(card.platforms)},
          {"icon", to_json(card.icon)},
          {"badges", names(card.badges)},
          {"actions", to_json(card.actions)},
          {"listed_at", optional(card.listed_at)},
          {"site_url", optional(card.site_url)}};
}

Json to_json(const Compatibility& build) {
  return {{"os", name(build.os)},
          {"arch", name(build.arch)},
          {"min_os", optional(build.min_os)},
          {"version", build.version},
          {"channel", name(build.channel)},
          {"this_machine", build.this_machine}};
}

Json to_json(const ChangelogEntry& entry) {
  return {{"version", entry.version},
          {"channel", name(entry.channel)},
          {"published_at", entry.published_at},
          {"notes", optional(entry.notes)}};
}

Json to_json(const DataSource& source) {
  return {{"synthetic", source.synthetic},
          {"offline", source.offline},
          {"fetched_at", source.fetched_at},
          {"origin", name(source.origin)}};
}

Json to_json(const ProductDetail& detail) {
  return {{"card", to_json(detail.card)},
          {"description", to_json(detail.description)},
          {"gallery", records(detail.gallery)},
          {"requirements", record_json::strings(detail.requirements)},
          {"tags", record_json::strings(detail.tags)},
          {"compatibility", records(detail.compatibility)},
          {"changelog", records(detail.changelog)},
          {"bundle_items", records(detail.bundle_items)},
          {"included_in", records(detail.included_in)},
          {"source", to_json(detail.source)}};
}

Json to_json(const CatalogPage& page) {
  return {{"items", records(page.items)}, {"total", page.total}, {"source", to_json(page.source)}};
}

Json to_json(const AnnouncementLink& link) {
  if (const auto* product = std::get_if<AnnouncementProductLink>(&link)) {
    return {{"kind", "product"}, {"product_id", product->product_id}};
  }
  return {{"kind", "external"}, {"url", std::get<AnnouncementExternalLink>(link).url}};
}

Json to_json(const AnnouncementView& announcement) {
  return {{"announcement_id", announcement.announcement_id},
          {"kind", name(announcement.kind)},
          {"title", announcement.title},
          {"body", to_json(announcement.body)},
          {"product_id", optional(announcement.product_id)},
          {"link", optional(announcement.link)},
          {"image", optional(announcement.image)},
          {"featured", announcement.featured},
          {"starts_at", announcement.starts_at},
          {"ends_at", optional(announcement.ends_at)}};
}

Json to_json(const std::vector<AnnouncementView>& announcements) { return records(announcements); }

Json to_json(const Home& home) {
  return {{"hero", records(home.hero)},
          {"news", records(home.news)},
          {"new_plugins", records(home.new_plugins)},
          {"updates", records(home.updates)},
          {"your_products", records(home.your_products)},
          {"announcements", records(home.announcements)},
          {"source", to_json(home.source)}};
}

}  // namespace harventa::core
