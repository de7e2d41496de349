#include <iostream>

#include "harventa/core/link_rules.hpp"
#include "harventa/core/platform/linux_platform.hpp"
#include "platform/child_process.hpp"

namespace harventa::core {
namespace {

// xdg-open's exit code when it finds no program that opens the address.
constexpr int kNoBrowserFound = 3;

// xdg-open's own output is discarded (it repeats the whole address): one line
// with the reason takes its place.
std::unexpected<PlatformError> not_opened(PlatformError error, bool no_browser = false) {
  std::cerr << ("[harventa] the browser cannot be opened: " + describe_platform_error(error) +
                (no_browser ? " (no browser found; outside a desktop, BROWSER names one)" : "") +
                "\n");
  return std::unexpected(std::move(error));
}

}  // namespace

std::expected<void, PlatformError> LinuxPlatform::open_url(std::string_view url) const {
  if (!is_https_or_loopback_url(url)) {
    return std::unexpected(
        PlatformError::failed("open_url", "only https or loopback http addresses"));
  }
  const auto pid = spawn_child({.program = "xdg-open",
                                .search_path = true,
                                .argv = {"xdg-open", std::string(url)},
                                .quiet = true});
  if (!pid)
    return not_opened(PlatformError::failed("xdg-open", "cannot start: " + pid.error().message()));
  // xdg-open normally hands the address over and ends at once.
  const auto end = wait_child_for(*pid, options_.opener_wait);
  if (!end) return not_opened(PlatformError::failed("xdg-open", "wait: " + end.error().message()));
  if (!end->has_value()) {
    reap_child_later(*pid);
    return {};
  }
  if ((*end)->signalled || (*end)->code != 0) {
    return not_opened(PlatformError::failed("xdg-open", describe_child_end(**end)),
                      !(*end)->signalled && (*end)->code == kNoBrowserFound);
  }
  return {};
}

}  // namespace harventa::core
