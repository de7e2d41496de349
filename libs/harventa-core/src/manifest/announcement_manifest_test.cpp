/*
 * Tests the announcement parser by editing one valid document. The first test reads that document
 * unchanged, the second changes it into other valid shapes, and the third breaks it in many ways
 * and states the exact code, path and message for each. Paths are JSON pointers, both in the edits
 * and in the reported issues, so a case usually names the same place twice.
 */
#include "harventa/core/manifest/announcement_manifest.hpp"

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
using test_support::valid_announcement;

TEST(AnnouncementManifest, ReadsAValidDocument) {
  auto announcement = parse_announcement(valid_announcement());
  // Stops the test on failure, because the lines below dereference the result, which is allowed
  // only when it holds a value.
  ASSERT_TRUE(announcement) << describe_manifest_issue(announcement.error());
  EXPECT_EQ(announcement->announcement_id, "ann-velluto-1-2");
  EXPECT_EQ(announcement->kind, AnnouncementKind::update);
  EXPECT_EQ(announcement->audience, AnnouncementAudience::product_owners);
  // Comparing an optional with a plain value is false when it is empty, so this also checks
  // presence. The image is looked into through its pointer operator and therefore needs the
  // assertion of its own below.
  EXPECT_EQ(announcement->product_id, "demo-velluto-comp");
  EXPECT_EQ(announcement->link, AnnouncementLink(AnnouncementProductLink{"demo-velluto-comp"}));
  ASSERT_TRUE(announcement->image);
  EXPECT_EQ(announcement->image->reference, "demo/announcements/ann-velluto-1-2.png");
  EXPECT_EQ(announcement->priority, 60);
  EXPECT_EQ(announcement->starts_at.text, "2026-10-21T09:00:00Z");
  EXPECT_FALSE(announcement->ends_at);
}

TEST(AnnouncementManifest, ReadsOtherShapes) {
  // The edits depend on each other: product_id can go only because the audience changes to "all",
  // as the valid document is addressed to product owners. The link is replaced whole, since adding
  // a url to the product link would leave both members in it and be refused.
  auto external = parse_announcement(edited(
      valid_announcement(),
      {set("/audience", "all"), remove("/product_id"), remove("/image"),
       set("/link", {{"kind", "external"}, {"url", "https://www.harventa-demo.example/desktop"}}),
       set("/priority", 100.0), set("/ends_at", "2026-01-01T00:00:00Z"), set("/featured", true)}));
  ASSERT_TRUE(external) << describe_manifest_issue(external.error());
  EXPECT_EQ(
      external->link,
      AnnouncementLink(AnnouncementExternalLink{"https://www.harventa-demo.example/desktop"}));
  // The priority was given as 100.0, so a floating point number with a whole value is accepted as
  // an integer, here at the upper limit.
  EXPECT_EQ(external->priority, 100);
  ASSERT_TRUE(external->ends_at);  // an end before the start is kept as written
  EXPECT_LT(*external->ends_at, external->starts_at);

  // With the audience still set to product owners, this shows that their rule asks for product_id
  // alone and not for a link.
  auto owners_without_link = parse_announcement(edited(valid_announcement(), {remove("/link")}));
  ASSERT_TRUE(owners_without_link);
  EXPECT_FALSE(owners_without_link->link);
}

TEST(AnnouncementManifest, ReportsTheFirstBrokenRule) {
  // Limits are tested one step outside: 121 characters for a title of at most 120, 4001 for a body
  // of at most 4000, and 101 and -1 for a priority from 0 to 100. Setting "/link/url" keeps the
  // product_id of the valid link, so that case hits the rule against having both. The link with
  // only a url is reported for its missing kind, because the required keys are checked before the
  // form is chosen. The last two cases fix the order: the missing product_id is reported only when
  // no member is at fault.
  const IssueCase cases[] = {
      {{remove("/starts_at")},
       Code::missing_field,
       "/starts_at",
       "missing required field \"starts_at\""},
      {{set("/pinned", true)}, Code::unknown_field, "/pinned", "unknown field \"pinned\""},
      {{set("/announcement_id", "Ann")},
       Code::invalid_value,
       "/announcement_id",
       "announcement_id must be 1-64 lowercase letters, digits or inner hyphens"},
      {{set("/kind", "promo")}, Code::invalid_value, "/kind", "unsupported kind \"promo\""},
      {{set("/status", "archived")},
       Code::invalid_value,
       "/status",
       "unsupported status \"archived\""},
      {{set("/language", "de")}, Code::invalid_value, "/language", "unsupported language \"de\""},
      {{set("/audience", "everyone")},
       Code::invalid_value,
       "/audience",
       "unsupported audience \"everyone\""},
      {{set("/title", std::string(121, 't'))},
       Code::invalid_value,
       "/title",
       "text is longer than 120 characters"},
      {{set("/body", "see [x](https://evil.example/)")},
       Code::disallowed_link,
       "/body",
       "links must point to https URLs on an allowlisted host"},
      {{set("/body", std::string(4001, 'b'))},
       Code::invalid_value,
       "/body",
       "text is longer than 4000 characters"},
      {{set("/product_id", "Velluto")},
       Code::invalid_value,
       "/product_id",
       "product_id must be 1-64 lowercase letters, digits or inner hyphens"},
      {{set("/link", "demo-velluto-comp")}, Code::invalid_value, "/link", "must be an object"},
      {{set("/link/url", "https://www.harventa.example/")},
       Code::invalid_value,
       "/link/url",
       "a product link has no url"},
      {{set("/link", {{"kind", "external"}})},
       Code::missing_field,
       "/link/url",
       "an external link needs url"},
      {{set("/link", {{"kind", "external"}, {"url", "x"}, {"product_id", "a"}})},
       Code::invalid_value,
       "/link/product_id",
       "an external link has no product_id"},
      {{set("/link", {{"kind", "external"}, {"url", "http://www.harventa.example/"}})},
       Code::disallowed_link,
       "/link/url",
       "must be an https URL on an allowlisted host"},
      {{set("/link", {{"kind", "product"}})},
       Code::missing_field,
       "/link/product_id",
       "a product link needs product_id"},
      {{set("/link/product_id", "Bad")},
       Code::invalid_value,
       "/link/product_id",
       "product_id must be 1-64 lowercase letters, digits or inner hyphens"},
      {{set("/link", {{"kind", "page"}})},
       Code::invalid_value,
       "/link/kind",
       "unsupported link kind \"page\""},
      {{set("/link", {{"kind", "pa\"ge"}})},
       Code::invalid_value,
       "/link/kind",
       "unsupported link kind \"pa\\\"ge\""},
      {{set("/link", {{"kind", 1}})}, Code::invalid_value, "/link/kind", "must be a string"},
      {{set("/link", {{"url", "https://www.harventa.example/"}})},
       Code::missing_field,
       "/link/kind",
       "missing required field \"kind\""},
      {{set("/link/label", "More")}, Code::unknown_field, "/link/label", "unknown field \"label\""},
      {{set("/image/alt", 5)}, Code::invalid_value, "/image/alt", "must be a string"},
      {{set("/featured", "true")}, Code::invalid_value, "/featured", "must be a boolean"},
      {{set("/priority", 101)},
       Code::invalid_value,
       "/priority",
       "must be an integer between 0 and 100"},
      {{set("/priority", -1)},
       Code::invalid_value,
       "/priority",
       "must be an integer between 0 and 100"},
      {{set("/starts_at", "2026-10-21T09:00:00z")},
       Code::invalid_value,
       "/starts_at",
       "starts_at must be an RFC 3339 UTC timestamp ending in Z"},
      {{set("/ends_at", nullptr)}, Code::invalid_value, "/ends_at", "must be a string"},
      // The audience rule comes after every member, even with a product link.
      {{remove("/product_id")},
       Code::missing_field,
       "/product_id",
       "an announcement for product owners needs product_id"},
      {{remove("/product_id"), set("/priority", 500)},
       Code::invalid_value,
       "/priority",
       "must be an integer between 0 and 100"},
  };
  // The cases rely on details of this valid document. Removing product_id alone breaks it only
  // because its audience is product owners, and "/link/product_id" can be spoiled by a single edit
  // only because its link is a product link. Changing the base can therefore change which rule a
  // case meets.
  test_support::expect_issues(parse_announcement, valid_announcement(), cases);
}

}  // namespace
}  // namespace harventa::core
