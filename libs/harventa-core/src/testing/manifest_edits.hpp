/*
 * Checks that a manifest reader refuses broken documents with the expected issue. For each
 * IssueCase, expect_issues edits a copy of one valid document, runs the reader and compares the
 * whole issue. Failure messages list the edits, which identifies the case.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "harventa/core/json.hpp"
#include "harventa/core/manifest/manifest_issue.hpp"

namespace harventa::core::test_support {

// Sets the value at a JSON pointer, or removes it when `value` is empty.
struct JsonEdit {
  std::string pointer;
  std::optional<Json> value;
};

inline JsonEdit set(std::string pointer, Json value) {
  return {std::move(pointer), std::move(value)};
}
inline JsonEdit remove(std::string pointer) { return {std::move(pointer), std::nullopt}; }

// Takes the document by value, so the caller's stays unchanged. Edits run in order, and later ones
// see the earlier results.
inline Json edited(Json document, const std::vector<JsonEdit>& edits) {
  for (const auto& edit : edits) {
    Json::json_pointer pointer(edit.pointer);
    if (edit.value) {
      document[pointer] = *edit.value;
    } else {
      // Removes object members only: nlohmann's erase by key throws on an array. A missing parent
      // throws too, while a missing key is ignored.
      document.at(pointer.parent_pointer()).erase(pointer.back());
    }
  }
  return document;
}

inline std::string describe(const std::vector<JsonEdit>& edits) {
  std::string out;
  for (const auto& edit : edits) {
    out += edit.pointer + (edit.value ? " = " + edit.value->dump() : " removed") + "; ";
  }
  return out;
}

// Edits that break a valid document, and the one issue the reader reports.
struct IssueCase {
  std::vector<JsonEdit> edits;
  ManifestIssueCode code;
  std::string pointer;
  std::string message;
};

template <class Read>
void expect_issues(Read read, const Json& valid, std::span<const IssueCase> cases) {
  for (const auto& c : cases) {
    auto result = read(edited(valid, c.edits));
    // ASSERT leaves the function, skipping later cases, because error() needs a failed result.
    ASSERT_FALSE(result) << describe(c.edits);
    EXPECT_EQ(result.error(), (ManifestIssue{c.pointer, c.message, c.code}))
        << describe(c.edits) << describe_manifest_issue(result.error());
  }
}

}  // namespace harventa::core::test_support
