/*
 * Writes the catalog records as JSON, either as a Json value through to_json or as finished text
 * through to_json_text. Each record has one write_record template that opens an object and names
 * its fields, so a single list of keys serves whichever output Out is. Records nest: a page holds
 * cards, a card holds actions, and the actions hold a reason, each written by its own template.
 * Keys come out in the order of the field calls, and the tests compare the exact text, so moving a
 * call changes the result.
 */
#include "harventa/core/catalog_records.hpp"

#include "record_writer.hpp"

namespace harventa::core {

// Made for every output by rich_text_records.cpp.
template <class Out>
void write_record(Out& out, const RichText& text);

// A picture with no url keeps the key and writes null, as in
// {"reference":"demo/icon.png","alt":"icon","url":null}.
template <class Out>
void write_record(Out& out, const MediaRef& media) {
  object(out, [&] {
    field(out, "reference", media.reference);
    field(out, "alt", media.alt);
    field(out, "url", media.url);
  });
}

template <class Out>
void write_record(Out& out, const ProductRef& product) {
  object(out, [&] {
    field(out, "product_id", product.product_id);
    field(out, "title", product.title);
  });
}

template <class Out>
void write_record(Out& out, const ActionButton& button) {
  object(out, [&] {
    field(out, "action", button.action);
    field(out, "enabled", button.enabled);
  });
}

// Writes the code and then at most one more key, the one that belongs to that code. Other members
// may hold values and are still dropped: the code installing with os macos and required "x" gives
// just {"code":"installing"}. A reader has to look at code before it expects os, arch or required.
template <class Out>
void write_record(Out& out, const ActionReason& reason) {
  object(out, [&] {
    field(out, "code", reason.code);
    switch (reason.code) {
      case ActionReasonCode::no_build_for_os:
        field(out, "os", reason.os);
        break;
      case ActionReasonCode::architecture_not_supported:
        field(out, "arch", reason.arch);
        break;
      case ActionReasonCode::os_too_old:
        field(out, "required", reason.required);
        break;
      // Codes without a detail, such as signed_out, end here with code as their only key. A new
      // code lands here as well, so one that carries a detail needs its own case or the detail is
      // silently left out.
      default:
        break;
    }
  });
}

template <class Out>
void write_record(Out& out, const ProductActions& actions) {
  object(out, [&] {
    field(out, "state", actions.state);
    field(out, "primary", actions.primary);
    field(out, "secondary", actions.secondary);
    field(out, "reason", actions.reason);
    field(out, "installed_version", actions.installed_version);
    field(out, "available_version", actions.available_version);
  });
}

// An empty list is written as [] and an absent listed_at or site_url as null, so a reader finds
// the same twelve keys on every card.
template <class Out>
void write_record(Out& out, const ProductCard& card) {
  object(out, [&] {
    field(out, "product_id", card.product_id);
    field(out, "title", card.title);
    field(out, "kind", card.kind);
    field(out, "category", card.category);
    field(out, "summary", card.summary);
    field(out, "formats", card.formats);
    field(out, "platforms", card.platforms);
    field(out, "icon", card.icon);
    field(out, "badges", card.badges);
    field(out, "actions", card.actions);
    field(out, "listed_at", card.listed_at);
    field(out, "site_url", card.site_url);
  });
}

template <class Out>
void write_record(Out& out, const Compatibility& build) {
  object(out, [&] {
    field(out, "os", build.os);
    field(out, "arch", build.arch);
    field(out, "min_os", build.min_os);
    field(out, "version", build.version);
    field(out, "channel", build.channel);
    field(out, "this_machine", build.this_machine);
  });
}

// Absent notes and empty notes differ in the output: no value gives null, while a RichText without
// blocks gives {"blocks":[]}.
template <class Out>
void write_record(Out& out, const ChangelogEntry& entry) {
  object(out, [&] {
    field(out, "version", entry.version);
    field(out, "channel", entry.channel);
    field(out, "published_at", entry.published_at);
    field(out, "notes", entry.notes);
  });
}

template <class Out>
void write_record(Out& out, const DataSource& source) {
  object(out, [&] {
    field(out, "synthetic", source.synthetic);
    field(out, "offline", source.offline);
    field(out, "fetched_at", source.fetched_at);
    field(out, "origin", source.origin);
  });
}

// The card stays an object of its own under "card"; its keys are not merged into the detail, so
// product_id and title are found one level down.
template <class Out>
void write_record(Out& out, const ProductDetail& detail) {
  object(out, [&] {
    field(out, "card", detail.card);
    field(out, "description", detail.description);
    field(out, "gallery", detail.gallery);
    field(out, "requirements", detail.requirements);
    field(out, "tags", detail.tags);
    field(out, "compatibility", detail.compatibility);
    field(out, "changelog", detail.changelog);
    field(out, "bundle_items", detail.bundle_items);
    field(out, "included_in", detail.included_in);
    field(out, "source", detail.source);
  });
}

template <class Out>
void write_record(Out& out, const CatalogPage& page) {
  object(out, [&] {
    field(out, "items", page.items);
    // Taken from the page as stored, not counted from items, so an empty items list can stand
    // beside a large total.
    field(out, "total", page.total);
    field(out, "source", page.source);
  });
}

// The variant becomes an object whose "kind" tells the reader which other key to expect:
// product_id for a product, url for an external link.
template <class Out>
void write_record(Out& out, const AnnouncementLink& link) {
  object(out, [&] {
    // get_if gives null when the link holds another alternative, which makes the test and the
    // access one step.
    if (const auto* product = std::get_if<AnnouncementProductLink>(&link)) {
      field(out, "kind", "product");
      field(out, "product_id", product->product_id);
    } else {
      field(out, "kind", "external");
      // std::get throws std::bad_variant_access if the link holds anything but the external
      // alternative, so a further kind of link needs its own branch before this one.
      field(out, "url", std::get<AnnouncementExternalLink>(link).url);
    }
  });
}

template <class Out>
void write_record(Out& out, const AnnouncementView& announcement) {
  object(out, [&] {
    field(out, "announcement_id", announcement.announcement_id);
    field(out, "kind", announcement.kind);
    field(out, "title", announcement.title);
    field(out, "body", announcement.body);
    field(out, "product_id", announcement.product_id);
    field(out, "link", announcement.link);
    field(out, "image", announcement.image);
    field(out, "featured", announcement.featured);
    field(out, "starts_at", announcement.starts_at);
    field(out, "ends_at", announcement.ends_at);
  });
}

// Each section is written in full, so a record placed in two sections appears twice in the output.
template <class Out>
void write_record(Out& out, const Home& home) {
  object(out, [&] {
    field(out, "hero", home.hero);
    field(out, "news", home.news);
    field(out, "new_plugins", home.new_plugins);
    field(out, "updates", home.updates);
    field(out, "your_products", home.your_products);
    field(out, "announcements", home.announcements);
    field(out, "source", home.source);
  });
}

// One line for each record type whose write_record body is above, placed after all of them so that
// every body is visible here. RichText is not in the list because rich_text_records.cpp makes its
// own.
HARVENTA_RECORD_OUTPUTS(MediaRef);
HARVENTA_RECORD_OUTPUTS(ProductRef);
HARVENTA_RECORD_OUTPUTS(ActionButton);
HARVENTA_RECORD_OUTPUTS(ActionReason);
HARVENTA_RECORD_OUTPUTS(ProductActions);
HARVENTA_RECORD_OUTPUTS(ProductCard);
HARVENTA_RECORD_OUTPUTS(Compatibility);
HARVENTA_RECORD_OUTPUTS(ChangelogEntry);
HARVENTA_RECORD_OUTPUTS(DataSource);
HARVENTA_RECORD_OUTPUTS(ProductDetail);
HARVENTA_RECORD_OUTPUTS(CatalogPage);
HARVENTA_RECORD_OUTPUTS(AnnouncementLink);
HARVENTA_RECORD_OUTPUTS(AnnouncementView);
HARVENTA_RECORD_OUTPUTS(Home);

Json to_json(const MediaRef& media) { return record_value(media); }
Json to_json(const ProductRef& product) { return record_value(product); }
Json to_json(const ActionButton& button) { return record_value(button); }
Json to_json(const ActionReason& reason) { return record_value(reason); }
Json to_json(const ProductActions& actions) { return record_value(actions); }
Json to_json(const ProductCard& card) { return record_value(card); }
Json to_json(const Compatibility& build) { return record_value(build); }
Json to_json(const ChangelogEntry& entry) { return record_value(entry); }
Json to_json(const DataSource& source) { return record_value(source); }
Json to_json(const ProductDetail& detail) { return record_value(detail); }
Json to_json(const CatalogPage& page) { return record_value(page); }
Json to_json(const AnnouncementLink& link) { return record_value(link); }
Json to_json(const AnnouncementView& announcement) { return record_value(announcement); }
// A list gets an overload of its own because its outermost value is an array, not an object; with
// no announcements it is [].
Json to_json(const std::vector<AnnouncementView>& announcements) {
  return record_value(announcements);
}
Json to_json(const Home& home) { return record_value(home); }

// Just these five results have a text form. Each uses the same write_record as its to_json, so a
// key added to a record reaches both forms.
std::string to_json_text(const ProductActions& actions) { return record_text(actions); }
std::string to_json_text(const ProductDetail& detail) { return record_text(detail); }
std::string to_json_text(const CatalogPage& page) { return record_text(page); }
std::string to_json_text(const std::vector<AnnouncementView>& announcements) {
  return record_text(announcements);
}
std::string to_json_text(const Home& home) { return record_text(home); }

}  // namespace harventa::core
