#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "lib/build_settings.hpp"
#include "run.hpp"

namespace {

void app_main(const harventa::app::LaunchOptions& options) { harventa::app::run(options); }

}  // namespace

int main(int argc, char** argv) {
  harventa::app::LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation" && harventa::app::kTestBuild) {
      options.automation = true;
    } else if (arg == "--trace-startup") {
      options.trace_startup = true;
    } else {
      std::cerr << "harventa-desktop: unknown option " << arg << '\n';
      return 2;
    }
  }
  app_main(options);
  // No shut-down step: the other threads end with the process.
  std::fflush(nullptr);
  std::_Exit(0);
}
