/*
 * Pins the exact JSON text of the catalog records: key order, enumeration names, nulls, empty
 * lists and nesting. Each test builds a record, turns it into a Json value with to_json and
 * compares the result of write_json with a literal. The bare card and the live source are shared
 * fixtures, each paired with its expected text, and the larger records splice those texts into
 * their own. A change to a shared fixture therefore has to be made in its text too, or several
 * tests fail at once.
 */
#include "harventa/core/catalog_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

// Sets the members that need a definite value and leaves the lists and the optional members at
// their defaults, so that the expected text shows what a record writes when nothing is there.
ProductCard bare_card() {
  ProductCard card;
  card.product_id = "p1";
  card.title = "Tape";
  card.kind = ProductKind::plugin;
  card.category = Category::delay;
  card.summary = "s";
  card.icon = MediaRef{"demo/icon.png", "icon", std::nullopt};
  card.actions.state = ProductState::ownership_unknown;
  card.actions.primary = ActionButton{PrimaryAction::sign_in, true};
  card.actions.reason = ActionReason{.code = ActionReasonCode::signed_out};
  return card;
}

// Must match bare_card() key for key. It is also embedded in the expected text of the detail and
// home tests, so it has to remain one complete object with no surrounding spaces.
const char* const kBareCard =
    R"({"product_id":"p1","title":"Tape","kind":"plugin","category":"delay","summary":"s",)"
    R"("formats":[],"platforms":[],"icon":{"reference":"demo/icon.png","alt":"icon","url":null},)"
    R"("badges":[],"actions":{"state":"ownership_unknown","primary":{"action":"sign_in",)"
    R"("enabled":true},"secondary":[],"reason":{"code":"signed_out"},"installed_version":null,)"
    R"("available_version":null},"listed_at":null,"site_url":null})";

// The values are positional: synthetic is true and offline is false. Two neighbouring bools of
// different value make a swap of those members show up in the text.
DataSource live_source() { return {true, false, "2026-10-23T12:00:00Z", CatalogOrigin::live}; }
const char* const kLiveSource =
    R"({"synthetic":true,"offline":false,"fetched_at":"2026-10-23T12:00:00Z","origin":"live"})";

// Absent values keep their keys: installed_version, available_version, listed_at, site_url and the
// icon's url are null, while formats, platforms, badges and secondary are [].
TEST(CatalogRecords, BareCardWritesEveryKeyWithNullsAndEmptyLists) {
  EXPECT_EQ(write_json(to_json(bare_card())), kBareCard);
}

// Fills everything the bare card leaves empty, and gives the lists two or more elements so that
// their order is checked as well.
TEST(CatalogRecords, FullCardKeepsDeclaredOrderAndEnumerationNames) {
  ProductCard card = bare_card();
  card.kind = ProductKind::bundle;
  card.category = Category::restoration;
  card.formats = {PluginFormat::vst3, PluginFormat::clap};
  card.platforms = {Os::windows, Os::macos};
  card.icon.reference = "media/ab";
  card.icon.url = "http://hvtmedia.localhost/media/ab";
  // The enumerator has a trailing underscore because new is a C++ keyword; the written name is
  // plain "new".
  card.badges = {Badge::new_, Badge::beta, Badge::free, Badge::archived};
  card.actions = ProductActions{ProductState::updatable,
                                {PrimaryAction::update, false},
                                {SecondaryAction::view_on_site, SecondaryAction::cancel_download},
                                {.code = ActionReasonCode::update_available},
                                "1.0.0",
                                "1.1.0-beta.1"};
  card.listed_at = "2026-01-02T03:04:05Z";
  card.site_url = "https://example.test/p1";
  EXPECT_EQ(
      write_json(to_json(card)),
      R"({"product_id":"p1","title":"Tape","kind":"bundle","category":"restoration",)"
      R"("summary":"s","formats":["vst3","clap"],"platforms":["windows","macos"],)"
      R"("icon":{"reference":"media/ab","alt":"icon","url":"http://hvtmedia.localhost/media/ab"},)"
      R"("badges":["new","beta","free","archived"],"actions":{"state":"updatable",)"
      R"("primary":{"action":"update","enabled":false},"secondary":["view_on_site",)"
      R"("cancel_download"],"reason":{"code":"update_available"},"installed_version":"1.0.0",)"
      R"("available_version":"1.1.0-beta.1"},"listed_at":"2026-01-02T03:04:05Z",)"
      R"("site_url":"https://example.test/p1"})");
}

// Covers the three codes that carry a detail and one that does not. Each case is compared as whole
// text, so a stray key fails the test just as a missing one does.
TEST(CatalogRecords, ReasonWritesOnlyTheFieldOfItsCode) {
  struct Case {
    ActionReason reason;
    const char* json;
  };
  const Case cases[] = {
      {{.code = ActionReasonCode::no_build_for_os, .os = Os::macos},
       R"({"code":"no_build_for_os","os":"macos"})"},
      {{.code = ActionReasonCode::architecture_not_supported, .arch = HostArch::arm64},
       R"({"code":"architecture_not_supported","arch":"arm64"})"},
      {{.code = ActionReasonCode::os_too_old, .required = "10.0.22000"},
       R"({"code":"os_too_old","required":"10.0.22000"})"},
      // Fields that do not belong to the code are left out.
      {{.code = ActionReasonCode::installing, .os = Os::macos, .required = "x"},
       R"({"code":"installing"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(write_json(to_json(c.reason)), c.json);
}

// Checks the tags of the rich text nodes and how they nest. A line break has a type and nothing
// else, whereas strong, emphasis and link wrap a content array of further nodes.
TEST(CatalogRecords, RichTextShapes) {
  // The bool of a list is its ordered flag. Each item is itself an array of nodes with no object
  // around it, so the first list, with items a and b, becomes "items":[[a],[b]], where b sits
  // inside an emphasis node.
  const RichText text{{
      RichParagraph{{RichTextRun{"plain "}, RichStrong{{RichTextRun{"bold"}}}, RichLineBreak{}}},
      RichList{false, {{RichTextRun{"a"}}, {RichEmphasis{{RichTextRun{"b"}}}}}},
      RichList{true, {{RichLink{"https://example.test/", {RichTextRun{"site"}}}}}},
  }};
  EXPECT_EQ(
      write_json(to_json(text)),
      R"({"blocks":[{"type":"paragraph","content":[{"type":"text","text":"plain "},)"
      R"({"type":"strong","content":[{"type":"text","text":"bold"}]},{"type":"line_break"}]},)"
      R"({"type":"list","ordered":false,"items":[[{"type":"text","text":"a"}],)"
      R"([{"type":"emphasis","content":[{"type":"text","text":"b"}]}]]},)"
      R"({"type":"list","ordered":true,"items":[[{"type":"link",)"
      R"("href":"https://example.test/","content":[{"type":"text","text":"site"}]}]]}]})");
  EXPECT_EQ(write_json(to_json(RichText{})), R"({"blocks":[]})");
}

// The two builds and the two changelog entries are chosen in pairs, one with its optional value
// and one without: min_os is "12.0" and then null, notes is null and then a paragraph.
TEST(CatalogRecords, DetailAndChangelog) {
  ProductDetail detail;
  detail.card = bare_card();
  detail.requirements = {"Windows 10"};
  detail.compatibility = {{Os::macos, Arch::universal, "12.0", "2.0.0", Channel::beta, true},
                          {Os::windows, Arch::x64, std::nullopt, "1.0.0", Channel::stable, false}};
  detail.changelog = {{"2.0.0", Channel::beta, "2026-01-01T00:00:00Z", std::nullopt},
                      {"1.0.0", Channel::stable, "2025-01-01T00:00:00Z",
                       RichText{{RichParagraph{{RichTextRun{"n"}}}}}}};
  detail.bundle_items = {{"p2", "Two"}};
  detail.source = live_source();
  // The first literal is wrapped in std::string because kBareCard is a pointer, and two character
  // pointers cannot be added. Adjacent raw literals are joined by the compiler before any + is
  // applied.
  EXPECT_EQ(
      write_json(to_json(detail)),
      std::string(R"({"card":)") + kBareCard +
          R"(,"description":{"blocks":[]},"gallery":[],"requirements":["Windows 10"],"tags":[],)"
          R"("compatibility":[{"os":"macos","arch":"universal","min_os":"12.0","version":"2.0.0",)"
          R"("channel":"beta","this_machine":true},{"os":"windows","arch":"x64","min_os":null,)"
          R"("version":"1.0.0","channel":"stable","this_machine":false}],)"
          R"("changelog":[{"version":"2.0.0","channel":"beta","published_at":)"
          R"("2026-01-01T00:00:00Z","notes":null},{"version":"1.0.0","channel":"stable",)"
          R"("published_at":"2025-01-01T00:00:00Z","notes":{"blocks":[{"type":"paragraph",)"
          R"("content":[{"type":"text","text":"n"}]}]}}],"bundle_items":[{"product_id":"p2",)"
          R"("title":"Two"}],"included_in":[],"source":)" +
          kLiveSource + "}");
}

TEST(CatalogRecords, CatalogPageTotalIsAPlainNumber) {
  // 4294967295 is the largest unsigned 32-bit value. Passing through a signed 32-bit integer would
  // turn it into -1, so the expected digits show that it stays unsigned. The items list is empty,
  // which also shows that total is not counted from it.
  const CatalogPage page{{}, 4294967295u, live_source()};
  EXPECT_EQ(write_json(to_json(page)),
            std::string(R"({"items":[],"total":4294967295,"source":)") + kLiveSource + "}");
}

TEST(CatalogRecords, AnnouncementsAndHome) {
  // The three nullopt values in a row are product_id, link and image, and the last one is ends_at.
  // The empty braces are the body, which is written as {"blocks":[]} and not as null.
  AnnouncementView plain{"a1",
                         AnnouncementKind::new_product,
                         "T",
                         {},
                         std::nullopt,
                         std::nullopt,
                         std::nullopt,
                         false,
                         "2026-01-01T00:00:00Z",
                         std::nullopt};
  const char* const plain_json =
      R"({"announcement_id":"a1","kind":"new_product","title":"T","body":{"blocks":[]},)"
      R"("product_id":null,"link":null,"image":null,"featured":false,)"
      R"("starts_at":"2026-01-01T00:00:00Z","ends_at":null})";
  EXPECT_EQ(write_json(to_json(plain)), plain_json);

  // Copied from plain, so the id, title, body and starts_at stay the same and the new text differs
  // only through the members set below.
  AnnouncementView linked = plain;
  linked.kind = AnnouncementKind::maintenance;
  linked.product_id = "p1";
  linked.link = AnnouncementExternalLink{"https://example.test/x"};
  linked.image = MediaRef{"media/x", "alt", std::nullopt};
  linked.featured = true;
  linked.ends_at = "2026-02-01T00:00:00Z";
  // "kind" appears at two levels: the outer one is the kind of announcement, the one inside link
  // tells the type of link.
  EXPECT_EQ(write_json(to_json(linked)),
            R"({"announcement_id":"a1","kind":"maintenance","title":"T","body":{"blocks":[]},)"
            R"("product_id":"p1","link":{"kind":"external","url":"https://example.test/x"},)"
            R"("image":{"reference":"media/x","alt":"alt","url":null},"featured":true,)"
            R"("starts_at":"2026-01-01T00:00:00Z","ends_at":"2026-02-01T00:00:00Z"})");
  // Covers the product branch of the link, since the announcement above uses the external one.
  EXPECT_EQ(write_json(to_json(AnnouncementLink{AnnouncementProductLink{"p9"}})),
            R"({"kind":"product","product_id":"p9"})");
  EXPECT_EQ(write_json(to_json(std::vector<AnnouncementView>{})), "[]");
  EXPECT_EQ(write_json(to_json(std::vector<AnnouncementView>{plain})),
            std::string("[") + plain_json + "]");

  // Fills one announcement section and one card section and leaves the rest empty, so each record
  // type is seen inside an array and the unused sections are seen as [].
  Home home;
  home.hero = {plain};
  home.updates = {bare_card()};
  home.source = live_source();
  EXPECT_EQ(write_json(to_json(home)), std::string(R"({"hero":[)") + plain_json +
                                           R"(],"news":[],"new_plugins":[],"updates":[)" +
                                           kBareCard +
                                           R"(],"your_products":[],"announcements":[],)"
                                           R"("source":)" +
                                           kLiveSource + "}");
}

TEST(CatalogRecords, TextIsWrittenAsUtf8AndBrokenBytesAreReplaced) {
  ProductRef ref{"p1", "Caf\xC3\xA9 \"quoted\"\n"};
  EXPECT_EQ(write_json(to_json(ref)),
            "{\"product_id\":\"p1\",\"title\":\"Caf\xC3\xA9 "
            "\\\"quoted\\\"\\n\"}");
  // The byte FF cannot occur in UTF-8. It is replaced by U+FFFD, bytes EF BF BD, so one broken
  // byte neither fails the write nor loses the text around it.
  ref.title = "bad\xFF";
  EXPECT_EQ(write_json(to_json(ref)), "{\"product_id\":\"p1\",\"title\":\"bad\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace harventa::core
