/*
 * Checks the argument readers both for the records they build and for the exact text of their
 * failures. A case is JSON text that goes through parse into one reader; expect_read then compares
 * the whole record, and expect_failures the whole message. Because whole records are compared, a
 * case also shows that the fields it doesn't name kept their defaults. The message cases fix the
 * order of the checks too, since inputs with two faults expect one particular text.
 */
#include "harventa/core/arguments.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

Json parse(const char* text) {
  // A text that doesn't parse is a mistake in the test itself. It is recorded as a failure and
  // null is handed on, because the fatal ASSERT macros can't be used in a function that returns a
  // value.
  auto parsed = read_json_strict(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Json());
}

// R can't be deduced from a bare function pointer, so callers wrap the reader in Reader<...>
// first, as a variable or in the call.
template <class R>
using Reader = std::function<std::expected<R, ArgsError>(const Json&)>;

template <class R>
void expect_read(const Reader<R>& read, const char* text, const R& expected) {
  auto result = read(parse(text));
  // Guards the dereference below. A fatal failure leaves only this helper, so the calling test
  // goes on with its next check.
  ASSERT_TRUE(result.has_value()) << text << ": " << describe_args_error(result.error());
  EXPECT_EQ(*result, expected) << text;
}

struct FailureCase {
  const char* text;
  const char* message;
};

// Cases run in order. A wrong message is recorded and the loop goes on, but a reader that
// unexpectedly succeeds ends the loop, since there is no error to look at; the cases after it are
// then not run.
template <class R>
void expect_failures(const Reader<R>& read, std::initializer_list<FailureCase> cases) {
  for (const FailureCase& c : cases) {
    auto result = read(parse(c.text));
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(describe_args_error(result.error()), c.message) << c.text;
  }
}

TEST(OneFieldArguments, ObjectAndArrayForms) {
  const Reader<ProductArgs> read = read_product_args;
  expect_read(read, R"({"product_id":"p1"})", ProductArgs{"p1"});
  // The unknown key and its nested value are skipped, and an empty string satisfies a required
  // field: presence counts, not content.
  expect_read(read, R"({"extra":[1,{"x":null}],"product_id":""})", ProductArgs{""});
  expect_read(read, R"(["p2"])", ProductArgs{"p2"});
  expect_read(Reader<TaskArgs>(read_task_args), R"({"task_id":"task-3"})", TaskArgs{"task-3"});
  expect_read(Reader<LinkArgs>(read_link_args), R"(["https://x.test/"])",
              LinkArgs{"https://x.test/"});
}

TEST(OneFieldArguments, FailureTexts) {
  // `productId` is merely an unknown key, so the required field is reported missing. A null is
  // present but not a string, which makes it a type failure instead. ["a","b"] fails on its length
  // only because "a" reads well; in [1,"b"] the first element fails before the length is looked
  // at.
  expect_failures(
      Reader<ProductArgs>(read_product_args),
      {
          {R"({})", "missing field `product_id`"},
          {R"({"productId":"p"})", "missing field `product_id`"},
          {R"({"product_id":null})", "invalid type: null, expected a string"},
          {R"({"product_id":7})", "invalid type: integer `7`, expected a string"},
          {R"({"product_id":-7})", "invalid type: integer `-7`, expected a string"},
          {R"({"product_id":true})", "invalid type: boolean `true`, expected a string"},
          {R"({"product_id":1.5})", "invalid type: floating point `1.5`, expected a string"},
          {R"({"product_id":[]})", "invalid type: sequence, expected a string"},
          {R"({"product_id":{}})", "invalid type: map, expected a string"},
          {R"([])", "invalid length 0, expected struct ProductArgs with 1 element"},
          {R"(["a","b"])", "invalid length 2, expected fewer elements in array"},
          {R"([1,"b"])", "invalid type: integer `1`, expected a string"},
          {R"("p1")", "invalid type: string \"p1\", expected struct ProductArgs"},
          {R"(null)", "invalid type: null, expected struct ProductArgs"},
      });
  // The record's name is part of the message, so each reader is checked for passing its own.
  expect_failures(Reader<TaskArgs>(read_task_args),
                  {
                      {R"({"product_id":"p"})", "missing field `task_id`"},
                      {R"([])", "invalid length 0, expected struct TaskArgs with 1 element"},
                      {R"(false)", "invalid type: boolean `false`, expected struct TaskArgs"},
                  });
  expect_failures(Reader<LinkArgs>(read_link_args),
                  {
                      {R"([])", "invalid length 0, expected struct LinkArgs with 1 element"},
                      {R"(3)", "invalid type: integer `3`, expected struct LinkArgs"},
                  });
}

TEST(CatalogQueryArguments, DefaultsAndBothForms) {
  const Reader<CatalogQuery> read = read_catalog_query;
  expect_read(read, "{}", CatalogQuery{});
  expect_read(read, "[]", CatalogQuery{});
  // Shared by the object and array cases below, which must give the same record. The lists are
  // compared element by element, so their order has to survive the reading.
  const CatalogQuery full{"eq",
                          {ProductKind::bundle, ProductKind::plugin},
                          {Os::macos},
                          {PluginFormat::clap, PluginFormat::standalone},
                          {Category::restoration},
                          {OwnershipFilter::not_owned, OwnershipFilter::free},
                          CatalogSort::title};
  // `page` is not a key of the query and must leave no trace in the result.
  expect_read(read,
              R"({"text":"eq","kinds":["bundle","plugin"],"os":["macos"],)"
              R"("formats":["clap","standalone"],"categories":["restoration"],)"
              R"("license":["not_owned","free"],"sort":"title","page":2})",
              full);
  // Seven elements, one for each field in table order, with no keys to guide them.
  expect_read(read,
              R"(["eq",["bundle","plugin"],["macos"],["clap","standalone"],["restoration"],)"
              R"(["not_owned","free"],"title"])",
              full);
  // Object form of an enumeration value.
  expect_read(read, R"({"sort":{"title":null},"kinds":[{"bundle":null}]})",
              CatalogQuery{.kinds = {ProductKind::bundle}, .sort = CatalogSort::title});
  // A single element fills `text`; the six fields after it keep their defaults.
  expect_read(read, R"(["x"])", CatalogQuery{.text = "x"});
}

TEST(CatalogQueryArguments, FailureTexts) {
  // The query's fields are not optional, so null is refused for text, lists and sort alike. Names
  // are case-sensitive, as `Plugin` shows. The list of allowed names reads "`a` or `b`" for two
  // and "one of" for three. With {"oldest":1} both the name and the inner value are wrong, and the
  // name is reported.
  expect_failures(
      Reader<CatalogQuery>(read_catalog_query),
      {
          {R"({"text":null})", "invalid type: null, expected a string"},
          {R"({"kinds":null})", "invalid type: null, expected a sequence"},
          {R"({"kinds":"plugin"})", "invalid type: string \"plugin\", expected a sequence"},
          {R"({"sort":null})", "invalid type: null, expected string or map"},
          {R"({"kinds":[null]})", "invalid type: null, expected string or map"},
          {R"({"kinds":[1]})", "invalid type: integer `1`, expected string or map"},
          {R"({"kinds":[["plugin"]]})", "invalid type: sequence, expected string or map"},
          {R"({"kinds":["plugin","Plugin"]})",
           "unknown variant `Plugin`, expected one of `plugin`, `standalone`, `bundle`"},
          {R"({"os":["linux"]})", "unknown variant `linux`, expected `windows` or `macos`"},
          {R"({"sort":"oldest"})", "unknown variant `oldest`, expected `newest` or `title`"},
          {R"({"sort":{}})", "invalid value: map, expected map with a single key"},
          {R"({"sort":{"title":null,"newest":null}})",
           "invalid value: map, expected map with a single key"},
          {R"({"sort":{"title":1}})", "invalid type: integer `1`, expected unit"},
          {R"({"sort":{"oldest":1}})", "unknown variant `oldest`, expected `newest` or `title`"},
          {R"({"license":["paid"]})",
           "unknown variant `paid`, expected one of `owned`, `not_owned`, `free`"},
          // The first broken value in the object's order is reported.
          {R"({"sort":"x","text":1})", "unknown variant `x`, expected `newest` or `title`"},
          {R"(["",[],[],[],[],[],"newest",null])",
           "invalid length 8, expected fewer elements in array"},
          {R"("")", "invalid type: string \"\", expected struct CatalogQuery"},
      });
}

TEST(SettingsPatchArguments, AbsentAndNullLeaveFieldsUnchanged) {
  const Reader<SettingsPatch> read = read_settings_patch;
  expect_read(read, "{}", SettingsPatch{});
  // The two nulls leave their fields unset, and `download_dir` is not part of the patch, so the
  // result equals an empty one.
  expect_read(read, R"({"bandwidth_limit_kbps":null,"channel":null,"download_dir":"x"})",
              SettingsPatch{});
  // The largest value a u32 holds; one more is among the failures below.
  expect_read(read, R"({"bandwidth_limit_kbps":4294967295})",
              SettingsPatch{.bandwidth_limit_kbps = 4294967295u});
  // Zero is a value of its own here and must not be taken for an absent limit.
  expect_read(read, R"({"bandwidth_limit_kbps":0,"reduce_motion":"on","language":"it"})",
              SettingsPatch{.bandwidth_limit_kbps = 0u,
                            .language = UiLanguage::it,
                            .reduce_motion = ReduceMotion::on});
  // Six of eight positions: the null in the fourth leaves `auto_download_updates` unset, and the
  // missing last two leave the language and reduced motion unset.
  expect_read(read, R"(["beta",true,false,null,12,"system"])",
              SettingsPatch{.channel = ChannelPreference::beta,
                            .autostart = true,
                            .notifications = false,
                            .bandwidth_limit_kbps = 12u,
                            .plugin_folder = PluginFolder::system});
  // A value built in memory as a signed integer reads like the parsed one.
  auto signed_value = read_settings_patch(Json{{"bandwidth_limit_kbps", std::int64_t{5}}});
  // The 5 is stored as a signed integer, so is_number_unsigned is false for it and the reader
  // takes its signed branch.
  ASSERT_TRUE(signed_value.has_value());
  EXPECT_EQ(signed_value->bandwidth_limit_kbps, 5u);
}

TEST(SettingsPatchArguments, FailureTexts) {
  // -1 and 4294967296 lie just outside the range on either side. 1e3 is whole but written as
  // floating point, so its type is refused, and the message shows it as 1000.0. The nine nulls are
  // each acceptable alone, which leaves the length, one above the eight fields, as the only fault.
  expect_failures(
      Reader<SettingsPatch>(read_settings_patch),
      {
          {R"({"bandwidth_limit_kbps":-1})", "invalid value: integer `-1`, expected u32"},
          {R"({"bandwidth_limit_kbps":4294967296})",
           "invalid value: integer `4294967296`, expected u32"},
          {R"({"bandwidth_limit_kbps":1.5})", "invalid type: floating point `1.5`, expected u32"},
          {R"({"bandwidth_limit_kbps":1e3})",
           "invalid type: floating point `1000.0`, expected u32"},
          {R"({"bandwidth_limit_kbps":"10"})", "invalid type: string \"10\", expected u32"},
          {R"({"autostart":"yes"})", "invalid type: string \"yes\", expected a boolean"},
          {R"({"autostart":0})", "invalid type: integer `0`, expected a boolean"},
          {R"({"language":"en"})", "unknown variant `en`, expected `it`"},
          {R"({"channel":"nightly"})", "unknown variant `nightly`, expected `stable` or `beta`"},
          {R"({"reduce_motion":"auto"})",
           "unknown variant `auto`, expected one of `system`, `on`, `off`"},
          {R"({"plugin_folder":7})", "invalid type: integer `7`, expected string or map"},
          {R"([null,null,null,null,null,null,null,null,null])",
           "invalid length 9, expected fewer elements in array"},
          {R"(true)", "invalid type: boolean `true`, expected struct SettingsPatch"},
      });
}

TEST(DevStatePatchArguments, ReadsHostPresetsAndPositions) {
  const Reader<DevStatePatch> read = read_dev_state_patch;
  expect_read(read, R"({"host":"windows_arm64"})",
              DevStatePatch{.host = HostPreset::windows_arm64});
  expect_read(read, R"({"host":null,"offline":true})", DevStatePatch{.offline = true});
  // The array may stop after any position here, as no field is required; the six remaining fields
  // stay unset.
  expect_read(read, R"([true,false,250])",
              DevStatePatch{.offline = true, .server_error = false, .latency_ms = 250u});
  // Sets the fourth and the ninth, last position, so a shift anywhere between them would show.
  expect_read(read, R"([null,null,null,"macos_x64",null,null,null,null,true])",
              DevStatePatch{.host = HostPreset::macos_x64, .session_expired = true});
}

TEST(DevStatePatchArguments, FailureTexts) {
  // Ten elements are one more than the patch has fields. In the case with `offline` null, that
  // field passes and the failure comes from `session_expired`.
  expect_failures(
      Reader<DevStatePatch>(read_dev_state_patch),
      {
          {R"({"host":"linux_x64"})",
           "unknown variant `linux_x64`, expected one of `detected`, `windows_x64`, "
           "`windows_arm64`, `macos_arm64`, `macos_x64`"},
          {R"([false,false,0,null,false,false,false,false,false,false])",
           "invalid length 10, expected fewer elements in array"},
          {R"({"latency_ms":-5})", "invalid value: integer `-5`, expected u32"},
          {R"({"offline":null,"session_expired":"no"})",
           "invalid type: string \"no\", expected a boolean"},
          {R"(1.0)", "invalid type: floating point `1.0`, expected struct DevStatePatch"},
      });
}

}  // namespace
}  // namespace harventa::core
