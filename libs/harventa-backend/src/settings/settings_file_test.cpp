/*
 * Checks the text form of the settings file in both directions, on strings alone. One test pins
 * the exact output, one reads written text back and goes through accepted inputs, and one goes
 * through refused inputs with the kind and wording of each error. The nested helper supplies deep
 * values, which show that the nesting limit holds for settings but not for skipped keys.
 */
#include "settings/settings_file.hpp"

#include <gtest/gtest.h>

namespace harventa::backend {
namespace {

using core::ChannelPreference;
using core::ReduceMotion;
using core::SettingsPatch;

// A value `levels` deep: arrays around objects around arrays...
std::string nested(int levels) {
  std::string open;
  std::string close;
  // Each round appends an opener and puts its closer in front of the earlier ones, so the pairs
  // match from the inside out. Two levels give [{"a":1}] and three give [{"a":[1]}].
  for (int level = 0; level < levels; ++level) {
    open += level % 2 == 0 ? "[" : "{\"a\":";
    close.insert(0, level % 2 == 0 ? "]" : "}");
  }
  return open + "1" + close;
}

TEST(SettingsFile, WritesAllEightKeysInOrderWithTwoSpaceIndent) {
  // Autostart, notifications and the plug-in folder are set here and still come out as null,
  // because kept_settings leaves them out. The download folder has no key at all.
  core::Settings settings{.channel = ChannelPreference::beta,
                          .autostart = true,
                          .notifications = true,
                          .bandwidth_limit_kbps = 500,
                          .download_dir = "/x",
                          .plugin_folder = core::PluginFolder::user,
                          .reduce_motion = ReduceMotion::on};
  EXPECT_EQ(encode_settings_file(kept_settings(settings)),
            "{\n"
            "  \"channel\": \"beta\",\n"
            "  \"autostart\": null,\n"
            "  \"notifications\": null,\n"
            "  \"auto_download_updates\": null,\n"
            "  \"bandwidth_limit_kbps\": 500,\n"
            "  \"plugin_folder\": null,\n"
            "  \"language\": null,\n"
            "  \"reduce_motion\": \"on\"\n"
            "}");
  // Encoded without kept_settings: the encoder writes whatever the patch holds, and false stays
  // distinct from an absent value.
  EXPECT_EQ(
      encode_settings_file(SettingsPatch{.autostart = false,
                                         .plugin_folder = core::PluginFolder::user,
                                         .language = core::UiLanguage::it}),
      "{\n  \"channel\": null,\n  \"autostart\": false,\n  \"notifications\": null,\n"
      "  \"auto_download_updates\": null,\n  \"bandwidth_limit_kbps\": null,\n"
      "  \"plugin_folder\": \"user\",\n  \"language\": \"it\",\n  \"reduce_motion\": null\n}");
}

TEST(SettingsFile, ReadsWhatItWritesAndSkipsUnknownKeys) {
  // 4294967295 is the largest 32-bit unsigned number. The file reader takes it; the lower
  // kMaxBandwidthLimitKbps is enforced by UserSettings.
  const SettingsPatch kept{.channel = ChannelPreference::beta,
                           .bandwidth_limit_kbps = 4294967295u,
                           .reduce_motion = ReduceMotion::off};
  EXPECT_EQ(parse_settings_file(encode_settings_file(kept)), kept);

  struct Case {
    std::string text;
    SettingsPatch patch;
  };
  // Each expected patch names just the fields that must be present, so a limit of 0 counts as a
  // value while null does not. The skipped layout value is 20'000 levels deep, far beyond the 64 a
  // setting may have. In the array row, 12 is element 4, the bandwidth limit, and the three values
  // missing after it are absent settings.
  const Case cases[] = {
      {"{}", {}},
      {" {\"channel\": null, \"bandwidth_limit_kbps\": 0} \n\t\r", {.bandwidth_limit_kbps = 0u}},
      // Keys that are not settings are skipped, given twice or holding anything.
      {R"({"theme":"dark","theme":{"a":1,"a":2},"autostart":true})", {.autostart = true}},
      // ...however deep they nest, and whatever keys they hold.
      {R"({"theme":)" + nested(64) + R"(,"channel":"beta"})", {.channel = ChannelPreference::beta}},
      {R"({"layout":)" + nested(20'000) + R"(,"autostart":false,"layout":[{"channel":"Stable"}]})",
       {.autostart = false}},
      {R"({"a":{"bandwidth_limit_kbps":-1},"bandwidth_limit_kbps":7,"b":)" + nested(100) + "}",
       {.bandwidth_limit_kbps = 7u}},
      // ...and whatever numbers they hold, even beyond a double's range.
      {R"({"theme":1e400,"channel":"beta"})", {.channel = ChannelPreference::beta}},
      {R"({"theme":["1e400\"",{"-1e400":-2.5E+999}],"autostart":true,"zoom":1e400})",
       {.autostart = true}},
      {R"(["beta",null,null,null,12])",
       {.channel = ChannelPreference::beta, .bandwidth_limit_kbps = 12u}},
  };
  for (const Case& c : cases) {
    auto read = parse_settings_file(c.text);
    // Stops at a refused text, since the next line reads the patch out of the result.
    ASSERT_TRUE(read) << c.text << ": " << describe_settings_file_error(read.error());
    EXPECT_EQ(*read, c.patch) << c.text;
  }
}

TEST(SettingsFile, RefusesTheWholeFileForOneBadValue) {
  using Kind = SettingsFileError::Kind;
  struct Case {
    std::string text;
    Kind kind;
    std::string error;
  };
  // The kind tells which step refused the text. A repeated setting, a number too large for a
  // double and excessive nesting already fail in read_json_strict and give InvalidJson; a wrong
  // type, name or range is found in a readable document and gives InvalidSettings. The texts are
  // compared in full, so a new wording in the core readers or the JSON library fails here.
  const Case cases[] = {
      {R"({"channel":"beta","channel":"stable"})", Kind::InvalidJson, "duplicate key \"channel\""},
      {R"({"channel":{"beta":null}})", Kind::InvalidSettings,
       "invalid type: map, expected a string"},
      {R"([null,null,null,null,null,{"user":null}])", Kind::InvalidSettings,
       "invalid type: map, expected a string"},
      {R"({"channel":"Stable"})", Kind::InvalidSettings,
       "unknown variant `Stable`, expected `stable` or `beta`"},
      {R"({"bandwidth_limit_kbps":-1})", Kind::InvalidSettings,
       "invalid value: integer `-1`, expected u32"},
      {R"({"reduce_motion":"auto"})", Kind::InvalidSettings,
       "unknown variant `auto`, expected one of `system`, `on`, `off`"},
      {R"({"notifications":"yes"})", Kind::InvalidSettings,
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"language":"en"})", Kind::InvalidSettings, "unknown variant `en`, expected `it`"},
      // A setting's own number is read, and so must fit a double, also after a skipped value.
      {R"({"bandwidth_limit_kbps":1e400})", Kind::InvalidJson,
       "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
      {R"({"theme":[1e400],"bandwidth_limit_kbps":-1e400})", Kind::InvalidJson,
       "[json.exception.out_of_range.406] number overflow parsing '-1e400'"},
      // A setting's own value is read, and so held to the nesting limit.
      {R"({"theme":1,"autostart":)" + nested(65) + "}", Kind::InvalidJson,
       "nesting deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    auto read = parse_settings_file(c.text);
    ASSERT_FALSE(read) << c.text;
    // The description holds only the detail text, so the kind needs a check of its own.
    EXPECT_EQ(read.error().kind, c.kind) << c.text;
    EXPECT_EQ(describe_settings_file_error(read.error()), c.error) << c.text;
  }
  // Text after the document, a byte-order mark, and a file cut short by a crash.
  EXPECT_FALSE(parse_settings_file(R"({"channel":"beta"} {})"));
  // The {} behind the mark is accepted when it stands alone, so the mark is what causes the
  // refusal.
  EXPECT_FALSE(parse_settings_file("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(parse_settings_file("{\n  \"channel\": \"be"));
  // Empty text is not a document, whereas {} is a valid patch that sets nothing.
  EXPECT_FALSE(parse_settings_file(""));
}

}  // namespace
}  // namespace harventa::backend
