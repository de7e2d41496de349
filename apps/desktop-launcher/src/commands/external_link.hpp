#pragma once

#include <string_view>

#include "hooks/app_handle.hpp"
#include "hooks/invoke.hpp"

namespace harventa::app {

// Both link rules: an https address on an allowed host, at most 2,048
// characters, of printable ASCII.
bool may_open_link(std::string_view url);

// With an account store: opens an address both link rules accept in the
// system browser, on the short blocking pool, without latency and without
// the backend; refuses any other as not_allowed. Without a store the backend
// answers after the latency.
void open_external_link(AppHandle& app, InvokeCall call);

}  // namespace harventa::app
