/*
 * Turns the process arguments into LaunchOptions, or into an error text at the first argument that
 * is refused. The walk goes left to right, so a repeated --service-port keeps its last value. A
 * switch that the build constants turn off falls through to the same refusal as an unknown one.
 */
#include "launch_options.hpp"

#include <charconv>
#include <string_view>

#include "context/build_settings.hpp"

namespace harventa::app {
namespace {

// from_chars takes no sign or leading space and reports 65536 and above as out of range. The end
// check refuses trailing text, so "8080" gives 8080, while "80x", "" and "0" give nothing.
std::optional<std::uint16_t> read_port(std::string_view text) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port == 0) return std::nullopt;
  return port;
}

}  // namespace

std::string describe_launch_options_error(const LaunchOptionsError& error) { return error.text; }

std::expected<LaunchOptions, LaunchOptionsError> read_launch_options(
    std::span<char* const> arguments) {
  LaunchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--automation" && kTestBuild) {
      options.automation = true;
    } else if (argument == "--trace-startup") {
      options.trace_startup = true;
    } else if (argument == "--service-port" && kLoopbackService && i + 1 < arguments.size()) {
      // The bound checked above guarantees a next argument; as the last argument, the switch is
      // refused as an unknown option.
      options.service_port = read_port(arguments[++i]);
      if (!options.service_port) {
        return std::unexpected(LaunchOptionsError{"--service-port needs a port number, not " +
                                                  std::string(arguments[i])});
      }
    } else {
      return std::unexpected(LaunchOptionsError{"unknown option " + std::string(argument)});
    }
  }
  return options;
}

}  // namespace harventa::app
