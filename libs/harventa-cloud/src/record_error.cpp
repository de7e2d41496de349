/*
 * Returns a copy of the text the error already carries.
 */
#include "harventa/cloud/record_error.hpp"

namespace harventa::cloud {

std::string describe_record_error(const RecordError& error) { return error.text; }

}  // namespace harventa::cloud
