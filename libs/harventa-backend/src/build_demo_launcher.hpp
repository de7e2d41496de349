#pragma once

#include <memory>

#include "demo_launcher.hpp"

namespace harventa::backend {

// The launcher on the given download engine; build_demo_launcher(config)
// chooses the engine from the configuration.
std::unique_ptr<LauncherBackend> build_demo_launcher(DemoConfig config, Downloads downloads);

}  // namespace harventa::backend
