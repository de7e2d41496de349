/*
 * Formats an issue as one line of text and builds the JSON Pointer paths that tell where in a
 * document it lies.
 */
#include "harventa/core/manifest/manifest_issue.hpp"

namespace harventa::core {

std::string describe_manifest_issue(const ManifestIssue& issue) {
  std::string out(enum_name(issue.code));
  out += " at \"";
  out += issue.pointer;
  out += "\": ";
  out += issue.message;
  return out;
}

// Escapes the key but not the parent: "a/b~c" under "/media" gives "/media/a~1b~0c".
std::string child_pointer(std::string_view parent, std::string_view key) {
  std::string out(parent);
  out.reserve(parent.size() + key.size() + 1);
  out += '/';
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string element_pointer(std::string_view parent, std::size_t index) {
  std::string out(parent);
  out += '/';
  out += std::to_string(index);
  return out;
}

}  // namespace harventa::core
