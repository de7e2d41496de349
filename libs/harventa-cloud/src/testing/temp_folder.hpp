#pragma once

#include <harventa/testing/files.hpp>

namespace harventa::cloud::test_support {

using harventa::test_support::read_text_file;
using harventa::test_support::TempFolder;
using harventa::test_support::write_text_file;

}  // namespace harventa::cloud::test_support
