#pragma once

#include <string>

#include "context/embedded_assets.hpp"

namespace harventa::app {

// Generated at build time from fixtures/embed-test.
EmbeddedAssets fixture_assets();

// The bytes of a file of fixtures/embed-test.
std::string fixture_file(const std::string& relative);

// The CSP hash source of some bytes, computed here independently.
std::string sha256_source(const std::string& bytes);

}  // namespace harventa::app
