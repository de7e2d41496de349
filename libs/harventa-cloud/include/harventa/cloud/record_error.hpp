#pragma once

#include <string>

namespace harventa::cloud {

// Why a document is not the record its reader reads: no JSON, a key the
// record does not define, a missing field, a wrong type, a value out of range.
struct RecordError {
  std::string text;  // the rule the document breaks: "missing field `code`"

  friend bool operator==(const RecordError&, const RecordError&) = default;
};

std::string describe_record_error(const RecordError& error);

}  // namespace harventa::cloud
