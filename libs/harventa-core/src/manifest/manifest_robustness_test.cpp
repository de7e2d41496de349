// Every value of every kind of document, replaced by a value of each JSON
// type, is either accepted or reported at (or below) the replaced value; no
// reader throws.
#include <gtest/gtest.h>

#include <functional>

#include "harventa/core/manifest/announcement_manifest.hpp"
#include "harventa/core/manifest/launcher_manifest.hpp"
#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"
#include "testing/manifest_documents.hpp"

namespace harventa::core {
namespace {

using Reader = std::function<std::optional<ManifestIssue>(const Json&)>;

// Gives parsers with different result types one common signature. The parsed value is dropped; an
// empty optional means the document was accepted.
template <class Parse>
Reader reader(Parse parse) {
  return [parse](const Json& document) -> std::optional<ManifestIssue> {
    auto result = parse(document);
    if (result) return std::nullopt;
    return result.error();
  };
}

// Appends the pointer of the value itself, then those of its members or elements, depth first. For
// {"a": [1]} the list is "", "/a", "/a/0".
void collect_pointers(const Json& value, const Json::json_pointer& at,
                      std::vector<Json::json_pointer>& out) {
  out.push_back(at);
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) collect_pointers(member, at / key, out);
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) collect_pointers(value[i], at / i, out);
  }
}

TEST(ManifestReaders, ReportEveryWrongValueWhereItIs) {
  const std::vector<std::pair<Json, Reader>> documents = {
      {test_support::valid_product(), reader(parse_product_manifest)},
      {test_support::valid_release(), reader(parse_release_manifest)},
      {test_support::valid_announcement(), reader(parse_announcement)},
      {test_support::valid_launcher(), reader(parse_launcher_manifest)},
  };
  const Json replacements[] = {nullptr, true, -1, 1.5, "", Json::array(), Json::object()};
  for (const auto& [document, read] : documents) {
    // The unedited document must pass, or an issue found later could not be put down to the
    // replacement.
    ASSERT_FALSE(read(document)) << document.dump();
    std::vector<Json::json_pointer> pointers;
    collect_pointers(document, Json::json_pointer(), pointers);
    for (const auto& pointer : pointers) {
      for (const auto& replacement : replacements) {
        // Starts from a fresh copy, so replacements do not add up. The list includes the root
        // pointer, which swaps out the whole document.
        Json changed = document;
        changed[pointer] = replacement;
        std::optional<ManifestIssue> issue;
        ASSERT_NO_THROW(issue = read(changed)) << pointer.to_string();
        if (issue) {
          // A prefix is enough because an issue may lie deeper: with /media replaced by {}, the
          // reader reports a missing member below /media. For the root the prefix is empty and
          // matches any pointer.
          EXPECT_TRUE(issue->pointer.starts_with(pointer.to_string()))
              << pointer.to_string() << " = " << replacement.dump() << ": "
              << describe_manifest_issue(*issue);
        }
      }
    }
  }
}

}  // namespace
}  // namespace harventa::core
