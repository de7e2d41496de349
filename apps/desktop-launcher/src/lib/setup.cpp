#include "lib/hooks.hpp"

namespace harventa::app {

// The states (media, customer, backend) arrive with the launcher backend.
std::expected<void, std::string> setup_app(AppHandle&) { return {}; }

}  // namespace harventa::app
