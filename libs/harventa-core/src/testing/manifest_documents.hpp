/*
 * Builds JSON for a product, a release, an announcement and a launcher update. Each function
 * parses its literal anew on every call and returns a separate Json, so one test's edits can't
 * reach another's document. Values held in C++ constants or built by a helper are added after
 * parsing, since a raw string can't refer to them.
 */
#pragma once

// Valid documents of each manifest kind, for tests to edit.

#include <nlohmann/json.hpp>
#include <string>

#include "harventa/core/json.hpp"

namespace harventa::core::test_support {

inline Json valid_product() {
  // The json delimiter is needed: the description holds a link that ends in a parenthesis followed
  // by a quote, which would close a plain raw string. The \n stays as two characters here and
  // becomes a line break in the JSON parser. The requirements list repeats one entry on purpose of
  // being accepted as it stands.
  return Json::parse(R"json({
    "schema_version": 1,
    "product_id": "aurora-verb",
    "title": "Aurora Verb",
    "kind": "plugin",
    "category": "reverb",
    "access": "paid",
    "status": "published",
    "listed_at": "2026-09-01T10:00:00Z",
    "summary": "Lush algorithmic reverb",
    "description": "**Aurora** is a reverb.\n\n- Shimmer\n- [Manual](https://www.harventa.example/aurora)",
    "formats": ["vst3", "clap"],
    "requirements": ["64-bit host", "64-bit host"],
    "tags": ["reverb", "space-fx"],
    "media": {
      "icon": {"reference": "media/aurora/icon.png", "alt": "Aurora icon"},
      "gallery": [{"reference": "media/aurora/shot-1.webp", "alt": "Main view"}]
    },
    "site_product_slug": "aurora-verb",
    "site_url": "https://www.harventa-demo.example/products/aurora-verb"
  })json");
}

// Shared by both artifacts of valid_release, so a test can compare against the constant instead of
// copying the text.
inline const std::string kReleaseDigest =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

inline Json valid_release() {
  // The two artifacts differ in form as well as in platform. The second writes size_bytes as
  // 60817408.0, which nlohmann stores as a floating-point number, and it has no min_os.
  Json release = Json::parse(R"json({
    "schema_version": 1,
    "product_id": "aurora-verb",
    "version": "1.4.0",
    "channel": "stable",
    "published_at": "2026-10-21T09:00:00Z",
    "notes": "- Faster **shimmer**\n- See [notes](https://www.harventa.example/aurora/notes)",
    "artifacts": [
      {"os": "windows", "arch": "x64", "format": "zip",
       "install_method": "approved-installer-adapter", "size_bytes": 52428800,
       "download_reference": "packages/aurora/1.4.0/win-x64.zip", "min_os": "10.0.19041"},
      {"os": "macos", "arch": "universal", "format": "pkg",
       "install_method": "approved-installer-adapter", "size_bytes": 60817408.0,
       "download_reference": "packages/aurora/1.4.0/mac.pkg"}
    ]
  })json");
  // The indexes follow the order in the literal: 0 is the Windows artifact and 1 the macOS one.
  // Assigning through the key adds the missing member.
  release["artifacts"][0]["sha256"] = kReleaseDigest;
  release["artifacts"][1]["sha256"] = kReleaseDigest;
  return release;
}

inline Json valid_announcement() {
  // The product id appears both at the top level and inside link. An edit to one leaves the other
  // as it was, so a test that wants them equal must change both.
  return Json::parse(R"json({
    "schema_version": 1,
    "announcement_id": "ann-velluto-1-2",
    "kind": "update",
    "status": "published",
    "language": "it",
    "audience": "product_owners",
    "title": "DEMO Velluto Comp 1.2.0 disponibile",
    "body": "La versione **1.2.0** del plugin *fittizio* e' pronta.\n\n- Meno CPU\n- [Dettagli](https://www.harventa-demo.example/prodotti/demo-velluto-comp)",
    "product_id": "demo-velluto-comp",
    "link": {"kind": "product", "product_id": "demo-velluto-comp"},
    "image": {"reference": "demo/announcements/ann-velluto-1-2.png",
              "alt": "Banner segnaposto: DEMO Velluto Comp 1.2.0 disponibile"},
    "featured": false,
    "priority": 60,
    "starts_at": "2026-10-21T09:00:00Z"
  })json");
}

inline const std::string kLauncherDigest =
    "2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae";

inline Json platform_entry(std::string url) {
  // Each inner pair starts with a string, so nlohmann builds an object from these braces and not
  // an array.
  return {{"url", std::move(url)},
          {"signature", "cGxhY2Vob2xkZXI="},
          {"sha256", kLauncherDigest},
          {"size_bytes", 2005000}};
}

inline Json valid_launcher() {
  Json document = Json::parse(R"json({
    "schema_version": 1,
    "version": "0.2.0",
    "channel": "stable",
    "pub_date": "2026-10-22T09:00:00Z",
    "notes": "**Novita'**\n- Aggiornamenti piu' rapidi",
    "minimum_supported_version": "0.1.0",
    "rollout_percent": 5,
    "platforms": {}
  })json");
  // The literal leaves platforms empty and this adds its one entry. Tests reach it with the
  // pointer /platforms/windows-x86_64-nsis.
  document["platforms"]["windows-x86_64-nsis"] = platform_entry(
      "https://updates.harventa-demo.example/launcher/0.2.0/HARVENTA-DESKTOP-0.2.0-setup.exe");
  return document;
}

}  // namespace harventa::core::test_support
