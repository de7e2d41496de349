#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "lib/build_settings.hpp"
#include "run.hpp"

namespace {

void app_main(const harventa::app::LaunchOptions& options) { harventa::app::run(options); }

std::optional<std::uint16_t> read_port(std::string_view text) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port == 0) return std::nullopt;
  return port;
}

}  // namespace

int main(int argc, char** argv) {
  harventa::app::LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation" && harventa::app::kTestBuild) {
      options.automation = true;
    } else if (arg == "--trace-startup") {
      options.trace_startup = true;
    } else if (arg == "--service-port" && harventa::app::kLoopbackService && i + 1 < argc) {
      options.service_port = read_port(argv[++i]);
      if (!options.service_port) {
        std::cerr << "harventa-desktop: --service-port needs a port number, not " << argv[i]
                  << '\n';
        return 2;
      }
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
