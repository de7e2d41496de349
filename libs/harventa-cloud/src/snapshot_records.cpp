/*
 * Converts snapshots and cache files between JSON text and records. Reading goes through
 * wire::read_document, and one broken rule refuses the whole document with a RecordError. A cache
 * file embeds a snapshot and reads it by the same function, so both inputs follow the same rules.
 * Manifests, products and announcements stay untyped JSON, moved out of the parsed document into
 * shared constant values and copied back in when written.
 */
#include "harventa/cloud/snapshot_records.hpp"

#include "service_fields.hpp"

namespace harventa::cloud {
namespace {

ReleaseEntry read_release_entry(core::Json& value) {
  wire::Fields fields(value, "release entry", {"manifest", "rollout_percent"});
  fields.value("manifest");
  auto percent = fields.number("rollout_percent", UINT8_MAX);
  // Only these three steps pass: 50 is within the UINT8_MAX bound but fails here, while 256
  // already exceeds the bound.
  wire::require(percent == 5 || percent == 25 || percent == 100, "rollout_percent");
  return ReleaseEntry{std::make_shared<const core::Json>(std::move(value["manifest"])),
                      static_cast<std::uint8_t>(percent)};
}

// Leaves `array` at its old length but with moved-from elements, so it must not be read again.
// Copies of the resulting records share each element instead of duplicating its JSON.
std::vector<UntypedValue> take_values(core::Json& array) {
  std::vector<UntypedValue> values;
  values.reserve(array.size());
  for (core::Json& element : array) {
    values.push_back(std::make_shared<const core::Json>(std::move(element)));
  }
  return values;
}

// Moves the untyped manifests out of `value`.
Snapshot read_snapshot_value(core::Json& value) {
  wire::Fields fields(value, "snapshot",
                      {"schema_version", "environment", "revision", "generated_at", "products",
                       "releases", "announcements"});
  Snapshot snapshot;
  wire::require(fields.number("schema_version") == 1, "schema_version");
  snapshot.environment = read_environment(fields);
  snapshot.revision = fields.number("revision");
  wire::require(snapshot.revision != 0, "revision");
  snapshot.generated_at = read_timestamp(fields, "generated_at");
  // These checks must precede the moves below: indexing a mutable Json by a missing key adds a
  // null, which iterates like an empty list, so a missing list would pass for an empty one.
  fields.array("products");
  fields.array("releases");
  fields.array("announcements");
  for (core::Json& element : value["releases"]) {
    snapshot.releases.push_back(read_release_entry(element));
  }
  snapshot.products = take_values(value["products"]);
  snapshot.announcements = take_values(value["announcements"]);
  return snapshot;
}

core::Json snapshot_value(const Snapshot& snapshot) {
  core::Json releases = core::Json::array();
  for (const ReleaseEntry& entry : snapshot.releases) {
    releases.push_back({{"manifest", *entry.manifest}, {"rollout_percent", entry.rollout_percent}});
  }
  core::Json products = core::Json::array();
  for (const UntypedValue& product : snapshot.products) products.push_back(*product);
  core::Json announcements = core::Json::array();
  for (const UntypedValue& item : snapshot.announcements) announcements.push_back(*item);
  // Keys are written in the order they are assigned here, and the round-trip test compares the
  // exact text.
  core::Json value = core::Json::object();
  value["schema_version"] = 1;
  value["environment"] = core::enum_name(snapshot.environment);
  value["revision"] = snapshot.revision;
  value["generated_at"] = snapshot.generated_at;
  value["products"] = std::move(products);
  value["releases"] = std::move(releases);
  value["announcements"] = std::move(announcements);
  return value;
}

}  // namespace

std::expected<Snapshot, RecordError> read_snapshot(std::string_view bytes) {
  return wire::read_document(bytes, read_snapshot_value);
}

std::expected<CacheFile, RecordError> read_cache_file(std::string_view bytes) {
  return wire::read_document(bytes, [](core::Json& value) {
    wire::Fields fields(value, "cache file",
                        {"format", "api_base", "saved_at", "etag", "snapshot"});
    CacheFile file;
    // The bound makes the cast lossless; which format numbers are acceptable is not decided here.
    file.format = static_cast<std::uint32_t>(fields.number("format", UINT32_MAX));
    file.api_base = fields.text("api_base");
    file.saved_at = fields.text("saved_at");
    file.etag = fields.optional_text("etag");
    fields.object("snapshot");
    file.snapshot = read_snapshot_value(value["snapshot"]);
    return file;
  });
}

std::string write_cache_file(const CacheFile& file) {
  core::Json value = core::Json::object();
  value["format"] = file.format;
  value["api_base"] = file.api_base;
  value["saved_at"] = file.saved_at;
  // A missing tag is written as null rather than left out; read_cache_file takes both forms as no
  // tag.
  value["etag"] = file.etag ? core::Json(*file.etag) : core::Json(nullptr);
  value["snapshot"] = snapshot_value(file.snapshot);
  return core::write_json(value);
}

}  // namespace harventa::cloud
