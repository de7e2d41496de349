/*
 * Turns a folder of JSON manifests into one catalog snapshot and hands it, with the media files,
 * to CloudRoutes. The subfolders products, releases and announcements are each read into a JSON
 * array, and the first file that cannot be read or parsed ends the work with an error naming it.
 * The snapshot is then assembled, tagged and published, and the files under media follow.
 * Everything is loaded once, so later edits to the folder are not seen until it is served again.
 */
#include "harventa/cloud/testing/catalog_folder.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "harventa/core/json.hpp"

namespace harventa::cloud::test_support {
namespace {

namespace fs = std::filesystem;

// With the error_code overload a missing folder gives an empty iterator, so an absent subfolder
// counts as having no files. The iteration order is unspecified, hence the sort, which compares
// text: a10.json comes before a2.json. Nested folders are skipped.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

// Only a failed open is reported as an error. An empty file yields an empty string. Binary mode
// keeps the bytes of images unchanged.
std::expected<std::string, CatalogFolderError> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(CatalogFolderError{"cannot read " + path.string()});
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::expected<core::Json, CatalogFolderError> read_manifests(const fs::path& folder) {
  core::Json list = core::Json::array();
  for (const fs::path& file : files_in(folder)) {
    if (file.extension() != ".json") continue;
    auto text = read_whole(file);
    if (!text) return std::unexpected(text.error());
    auto value = core::read_json_strict(*text);
    if (!value) {
      return std::unexpected(
          CatalogFolderError{file.string() + ": " + core::describe_json_error(value.error())});
    }
    list.push_back(std::move(*value));
  }
  return list;
}

// The time is UTC, as the trailing Z claims. The text takes 20 characters and a terminator, which
// fits the buffer.
std::string now_text() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

std::string describe_catalog_folder_error(const CatalogFolderError& error) { return error.text; }

std::expected<void, CatalogFolderError> serve_catalog_folder(CloudRoutes& routes,
                                                             const fs::path& folder) {
  if (!fs::is_directory(folder)) {
    return std::unexpected(CatalogFolderError{"not a folder: " + folder.string()});
  }
  // All three lists are read before the routes are touched, so a broken manifest leaves whatever
  // was served before in place.
  auto products = read_manifests(folder / "products");
  if (!products) return std::unexpected(products.error());
  auto releases = read_manifests(folder / "releases");
  if (!releases) return std::unexpected(releases.error());
  auto announcements = read_manifests(folder / "announcements");
  if (!announcements) return std::unexpected(announcements.error());

  core::Json release_entries = core::Json::array();
  for (core::Json& manifest : *releases) {
    // The folder has no place for a rollout share, so each release is offered to everyone.
    release_entries.push_back({{"manifest", std::move(manifest)}, {"rollout_percent", 100}});
  }
  core::Json snapshot = {{"schema_version", 1},
                         {"environment", "local"},
                         {"revision", 1},
                         {"generated_at", now_text()},
                         {"products", std::move(*products)},
                         {"releases", std::move(release_entries)},
                         {"announcements", std::move(*announcements)}};
  std::string body = core::write_json(snapshot);
  std::string tag = "\"";
  // The tag is computed before the body is moved away, and carries the double quotes that HTTP
  // requires of an ETag. The body includes the generation time, so serving an unchanged folder in
  // a later second normally gives a new tag.
  tag.append(std::to_string(std::hash<std::string>{}(body))).append("\"");
  routes.set_snapshot(std::move(body), std::move(tag));

  for (const fs::path& file : files_in(folder / "media")) {
    auto bytes = read_whole(file);
    if (!bytes) return std::unexpected(bytes.error());
    // The key is the bare file name: media/icon.png is served for the reference icon.png.
    routes.put_media(file.filename().string(), std::move(*bytes));
  }
  return {};
}

}  // namespace harventa::cloud::test_support
