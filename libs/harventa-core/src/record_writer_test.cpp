/*
 * Checks that the JSON text written directly by TextOut equals the text serialized from the Json
 * value that ValueOut builds. The first and last tests go through the records' to_json_text and
 * to_json, while the middle one calls record_text and record_value on plain lists of strings. No
 * expected JSON is spelled out, so a key or value missing from both forms goes unnoticed here;
 * only a difference between the two fails.
 */
#include "record_writer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "harventa/core/account_records.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/download_records.hpp"
#include "harventa/core/ipc_error.hpp"
#include "harventa/core/rich_text.hpp"
#include "harventa/core/settings_records.hpp"
#include "harventa/core/status_records.hpp"

namespace harventa::core {
namespace {

// Works for a single record as well as for a list of them. The name tells which call failed, but
// not which of the two texts was in use.
template <class T>
void expect_same_text(const T& record, const char* name) {
  EXPECT_EQ(to_json_text(record), write_json(to_json(record))) << name;
}

// Texts that exercise every escape, non-ASCII letters and broken UTF-8.
const std::string kAwkward = "Quote \" back\\slash \b\f\n\r\t \x01\x1f\x7f \u00e8\u20ac\U0001F3B5";
// In order: a two-byte lead followed by "(", a three-byte sequence without its last byte, a
// four-byte one without its last byte, a byte that UTF-8 never uses, and the encoding of a
// surrogate, which UTF-8 forbids.
const std::string kBroken =
    std::string("ok \xC3\x28 \xE2\x82 \xF0\x9F\x8E end \xFF") + "\xED\xA0\x80";

// The text under test goes into the title, the summary and the middle field of the icon, so that
// it stands between other keys and the separators after an escaped text are compared too.
ProductCard card(const std::string& text) {
  ProductCard built;
  built.product_id = "p1";
  built.title = text;
  built.summary = text;
  built.formats = {PluginFormat::vst3, PluginFormat::clap};
  built.platforms = {Os::windows};
  built.icon = {"media/icon.png", text, "hvtmedia://localhost/media/icon.png"};
  built.badges = {Badge::new_, Badge::free};
  built.actions = {ProductState::not_compatible,
                   {PrimaryAction::not_compatible, false},
                   {SecondaryAction::view_on_site},
                   {.code = ActionReasonCode::os_too_old, .required = "11.0"},
                   "1.0.0",
                   std::nullopt};
  built.listed_at = "2026-10-20T09:00:00.5Z";
  return built;
}

TEST(RecordText, EqualsTheWrittenValueForEveryResult) {
  // The braces copy both strings into a list that lives until the loop ends, so the reference
  // stays valid in each pass.
  for (const std::string& text : {kAwkward, kBroken}) {
    // What the parser makes of the text, markup or broken bytes included, is not checked here; the
    // two outputs only have to agree on the result.
    RichText rich =
        parse_rich_text("**" + text + "** [a](https://www.harventa.example/x)\n\n- one\n- two");
    DataSource source{true, true, text, CatalogOrigin::cache};
    AnnouncementView announcement{"a1",
                                  AnnouncementKind::update,
                                  text,
                                  rich,
                                  "p1",
                                  AnnouncementExternalLink{"https://harventa.example/"},
                                  MediaRef{"media/a.png", text, std::nullopt},
                                  true,
                                  "2026-10-01T00:00:00Z",
                                  std::nullopt};
    // The empty list just before the source closes right after it opens. TextOut must then still
    // put a comma before the next key, which is why close() clears first_.
    ProductDetail detail{card(text),
                         rich,
                         {MediaRef{"demo/s.png", text, std::nullopt}},
                         {text},
                         {"tag"},
                         {{Os::macos, Arch::universal, std::nullopt, "1.0.0", Channel::beta, true}},
                         {{"1.0.0", Channel::stable, "2026-10-01T00:00:00Z", rich},
                          {"0.9.0", Channel::beta, "2026-09-01T00:00:00Z", std::nullopt}},
                         {{"p2", text}},
                         {},
                         source};
    expect_same_text(detail, "product detail");
    expect_same_text(card(text).actions, "actions");
    expect_same_text(CatalogPage{{card(text), card("second")}, 2, source}, "catalog page");
    expect_same_text(
        Home{{announcement}, {card(text)}, {}, {card(text)}, {}, {announcement}, source}, "home");
    // The second copy switches to another link alternative and has an end date, so that one list
    // holds both shapes of the record.
    std::vector<AnnouncementView> announcements{announcement, announcement};
    announcements[1].link = AnnouncementProductLink{"p1"};
    announcements[1].ends_at = "2026-11-01T00:00:00Z";
    expect_same_text(announcements, "announcements");
    expect_same_text(Session{SessionSignedIn{text, true}}, "session");
    expect_same_text(
        LibraryPage{SessionExpired{text},
                    {{card(text), EntitlementState::revoked, EntitlementSource::purchase},
                     {card(text), EntitlementState::signed_out, std::nullopt}},
                    source},
        "library");
    DownloadTask task{
        "task-1", "p1", text, "1.0.0",      DownloadKind::update,       DownloadState::failed,
        10,       20,   0,    std::nullopt, DownloadTaskError::network, true};
    expect_same_text(task, "task");
    expect_same_text(std::vector<DownloadTask>{task, task}, "tasks");
    expect_same_text(Settings{.download_dir = text}, "settings");
    // The long number is the largest 64-bit unsigned value. SizeOut starts at one digit and
    // divides by ten 19 times, so it has to count 20.
    expect_same_text(
        CatalogStatus{CatalogOrigin::live, CatalogConnection::online, text, std::nullopt,
                      18'446'744'073'709'551'615u, "local", text, 3, true},
        "catalog status");
    expect_same_text(DevState{.latency_ms = 5'000, .demo_clock = text}, "dev state");
    expect_same_text(AppInfo{text, "1.0.1", "com.harventa.desktop", BuildChannel::dev, false},
                     "app");
    expect_same_text(OpenProductResult{text, true}, "open product");
    expect_same_text(OpenLinkResult{text, false, true}, "open link");
    expect_same_text(
        IpcError{IpcErrorCode::invalid_input, false, {{"invalid_value", text, 7}, {"x", "/y", {}}}},
        "error");
  }
}

// Texts are scanned eight bytes at a time: every length around a word, with
// a byte that needs an escape or a UTF-8 sequence (whole, broken or cut by the
// end) at every position, and all of them in one list, which outgrows the
// room counted for it.
TEST(RecordText, EveryPositionOfAnEscapeOrSequenceInShortTexts) {
  const std::vector<std::string> inserts = {"\"",         "\\",   "\n",       "\x01",
                                            "\x1f",       "\x7f", "\u00e8",   "\u20ac",
                                            "\U0001F3B5", "\xC3", "\xE2\x82", "\xED\xA0\x80"};
  std::vector<std::string> all;
  // Up to 17 filler letters reach one past two whole words of eight, and the insert adds one to
  // four bytes. With `at` equal to `length` the insert ends the text, so a cut sequence meets the
  // end instead of a letter.
  for (std::size_t length = 0; length <= 17; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string& insert : inserts) {
        std::string text = std::string(at, 'a') + insert + std::string(length - at, 'b');
        std::vector<std::string> one{text};
        // The message is built only on failure. It dumps the text as pure ASCII to make control
        // bytes visible, and replaces broken UTF-8 because the library's default handler would
        // throw on it.
        EXPECT_EQ(record_text(one), write_json(record_value(one)))
            << Json(text).dump(-1, ' ', true, nlohmann::detail::error_handler_t::replace);
        // Moved only now, since the failure message above still reads the text.
        all.push_back(std::move(text));
      }
    }
    // Texts without any insert, the empty one included, so that the list also has entries that
    // need no escape.
    all.push_back(std::string(length, 'c'));
  }
  // 171 of these texts hold \x01, and each of its escapes takes five bytes more than SizeOut
  // counted. These 855 bytes alone exceed the eight spare ones, so TextOut has to grow in the
  // middle of writing.
  EXPECT_EQ(record_text(all), write_json(record_value(all)));
}

// Covers the case where nothing comes between an opening and a closing bracket, at the top level
// and inside a record.
TEST(RecordText, EmptyListsAndRecords) {
  expect_same_text(std::vector<DownloadTask>{}, "no tasks");
  expect_same_text(std::vector<AnnouncementView>{}, "no announcements");
  expect_same_text(Session{SessionUnavailable{}}, "unavailable");
  expect_same_text(Home{}, "empty home");
}

}  // namespace
}  // namespace harventa::core
