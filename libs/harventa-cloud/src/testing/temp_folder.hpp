#pragma once

#include <harventa/testing/files.hpp>

namespace harventa::cloud::testing {

using harventa::testing::read_text_file;
using harventa::testing::TempFolder;
using harventa::testing::write_text_file;

}  // namespace harventa::cloud::testing
