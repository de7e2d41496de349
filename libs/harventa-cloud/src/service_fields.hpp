#pragma once

#include <string>
#include <string_view>

#include "harventa/cloud/service_records.hpp"
#include "record_fields.hpp"

namespace harventa::cloud {

// The `environment` field of the health record and of the snapshot.
ServiceEnvironment read_environment(const wire::Fields& fields);

// A text field holding an RFC 3339 UTC instant, kept as received.
std::string read_timestamp(const wire::Fields& fields, std::string_view key);

}  // namespace harventa::cloud
