// Writes one sample of every record, union variant and argument the page
// exchanges with the native side, and every enumeration's value names, in the
// file that the page's type checks read (packages/ui/src/records.samples.json).
// The test fails when the committed file differs from what the records write
// today; HARVENTA_WRITE_RECORD_SAMPLES=1 rewrites it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "harventa/core/account_records.hpp"
#include "harventa/core/arguments.hpp"
#include "harventa/core/catalog_records.hpp"
#include "harventa/core/download_records.hpp"
#include "harventa/core/ipc_error.hpp"
#include "harventa/core/settings_records.hpp"
#include "harventa/core/status_records.hpp"
#include "harventa/testing/files.hpp"

namespace harventa::core {
namespace {

// Walks kEnumNames in table order, so a name added, renamed or moved there changes the written
// text and fails the comparison with the committed file.
template <NamedEnum E>
Json names_of() {
  Json names = Json::array();
  for (const auto name : kEnumNames<E>) names.push_back(std::string(name));
  return names;
}

// The keys are typed by hand next to the type they stand for. A new enumeration reaches the file
// only once it has a line here.
Json enumerations() {
  Json enums = Json::object();
  enums["ProductKind"] = names_of<ProductKind>();
  enums["Category"] = names_of<Category>();
  enums["PluginFormat"] = names_of<PluginFormat>();
  enums["Os"] = names_of<Os>();
  enums["Arch"] = names_of<Arch>();
  enums["HostArch"] = names_of<HostArch>();
  enums["Channel"] = names_of<Channel>();
  enums["Badge"] = names_of<Badge>();
  enums["AnnouncementKind"] = names_of<AnnouncementKind>();
  enums["CatalogOrigin"] = names_of<CatalogOrigin>();
  enums["ProductState"] = names_of<ProductState>();
  enums["PrimaryAction"] = names_of<PrimaryAction>();
  enums["SecondaryAction"] = names_of<SecondaryAction>();
  enums["ActionReasonCode"] = names_of<ActionReasonCode>();
  enums["IpcErrorCode"] = names_of<IpcErrorCode>();
  enums["EntitlementState"] = names_of<EntitlementState>();
  enums["EntitlementSource"] = names_of<EntitlementSource>();
  enums["DownloadState"] = names_of<DownloadState>();
  enums["DownloadKind"] = names_of<DownloadKind>();
  enums["DownloadTaskError"] = names_of<DownloadTaskError>();
  enums["CatalogConnection"] = names_of<CatalogConnection>();
  enums["ChannelPreference"] = names_of<ChannelPreference>();
  enums["PluginFolder"] = names_of<PluginFolder>();
  enums["UiLanguage"] = names_of<UiLanguage>();
  enums["ReduceMotion"] = names_of<ReduceMotion>();
  enums["HostPreset"] = names_of<HostPreset>();
  enums["BuildChannel"] = names_of<BuildChannel>();
  enums["OwnershipFilter"] = names_of<OwnershipFilter>();
  enums["CatalogSort"] = names_of<CatalogSort>();
  return enums;
}

// Callers name T, so each braced entry is converted to T before to_json writes it. The result is
// an array even for one sample: in samples_of<AppInfo>({{...}}) the outer braces are the list and
// the inner ones a single AppInfo.
template <class T>
Json samples_of(std::initializer_list<T> values) {
  Json list = Json::array();
  for (const T& value : values) list.push_back(to_json(value));
  return list;
}

// One paragraph holds five kinds of inline content, with runs nested inside the strong, emphasis
// and link parts. The two lists differ in their flag, so both of its values are written.
RichText every_block() {
  return {{
      RichParagraph{{RichTextRun{"Un "}, RichStrong{{RichTextRun{"compressore"}}}, RichTextRun{" "},
                     RichEmphasis{{RichTextRun{"ottico"}}}, RichLineBreak{},
                     RichLink{"https://www.harventa.example/faro", {RichTextRun{"scheda"}}}}},
      RichList{false, {{RichTextRun{"VST3"}}, {RichStrong{{RichTextRun{"CLAP"}}}}}},
      RichList{true, {{RichTextRun{"Installa"}}}},
  }};
}

// Has text and an address, while kLocalIcon has an empty text and no address. Used side by side,
// they show both forms of a MediaRef.
const MediaRef kServedIcon{"media/3f2a.webp", "Icona di Faro EQ",
                           "http://hvtmedia.localhost/media/3f2a.webp"};
const MediaRef kLocalIcon{"icons/faro.png", "", std::nullopt};
// Home uses a cache source and LibraryPage a live one, so together with this one three
// CatalogOrigin values appear in the samples.
const DataSource kSource{true, false, "2026-10-23T12:00:00Z", CatalogOrigin::embedded};

ProductActions installed_actions() {
  // Values go in by position. The two versions have the same form, so swapping them would still
  // compile and show up only as a changed file.
  return {ProductState::updatable,
          {PrimaryAction::update, true},
          {SecondaryAction::open, SecondaryAction::uninstall},
          {ActionReasonCode::update_available},
          "1.2.0",
          "1.3.0"};
}

ProductCard full_card() {
  return {"demo-faro-eq",
          "Faro EQ",
          ProductKind::plugin,
          Category::eq,
          "Equalizzatore dinamico",
          {PluginFormat::vst3, PluginFormat::clap},
          {Os::windows, Os::macos},
          kServedIcon,
          {Badge::new_, Badge::beta},
          installed_actions(),
          "2026-09-01T08:00:00Z",
          "https://www.harventa.example/faro"};
}

// Sets four fields and leaves the others at the defaults of ProductCard. Next to full_card it
// shows how untouched fields are written.
ProductCard bare_card() {
  ProductCard card;
  card.product_id = "demo-bundle";
  card.title = "Bundle";
  card.kind = ProductKind::bundle;
  card.icon = kLocalIcon;
  return card;
}

// Takes the codes from kEnumNames instead of a list of its own, so a code added to that table gets
// a sample without a change here.
std::vector<ActionReason> every_reason() {
  std::vector<ActionReason> reasons;
  for (const std::string_view name : kEnumNames<ActionReasonCode>) {
    // Dereferenced directly, so this relies on enum_from_name accepting each name in kEnumNames.
    ActionReason reason{*enum_from_name<ActionReasonCode>(name)};
    // Each reason gets the same three details whatever its code, so to_json has a value at hand
    // for whichever of them it writes.
    reason.os = Os::macos;
    reason.arch = HostArch::arm64;
    reason.required = "10.0.22000";
    reasons.push_back(reason);
  }
  return reasons;
}

// The three entries cover the link cases: a product link, an external link and none.
std::vector<AnnouncementView> announcements() {
  AnnouncementView product_news{"launch",
                                AnnouncementKind::new_product,
                                "Arriva Faro EQ",
                                every_block(),
                                "demo-faro-eq",
                                AnnouncementProductLink{"demo-faro-eq"},
                                kServedIcon,
                                true,
                                "2026-10-01T00:00:00Z",
                                "2026-12-01T00:00:00Z"};
  AnnouncementView external{
      "maintenance",          AnnouncementKind::maintenance,
      "Manutenzione",         {},
      std::nullopt,           AnnouncementExternalLink{"https://status.harventa.example/"},
      std::nullopt,           false,
      "2026-10-20T00:00:00Z", std::nullopt};
  AnnouncementView plain{
      "news", AnnouncementKind::news, "Novità",    {}, std::nullopt, std::nullopt, std::nullopt,
      false,  "2026-10-21T00:00:00Z", std::nullopt};
  // Home picks the first entry by index, so product_news has to stay in front for that sample to
  // carry a body, a link and an icon.
  return {product_news, external, plain};
}

// Maps each record's name to an array of samples. Several pair a filled record with one left at
// its defaults, so that present and absent values both appear.
Json records() {
  Json all = Json::object();
  all["AppInfo"] = samples_of<AppInfo>(
      {{"HARVENTA DESKTOP", "1.0.1", "com.harventa.desktop", BuildChannel::release, false}});
  // Each alternative becomes a Session before it is written, so the samples take the form the
  // union gives them and not that of the bare struct.
  all["Session"] = samples_of<Session>({SessionSignedOut{false}, SessionSignedIn{"Ada", true},
                                        SessionExpired{"Ada"}, SessionUnavailable{}});
  all["MediaRef"] = samples_of<MediaRef>({kServedIcon, kLocalIcon});
  // samples_of takes an initializer_list, which cannot be made from a vector filled at run time,
  // so the reasons are added in a loop.
  Json reasons = Json::array();
  for (const ActionReason& reason : every_reason()) reasons.push_back(to_json(reason));
  all["ActionReason"] = reasons;
  all["ProductActions"] = samples_of<ProductActions>({installed_actions(), ProductActions{}});
  all["ProductCard"] = samples_of<ProductCard>({full_card(), bare_card()});
  // In the nested lists one entry lacks an optional value: the macos build has nullopt in third
  // place, and release 1.2.0 has no text.
  all["ProductDetail"] = samples_of<ProductDetail>({{
      full_card(),
      every_block(),
      {kServedIcon, kLocalIcon},
      {"Windows 10 o successivo"},
      {"eq", "mastering"},
      {{Os::windows, Arch::x64, "10.0.19045", "1.3.0", Channel::stable, true},
       {Os::macos, Arch::universal, std::nullopt, "1.4.0-beta.1", Channel::beta, false}},
      {{"1.3.0", Channel::stable, "2026-10-01T00:00:00Z", every_block()},
       {"1.2.0", Channel::stable, "2026-06-01T00:00:00Z", std::nullopt}},
      {{"demo-faro-eq", "Faro EQ"}},
      {{"demo-bundle", "Bundle"}},
      kSource,
  }});
  all["CatalogPage"] = samples_of<CatalogPage>({{{full_card(), bare_card()}, 2, kSource}});
  // Passes the whole vector to to_json in one call, where samples_of goes entry by entry, so the
  // vector form is exercised too.
  all["AnnouncementView"] = to_json(announcements());
  all["Home"] = samples_of<Home>({{{announcements()[0]},
                                   {full_card()},
                                   {bare_card()},
                                   {full_card()},
                                   {},
                                   announcements(),
                                   {false, true, "2026-10-22T09:30:00Z", CatalogOrigin::cache}}});
  all["LibraryPage"] = samples_of<LibraryPage>(
      {{SessionSignedIn{"Ada", false},
        {{full_card(), EntitlementState::active, EntitlementSource::free_claim},
         {bare_card(), EntitlementState::not_owned, std::nullopt}},
        {true, false, "2026-10-23T12:00:00Z", CatalogOrigin::live}}});
  // 5000000000 and 6000000000 are above 4294967295, the largest 32-bit unsigned value, so a
  // narrower field would not compile in these braces. Both are below 2^53, so a JavaScript number
  // holds them exactly.
  all["DownloadTask"] = samples_of<DownloadTask>(
      {{"task-1", "demo-faro-eq", "Faro EQ", "1.3.0", DownloadKind::install, DownloadState::queued,
        0, 0, 0, std::nullopt, std::nullopt, true},
       {"pkg-7", "demo-faro-eq", "Faro EQ", "1.3.0", DownloadKind::update, DownloadState::failed,
        5000000000ull, 6000000000ull, 1048576, 120, DownloadTaskError::verification_failed,
        false}});
  all["CatalogStatus"] = samples_of<CatalogStatus>(
      {{CatalogOrigin::live, CatalogConnection::online, "2026-10-23T12:00:00Z",
        "2026-10-23T12:05:00Z", 42, "staging", "https://api.harventa.example", 1, true},
       CatalogStatus{}});
  all["Settings"] =
      samples_of<Settings>({{ChannelPreference::beta, true, false, true, 8000,
                             "/home/ada/.local/share/com.harventa.desktop/downloads",
                             PluginFolder::system, UiLanguage::it, ReduceMotion::on}});
  // The state carries the host as a nested record of four values, whereas the DevStatePatch sample
  // names just the preset.
  all["DevState"] =
      samples_of<DevState>({{true,
                             false,
                             250,
                             {HostPreset::macos_arm64, Os::macos, HostArch::arm64, "14.6"},
                             true,
                             false,
                             true,
                             false,
                             true,
                             "2026-10-23T12:00:00Z"}});
  all["OpenProductResult"] = samples_of<OpenProductResult>({{"demo-faro-eq", true}});
  all["OpenLinkResult"] =
      samples_of<OpenLinkResult>({{"https://www.harventa.example/", false, true}});
  // The last two samples differ in the third value of their entry: absent in one, 0 in the other.
  // A writer that tested for non-zero instead of presence would make them look alike.
  all["IpcError"] =
      samples_of<IpcError>({ipc_error(IpcErrorCode::offline),
                            {IpcErrorCode::invalid_input,
                             false,
                             {{"invalid_value", "/bandwidth_limit_kbps", std::nullopt}}},
                            {IpcErrorCode::invalid_input, false, {{"invalid_value", "/text", 0}}}});
  return all;
}

// Argument samples with every field set to something other than its default,
// read back by the native readers: a key the readers do not know would leave
// its field at the default and fail the comparison.
Json arguments() {
  Json args = Json::object();
  // A brace list whose entries are all pairs that begin with a string becomes an object, here with
  // one key. Without the outer braces it would be an array of two strings.
  args["ProductArgs"] = {{"product_id", "demo-faro-eq"}};
  args["TaskArgs"] = {{"task_id", "task-1"}};
  args["LinkArgs"] = {{"url", "https://www.harventa.example/"}};
  // The same brace rule makes {"plugin", "bundle"} an array, since its entries are plain strings
  // and not pairs. The "license" names are read back as OwnershipFilter values.
  args["CatalogQuery"] = {{"text", "eq"},         {"kinds", {"plugin", "bundle"}},
                          {"os", {"macos"}},      {"formats", {"vst3", "clap"}},
                          {"categories", {"eq"}}, {"license", {"free", "owned"}},
                          {"sort", "title"}};
  // false and 0 are values in their own right here: the reader test expects them back as false and
  // 0u.
  args["SettingsPatch"] = {{"channel", "beta"},         {"autostart", true},
                           {"notifications", false},    {"auto_download_updates", true},
                           {"bandwidth_limit_kbps", 0}, {"plugin_folder", "system"},
                           {"language", "it"},          {"reduce_motion", "off"}};
  args["DevStatePatch"] = {{"offline", true},
                           {"server_error", false},
                           {"latency_ms", 500},
                           {"host", "windows_arm64"},
                           {"large_catalog", true},
                           {"empty_account", false},
                           {"fail_next_download", true},
                           {"fail_next_verification", false},
                           {"session_expired", true}};
  return args;
}

TEST(RecordSamples, ArgumentSamplesSetEveryFieldTheReadersKnow) {
  const Json args = arguments();
  // args is const, so [] looks a key up without adding it; each name used here must be one that
  // arguments() sets.
  EXPECT_EQ(read_product_args(args["ProductArgs"]), ProductArgs{"demo-faro-eq"});
  EXPECT_EQ(read_task_args(args["TaskArgs"]), TaskArgs{"task-1"});
  EXPECT_EQ(read_link_args(args["LinkArgs"]), LinkArgs{"https://www.harventa.example/"});
  // The expected value stands in parentheses because the preprocessor does not group by braces:
  // its commas would otherwise split the macro's arguments.
  EXPECT_EQ(read_catalog_query(args["CatalogQuery"]),
            (CatalogQuery{"eq",
                          {ProductKind::plugin, ProductKind::bundle},
                          {Os::macos},
                          {PluginFormat::vst3, PluginFormat::clap},
                          {Category::eq},
                          {OwnershipFilter::free, OwnershipFilter::owned},
                          CatalogSort::title}));
  EXPECT_EQ(read_settings_patch(args["SettingsPatch"]),
            (SettingsPatch{ChannelPreference::beta, true, false, true, 0u, PluginFolder::system,
                           UiLanguage::it, ReduceMotion::off}));
  EXPECT_EQ(read_dev_state_patch(args["DevStatePatch"]),
            (DevStatePatch{true, false, 500u, HostPreset::windows_arm64, true, false, true, false,
                           true}));
}

TEST(RecordSamples, CommittedFileMatchesWhatTheRecordsWrite) {
  const char* root = std::getenv("HARVENTA_TEST_SOURCE_DIR");
  // ASSERT leaves the test at once, so a null root never reaches the path built below.
  ASSERT_NE(root, nullptr) << "HARVENTA_TEST_SOURCE_DIR names the source tree";
  const auto path = std::filesystem::path(root) / "packages/ui/src/records.samples.json";
  Json document = Json::object();
  document["enums"] = enumerations();
  document["records"] = records();
  document["arguments"] = arguments();
  // The final newline belongs to the compared text, so a committed file without it fails.
  const std::string text = write_json_pretty(document) + "\n";

  const char* rewrite = std::getenv("HARVENTA_WRITE_RECORD_SAMPLES");
  // The null check comes first because a string_view cannot be made from a null pointer. Just the
  // exact text "1" rewrites; "true" or "0" leaves the file alone.
  if (rewrite != nullptr && std::string_view(rewrite) == "1")
    harventa::test_support::write_text_file(path, text);
  // Runs after a rewrite as well, and then reads back what was just written. The whole text is
  // compared, so a difference in spacing or key order fails like a changed value.
  EXPECT_EQ(harventa::test_support::read_text_file(path), text)
      << path << " is out of date: rerun this test with HARVENTA_WRITE_RECORD_SAMPLES=1, then "
      << "make the page's record types match";
}

}  // namespace
}  // namespace harventa::core
