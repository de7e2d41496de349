/*
 * Generates a repeatable catalog of made-up products and releases from a count and a seed. All ids
 * are made first; then each product is drawn, built as a JSON document and parsed by the manifest
 * reader, and each product that is not a bundle gets one to three releases handled the same way.
 * One Draws object is passed by reference through all the steps, so the order of the calls decides
 * the output. A document the reader refuses stops the program.
 */
#include "demo/synthetic_catalog.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "harventa/core/link_rules.hpp"
#include "harventa/core/stop_program.hpp"
#include "harventa/core/time.hpp"

namespace harventa::backend {
namespace {

using core::Json;

struct PlatformTemplate {
  std::string_view os;
  std::string_view arch;
  std::string_view format;
  std::string_view min_os;
};

// Row order matters in three ways: keep draws are made in this order, artifacts are listed in it,
// and row 0 is the fallback when no row is kept. The three row constants below must follow any
// reordering.
constexpr std::array<PlatformTemplate, 5> kPlatforms{{
    {"windows", "x64", "zip", "10.0.19041"},
    {"windows", "arm64", "zip", "10.0.22000"},
    {"macos", "arm64", "pkg", "12.0"},
    {"macos", "x64", "pkg", "11.0"},
    {"macos", "universal", "dmg", "11.0"},
}};
constexpr std::size_t kMacArm64Row = 2;
constexpr std::size_t kMacX64Row = 3;
constexpr std::size_t kMacUniversalRow = 4;

// A table's length is the modulus of its pick, so adding a word remaps existing draws to other
// words even though the number of draws stays the same.
constexpr std::array<std::string_view, 16> kTypeWords = {
    "Comp",    "Verb",  "Delay",   "EQ",     "Gate",  "Synth",   "Sampler", "Chorus",
    "Limiter", "Tuner", "Flanger", "Phaser", "Drive", "Denoise", "Imager",  "Meter"};
constexpr std::array<std::string_view, 18> kNameWords = {
    "Ambra",  "Bora",  "Cielo",  "Duna",   "Ebano",   "Fiamma", "Giada",    "Iride", "Lago",
    "Nebbia", "Opale", "Pietra", "Quarzo", "Rugiada", "Sabbia", "Tempesta", "Vetro", "Zefiro"};
constexpr std::array<std::string_view, 11> kCategories = {
    "dynamics",  "eq",         "reverb",  "delay",   "modulation", "pitch",
    "mastering", "instrument", "sampler", "utility", "restoration"};

constexpr std::string_view kBaseInstant = "2024-11-01T09:00:00Z";
constexpr std::int64_t kSecondsPerDay = 86'400;

// Draws of the one generator of a run, mapped to choices. Every value of the
// catalog comes from these draws in a fixed order: one draw more or less
// anywhere changes every product after it.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : generator_{seed} {}
  // The modulus must not be zero. The result runs from 0 to modulus - 1.
  std::uint64_t number(std::uint64_t modulus) { return generator_.next() % modulus; }
  // True for draws 0 to percent - 1: percent_below(45) accepts 0 to 44, which is 45 of the 100
  // values.
  bool percent_below(std::uint64_t percent) { return number(100) < percent; }
  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& table) {
    return table[number(N)];
  }
  std::uint64_t raw() { return generator_.next(); }

 private:
  // Holds the position in the sequence. A copied Draws would repeat the same numbers, which is why
  // functions take it by reference.
  SplitMix64 generator_;
};

// At least four decimal digits, with leading zeros.
std::string four_digits(std::uint64_t number) {
  // The largest 64-bit number has 20 digits, so it fits with its terminator. 7 becomes "0007" and
  // 12345 stays "12345".
  char text[24];
  std::snprintf(text, sizeof text, "%04" PRIu64, number);
  return text;
}

std::string sixteen_hex_digits(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

class DateFromBase {
 public:
  // The parse result is used without a check, so kBaseInstant must remain a valid UTC instant.
  DateFromBase() : base_(core::parse_rfc3339_utc(kBaseInstant)->unix_seconds) {}
  // Counts whole days of 86,400 seconds: 30 days after the base is 1 December 2024 at 09:00 UTC.
  std::string after_days(std::uint64_t days) const {
    return core::format_rfc3339_utc(base_ + static_cast<std::int64_t>(days) * kSecondsPerDay).text;
  }

 private:
  std::int64_t base_;
};

// Adds a member to an object; the generated documents never repeat a key.
// Built member by member, a document costs a fraction of what an
// initializer list of key and value pairs costs.
void put(Json& object, std::string_view key, Json value) {
  // Appends to the underlying sequence without looking for the key, so members keep the order of
  // the calls. The value must already be a JSON object, as get_ref throws on another type.
  object.get_ref<Json::object_t&>().emplace_back(std::string(key), std::move(value));
}

Json image(std::string reference, std::string alt) {
  Json image = Json::object();
  put(image, "reference", std::move(reference));
  put(image, "alt", std::move(alt));
  return image;
}

std::string lower_ascii(std::string_view word) {
  std::string lower(word);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// One artifact per kept platform row: a size draw, then four draws for a
// made-up digest that belongs to no file.
Json generate_synthetic_artifacts(const std::vector<const PlatformTemplate*>& rows, Draws& draws,
                                  const std::string& product_id, const std::string& version) {
  Json artifacts = Json::array();
  for (const PlatformTemplate* row : rows) {
    // Sizes run from 5,000,000 to 404,999,999 bytes.
    const std::uint64_t size = draws.number(400'000'000) + 5'000'000;
    std::string digest;
    // Four draws of 16 hex digits make 64, the length of a SHA-256 in hex. Leading zeros are kept,
    // so the length never varies.
    for (int part = 0; part < 4; ++part) digest += sixteen_hex_digits(draws.raw());
    Json artifact = Json::object();
    put(artifact, "os", row->os);
    put(artifact, "arch", row->arch);
    put(artifact, "format", row->format);
    put(artifact, "install_method", "approved-installer-adapter");
    put(artifact, "size_bytes", size);
    put(artifact, "sha256", std::move(digest));
    // Gives for example demo/generated/demo-gen-0001/1.0.0/windows-x64.zip.
    put(artifact, "download_reference",
        "demo/generated/" + product_id + "/" + version + "/" + std::string(row->os) + "-" +
            std::string(row->arch) + "." + std::string(row->format));
    put(artifact, "min_os", row->min_os);
    artifacts.push_back(std::move(artifact));
  }
  return artifacts;
}

struct ReleasePlan {
  std::uint64_t count = 1;
  bool beta = false;
  std::uint64_t major = 1;
  // Points into kPlatforms, which lives as long as the program, so a plan can be copied or
  // returned freely.
  std::vector<const PlatformTemplate*> rows;
};

// The choices shared by all releases of a product: how many, beta or not,
// which platforms (at least Windows x64; a universal macOS build replaces
// the other macOS builds), and the major version.
ReleasePlan plan_releases(Draws& draws) {
  ReleasePlan plan;
  plan.count = draws.number(3) + 1;
  plan.beta = draws.percent_below(8);
  std::array<bool, kPlatforms.size()> kept{};
  // Each row takes its draw, even one that the universal build drops afterwards, so a plan always
  // uses eight draws: count, beta, five rows and major.
  for (bool& row : kept) row = draws.percent_below(45);
  if (kept[kMacUniversalRow]) kept[kMacArm64Row] = kept[kMacX64Row] = false;
  for (std::size_t i = 0; i < kPlatforms.size(); ++i) {
    if (kept[i]) plan.rows.push_back(&kPlatforms[i]);
  }
  // Windows x64 stands in only when nothing was kept; a product may well have macOS builds alone.
  if (plan.rows.empty()) plan.rows.push_back(&kPlatforms[0]);
  // Drawn for beta products too, although their versions start with 0 and do not use it.
  plan.major = draws.number(3) + 1;
  return plan;
}

// The release documents of one product in ascending order; each release's
// date is drawn after its artifacts.
std::vector<Json> generate_synthetic_releases(const ReleasePlan& plan, Draws& draws,
                                              const std::string& product_id,
                                              const DateFromBase& dates) {
  std::vector<Json> releases;
  for (std::uint64_t e = 0; e < plan.count; ++e) {
    // With major 2 the second release is 2.1.0; for a beta product it is 0.1.0-beta.1. The minor
    // number rises with `e`, which gives the ascending order.
    std::string version = plan.beta ? "0." + std::to_string(e) + ".0-beta.1"
                                    : std::to_string(plan.major) + "." + std::to_string(e) + ".0";
    Json artifacts = generate_synthetic_artifacts(plan.rows, draws, product_id, version);
    // The day ranges are 400 to 429, 460 to 489 and 520 to 549. They do not overlap, so a higher
    // version always has a later date.
    const std::uint64_t days = 400 + 60 * e + draws.number(30);
    Json release = Json::object();
    put(release, "schema_version", 1u);
    put(release, "product_id", product_id);
    put(release, "version", std::move(version));
    put(release, "channel", plan.beta ? "beta" : "stable");
    put(release, "published_at", dates.after_days(days));
    put(release, "notes", "Release **sintetica**.");
    put(release, "artifacts", std::move(artifacts));
    releases.push_back(std::move(release));
  }
  return releases;
}

// Two or three other products of the catalog, any kind, drawn until the
// list is full (a draw of the bundle itself or of a member is redrawn).
Json draw_bundle_items(Draws& draws, const std::vector<std::string>& ids, std::size_t own) {
  const std::uint64_t wanted = 2 + draws.number(2);
  Json items = Json::array();
  std::vector<std::size_t> taken;
  // Ends only if there are enough other products: three members plus the bundle itself need four
  // ids. The check at the start of generate_synthetic_catalog ensures this.
  while (taken.size() < wanted) {
    // The number of ids is the modulus, so the same seed with another count can give a different
    // catalog from the first bundle onwards. A rejected candidate still uses up its draw.
    const std::size_t candidate = draws.number(ids.size());
    if (candidate == own || std::ranges::find(taken, candidate) != taken.end()) continue;
    taken.push_back(candidate);
    items.push_back(ids[candidate]);
  }
  return items;
}

// Draws the product's words, kind, formats, status, access, listing date and
// category (then a bundle's members) and builds its document.
Json generate_product(Draws& draws, const std::vector<std::string>& ids, std::size_t index,
                      const DateFromBase& dates) {
  const std::string number = std::to_string(index + 1);
  const std::string& id = ids[index];
  // The type word is drawn before the name word, although the title shows them the other way
  // round. These statements must keep their order for a seed to give the same catalog.
  const std::string_view type_word = draws.pick(kTypeWords);
  const std::string_view name_word = draws.pick(kNameWords);
  const std::uint64_t kind_draw = draws.number(100);
  // Draws 0 to 69 give a plugin, 70 to 91 a standalone and 92 to 99 a bundle: 70, 22 and 8
  // percent.
  const std::string_view kind = kind_draw < 70   ? "plugin"
                                : kind_draw < 92 ? "standalone"
                                                 : "bundle";
  Json formats = Json::array();
  // A standalone makes no format draws while the other kinds make two, so the kind also shifts the
  // draws that follow.
  if (kind == "standalone") {
    formats.push_back("standalone");
  } else {
    formats.push_back("vst3");
    if (draws.percent_below(50)) formats.push_back("au");
    if (draws.percent_below(25)) formats.push_back("clap");
  }
  const std::string_view status = draws.percent_below(5) ? "archived" : "published";
  const std::string_view access = draws.percent_below(10) ? "free" : "paid";
  // The listing date is 0 to 719 days after the base instant.
  const std::string listed_at = dates.after_days(draws.number(720));
  const std::string_view category = draws.pick(kCategories);

  Json gallery = Json::array();
  gallery.push_back(
      image("demo/generated/" + id + "/screenshot-1.png", "Schermata segnaposto " + number));
  Json media = Json::object();
  put(media, "icon", image("demo/generated/" + id + "/icon.png", "Icona segnaposto " + number));
  put(media, "gallery", std::move(gallery));
  Json tags = Json::array();
  tags.push_back(lower_ascii(type_word));
  tags.push_back("sintetico");

  Json product = Json::object();
  put(product, "schema_version", 1u);
  put(product, "product_id", id);
  // Index 6 with the words Bora and Delay gives "DEMO Bora Delay 0007".
  put(product, "title",
      "DEMO " + std::string(name_word) + " " + std::string(type_word) + " " +
          four_digits(index + 1));
  put(product, "kind", kind);
  put(product, "category", category);
  put(product, "access", access);
  put(product, "status", status);
  put(product, "listed_at", listed_at);
  put(product, "summary", "Prodotto sintetico numero " + number + " per i test di prestazioni.");
  put(product, "description",
      "**Prodotto sintetico** generato automaticamente.\n\n- Numero " + number +
          "\n- Seme deterministico");
  put(product, "formats", std::move(formats));
  put(product, "tags", std::move(tags));
  put(product, "media", std::move(media));
  put(product, "site_url", "https://" + std::string(core::demo_site_host()) + "/prodotti/" + id);
  // Members are drawn last, once the other values of the product are fixed. The number of draws
  // varies here because of rejected candidates.
  if (kind == "bundle") put(product, "bundle_items", draw_bundle_items(draws, ids, index));
  return product;
}

}  // namespace

std::uint64_t SplitMix64::next() {
  // The state moves on by a fixed odd step and the mixed value is never written back, so each
  // result depends only on the state reached. Unsigned arithmetic wraps, which the multiplications
  // below rely on.
  state += 0x9E3779B97F4A7C15;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  return z ^ (z >> 31);
}

SyntheticCatalog generate_synthetic_catalog(std::uint64_t count, std::uint64_t seed) {
  // A count of 0 passes and gives an empty catalog. Counts of 1 to 3 stop the program even if no
  // bundle would have been drawn.
  if (count > 0 && count < 4) {
    core::stop_program("synthetic catalog of " + std::to_string(count) +
                       " products: a bundle needs at least 4 products to choose from");
  }
  Draws draws(seed);
  const DateFromBase dates;
  std::vector<std::string> ids;
  ids.reserve(count);
  for (std::uint64_t number = 1; number <= count; ++number) {
    // Ids exist before the first product is drawn, so a bundle can name products that come later
    // in the catalog.
    ids.push_back("demo-gen-" + four_digits(number));
  }

  SyntheticCatalog catalog;
  catalog.products.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    const Json document = generate_product(draws, ids, index, dates);
    auto product = core::parse_product_manifest(document);
    // The input is made here and not by a user, so a refusal means that the generator and the
    // manifest reader disagree. The message carries the zero-based index, one less than the number
    // in the id.
    if (!product) {
      core::stop_program("generated product " + std::to_string(index) + ": " +
                         core::describe_manifest_issue(product.error()));
    }
    catalog.products.push_back(std::move(*product));
    // Bundles get no releases and skip the draws of a plan, so the next product follows directly
    // in the sequence.
    if (catalog.products.back().kind == core::ProductKind::bundle) continue;

    const ReleasePlan plan = plan_releases(draws);
    // All release documents of the product are drawn before the first one is parsed. The loop
    // keeps the returned vector alive until it ends.
    for (const Json& release_document :
         generate_synthetic_releases(plan, draws, ids[index], dates)) {
      auto release = core::parse_release_manifest(release_document);
      if (!release) {
        core::stop_program("generated release of " + ids[index] + ": " +
                           core::describe_manifest_issue(release.error()));
      }
      // Releases of all products share one list, grouped in product order and ascending within
      // each product.
      catalog.releases.push_back(std::move(*release));
    }
  }
  return catalog;
}

}  // namespace harventa::backend
