/*
 * Opens a web address with the shell's open verb, after the link rules have accepted it. The check
 * comes first because the shell would also run programs and open files given to it as an address.
 */
#include <string>

#include "harventa/core/link_rules.hpp"
#include "harventa/core/platform/windows_platform.hpp"
#include "platform/windows/com_apartment.hpp"
#include "platform/windows/shell_execute.hpp"

namespace harventa::core {

std::expected<void, PlatformError> WindowsPlatform::open_url(std::string_view url) const {
  if (!is_https_or_loopback_url(url)) {
    return std::unexpected(
        PlatformError::failed("open_url", "only https or loopback http addresses"));
  }
  // Printable ASCII by now, which widens to UTF-16 unchanged.
  const std::wstring address(url.begin(), url.end());
  // No process handle is asked for, so there is none to close.
  SHELLEXECUTEINFOW request = open_verb_request(SEE_MASK_NOASYNC, address);
  ComApartment apartment;
  const bool opened = ShellExecuteExW(&request);
  // Saved before leave(), which may change the thread's last error.
  const DWORD error = opened ? ERROR_SUCCESS : GetLastError();
  apartment.leave();
  if (!opened) {
    return std::unexpected(
        PlatformError::failed("ShellExecuteExW", "Windows error " + std::to_string(error)));
  }
  return {};
}

}  // namespace harventa::core
