/*
 * Checks parse_product_manifest() on a valid product, on accepted variants and on a table of
 * refused ones. The variants are made by applying small edits to valid_product(), so what a case
 * tests is visible in its edits. The accepted documents are compared field by field, the refused
 * ones by code, pointer and message. Since the reader stops at the first problem, the rows with
 * two faults also fix its checking order, from the document's members through single values to the
 * rules between members.
 */
#include "harventa/core/manifest/product_manifest.hpp"

#include <gtest/gtest.h>

#include "testing/manifest_documents.hpp"
#include "testing/manifest_edits.hpp"

namespace harventa::core {
namespace {

using test_support::edited;
using test_support::IssueCase;
using test_support::remove;
using test_support::set;
using Code = ManifestIssueCode;
using test_support::valid_product;

TEST(ProductManifest, ReadsAValidDocument) {
  auto product = parse_product_manifest(valid_product());
  // Ends the test on a refusal, as the lines below dereference the result; the message is built
  // only in that case.
  ASSERT_TRUE(product) << describe_manifest_issue(product.error());
  EXPECT_EQ(product->product_id, "aurora-verb");
  EXPECT_EQ(product->kind, ProductKind::plugin);
  EXPECT_EQ(product->category, Category::reverb);
  EXPECT_EQ(product->status, ProductStatus::published);
  ASSERT_TRUE(product->listed_at);
  EXPECT_EQ(product->listed_at->text, "2026-09-01T10:00:00Z");
  // The product is published, and publish_at is accepted only for scheduled ones.
  EXPECT_FALSE(product->publish_at);
  EXPECT_EQ(product->formats, (std::vector{PluginFormat::vst3, PluginFormat::clap}));
  // The valid document repeats this line on purpose for the check: requirements may contain
  // duplicates, and both copies are kept.
  EXPECT_EQ(product->requirements, (std::vector<std::string>{"64-bit host", "64-bit host"}));
  EXPECT_EQ(product->media.icon, (ImageRef{"media/aurora/icon.png", "Aurora icon"}));
  ASSERT_EQ(product->media.gallery.size(), 1u);
  EXPECT_EQ(product->site_url, "https://www.harventa-demo.example/products/aurora-verb");
  // An absent bundle_items is read as an empty list, not as a missing value.
  EXPECT_TRUE(product->bundle_items.empty());
}

TEST(ProductManifest, ReadsOptionalShapes) {
  // Removes optional members only. The gallery is required, so it is emptied instead of removed;
  // zero images are allowed.
  auto minimal = parse_product_manifest(edited(
      valid_product(),
      {remove("/listed_at"), remove("/requirements"), remove("/tags"), remove("/site_product_slug"),
       remove("/site_url"), set("/media/gallery", Json::array())}));
  ASSERT_TRUE(minimal) << describe_manifest_issue(minimal.error());
  // An absent timestamp or URL has no value, while absent lists come back empty.
  EXPECT_FALSE(minimal->listed_at);
  EXPECT_TRUE(minimal->requirements.empty());
  EXPECT_TRUE(minimal->tags.empty());
  EXPECT_FALSE(minimal->site_url);

  // The edits belong together: a bundle needs bundle_items and a scheduled product needs
  // publish_at, so leaving out either one would make the document invalid. The schema version
  // given as 1.0 shows that a floating-point number equal to 1 is accepted.
  auto scheduled_bundle = parse_product_manifest(edited(
      valid_product(), {set("/kind", "bundle"), set("/status", "scheduled"),
                        set("/publish_at", "2026-11-01T09:00:00.5Z"),
                        set("/bundle_items", {"a", "b", "c"}), set("/schema_version", 1.0)}));
  ASSERT_TRUE(scheduled_bundle) << describe_manifest_issue(scheduled_bundle.error());
  EXPECT_EQ(scheduled_bundle->bundle_items, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(scheduled_bundle->publish_at);
  // The fraction is stored in nanoseconds: ".5" is half a second, thus 500,000,000.
  EXPECT_EQ(scheduled_bundle->publish_at->nanos, 500'000'000u);
}

// A row with one edit tests a rule by itself; a row with two broken rules tests which one wins.
// Removing schema_version while adding "zzz" must report the missing version, and removing media
// while adding "extra" must report the missing member, so missing members go before unknown ones.
// With "zeta" and "alpha" both unknown, "alpha" is reported although it is set second.
TEST(ProductManifest, ReportsTheFirstBrokenRule) {
  // The line feed is the character U+000A that the expected message names; a title has to stay on
  // one line.
  const std::string title_lf = "Two\nlines";
  // Rows hold the edits and then the expected code, pointer and message. Length cases go one past
  // the limit: 81 characters for a title, 121 for a requirement, 33 for a tag. Problems inside a
  // list point at the element, as in "/tags/1", while a wrong item count or a duplicate points at
  // the list. A member set to null counts as present, so it fails on its type. A pointer keeps its
  // escapes, as in "/a~1b", but the message shows the plain name "a/b".
  const IssueCase cases[] = {
      // Document level, in checking order.
      {{remove("/schema_version"), set("/zzz", 1)},
       Code::missing_field,
       "/schema_version",
       "missing required field \"schema_version\""},
      {{set("/schema_version", 2), remove("/title")},
       Code::unsupported_schema_version,
       "/schema_version",
       "unsupported schema_version 2; this build understands 1"},
      {{remove("/media"), set("/extra", 1)},
       Code::missing_field,
       "/media",
       "missing required field \"media\""},
      {{set("/zeta", 1), set("/alpha", 1)},
       Code::unknown_field,
       "/alpha",
       "unknown field \"alpha\""},
      {{set("/a~1b", 1)}, Code::unknown_field, "/a~1b", "unknown field \"a/b\""},
      // Members, in reading order.
      {{set("/product_id", "Demo"), set("/title", 5)},
       Code::invalid_value,
       "/product_id",
       "product_id must be 1-64 lowercase letters, digits or inner hyphens"},
      {{set("/title", std::string(81, 'x'))},
       Code::invalid_value,
       "/title",
       "text is longer than 80 characters"},
      {{set("/title", title_lf)}, Code::invalid_value, "/title", "character U+000A is not allowed"},
      {{set("/title", "<b>x</b>")},
       Code::unsafe_markup,
       "/title",
       "HTML is not allowed: '<' cannot be followed by a letter, '/', '!' or '?'"},
      {{set("/kind", "Plugin")}, Code::invalid_value, "/kind", "unsupported kind \"Plugin\""},
      {{set("/category", "synth")},
       Code::invalid_value,
       "/category",
       "unsupported category \"synth\""},
      {{set("/access", nullptr)}, Code::invalid_value, "/access", "unsupported access null"},
      {{set("/status", " published")},
       Code::invalid_value,
       "/status",
       "unsupported status \" published\""},
      {{set("/status", "scheduled"), set("/publish_at", "2026-11-01 09:00:00Z")},
       Code::invalid_value,
       "/publish_at",
       "publish_at must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/listed_at", nullptr)}, Code::invalid_value, "/listed_at", "must be a string"},
      {{set("/summary", "  ")}, Code::invalid_value, "/summary", "text must not be blank"},
      {{set("/description", "[x](https://evil.example/)")},
       Code::disallowed_link,
       "/description",
       "links must point to https URLs on an allowlisted host"},
      {{set("/formats", Json::array())},
       Code::invalid_value,
       "/formats",
       "must contain between 1 and 4 items"},
      {{set("/formats", {"vst3", "VST3"})},
       Code::invalid_value,
       "/formats/1",
       "unsupported format \"VST3\""},
      {{set("/formats", {"vst3", 3})}, Code::invalid_value, "/formats/1", "unsupported format 3"},
      {{set("/formats", {"au", "au"})}, Code::invalid_value, "/formats", "items must be unique"},
      {{set("/requirements", {"ok", 7})},
       Code::invalid_value,
       "/requirements/1",
       "must be a string"},
      {{set("/requirements", {std::string(121, 'r')})},
       Code::invalid_value,
       "/requirements/0",
       "text is longer than 120 characters"},
      {{set("/requirements", nullptr)}, Code::invalid_value, "/requirements", "must be an array"},
      {{set("/tags", {"ok", "Bad"})},
       Code::invalid_value,
       "/tags/1",
       "tags are 1-32 lowercase letters, digits or inner hyphens"},
      {{set("/tags", {std::string(33, 't')})},
       Code::invalid_value,
       "/tags/0",
       "tags are 1-32 lowercase letters, digits or inner hyphens"},
      {{set("/tags", {"a", "a"})}, Code::invalid_value, "/tags", "items must be unique"},
      {{set("/media", Json::array())}, Code::invalid_value, "/media", "must be an object"},
      {{remove("/media/gallery")},
       Code::missing_field,
       "/media/gallery",
       "missing required field \"gallery\""},
      {{set("/media/icon/width", 64)},
       Code::unknown_field,
       "/media/icon/width",
       "unknown field \"width\""},
      {{set("/media/icon/reference", "../icon.png")},
       Code::unsafe_reference,
       "/media/icon/reference",
       "reference must be relative '/'-separated segments of [A-Za-z0-9._-] starting with a "
       "letter or digit"},
      {{set("/media/gallery/0/alt", "")},
       Code::invalid_value,
       "/media/gallery/0/alt",
       "text must not be blank"},
      {{set("/media/gallery", Json::array({"x"}))},
       Code::invalid_value,
       "/media/gallery/0",
       "must be an object"},
      {{set("/site_product_slug", "Demo")},
       Code::invalid_value,
       "/site_product_slug",
       "site_product_slug must be 1-64 lowercase letters, digits or inner hyphens"},
      {{set("/site_url", "https://evil.example/p")},
       Code::disallowed_link,
       "/site_url",
       "must be an https URL on an allowlisted host"},
      {{set("/site_url", "http://www.harventa.example/p")},
       Code::disallowed_link,
       "/site_url",
       "must be an https URL on an allowlisted host"},
      {{set("/kind", "bundle"), set("/bundle_items", {"one"})},
       Code::invalid_value,
       "/bundle_items",
       "must contain between 2 and 32 items"},
      {{set("/bundle_items", Json::array())},
       Code::invalid_value,
       "/bundle_items",
       "must contain between 2 and 32 items"},
      {{set("/kind", "bundle"), set("/bundle_items", {"a", "B"})},
       Code::invalid_value,
       "/bundle_items/1",
       "bundle items are product identifiers"},
      {{set("/kind", "bundle"), set("/bundle_items", {"a", "a"})},
       Code::invalid_value,
       "/bundle_items",
       "items must be unique"},
      // Rules between members come last.
      {{set("/status", "scheduled"), set("/tags", {"BAD"})},
       Code::invalid_value,
       "/tags/0",
       "tags are 1-32 lowercase letters, digits or inner hyphens"},
      {{set("/status", "scheduled")},
       Code::missing_field,
       "/publish_at",
       "a scheduled product needs publish_at"},
      {{set("/publish_at", "2026-11-01T09:00:00Z")},
       Code::invalid_value,
       "/publish_at",
       "publish_at is allowed only for scheduled products"},
      {{set("/kind", "bundle")},
       Code::missing_field,
       "/bundle_items",
       "a bundle lists its products in bundle_items"},
      {{set("/bundle_items", {"a", "b"})},
       Code::invalid_value,
       "/bundle_items",
       "bundle_items is allowed only for bundles"},
      {{set("/kind", "bundle"), set("/publish_at", "2026-11-01T09:00:00Z")},
       Code::invalid_value,
       "/publish_at",
       "publish_at is allowed only for scheduled products"},
  };
  // The last rows depend on the order of the final checks. A bundle with publish_at but no
  // bundle_items breaks both rules between members, and the publish_at issue is expected because
  // check_publication() runs before check_bundle(). Likewise a scheduled product with the tag
  // "BAD" and no publish_at must report the tag, since tags are read earlier. Moving a check in
  // the reader can therefore fail a row here even though the same documents are still refused.
  test_support::expect_issues(parse_product_manifest, valid_product(), cases);
}

}  // namespace
}  // namespace harventa::core
