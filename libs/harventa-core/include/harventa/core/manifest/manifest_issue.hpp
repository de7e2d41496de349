#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "harventa/core/enum_names.hpp"

namespace harventa::core {

HARVENTA_NAMED_ENUM(ManifestIssueCode,
                    invalid_json,  // for callers that parse text; no reader raises it
                    unsupported_schema_version, missing_field, unknown_field,
                    unknown_install_method, unsafe_reference, unsafe_markup, disallowed_link,
                    invalid_value);

// The one problem a manifest reader reports: where (an RFC 6901 JSON pointer,
// empty for the whole document), what rule, and which kind.
struct ManifestIssue {
  std::string pointer;
  std::string message;
  ManifestIssueCode code = ManifestIssueCode::invalid_value;

  bool operator==(const ManifestIssue&) const = default;
};

template <class T>
using ManifestResult = std::expected<T, ManifestIssue>;
using ManifestCheck = std::expected<void, ManifestIssue>;

// code at "pointer": message
std::string describe_manifest_issue(const ManifestIssue& issue);

// parent + "/" + key, with "~" escaped as "~0" and then "/" as "~1".
std::string child_pointer(std::string_view parent, std::string_view key);

// parent + "/" + index in decimal.
std::string element_pointer(std::string_view parent, std::size_t index);

}  // namespace harventa::core
