/*
 * Finds the user's home folder from the environment first and the password database second,
 * treating an empty value in either as missing.
 */
#include "platform/home_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "harventa/core/platform/system_error.hpp"

namespace harventa::core {

std::expected<std::filesystem::path, PlatformError> home_folder(const char* operation) {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;

  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives result 0 and a null found, so found decides and result only
  // picks the message. The entry's strings live in buffer, so the path must be built before it
  // goes.
  const int result = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    const std::string why =
        result != 0 ? errno_text(result) : "the user has no entry in the password database";
    return std::unexpected(PlatformError::failed(operation, "HOME is not set and " + why));
  }
  return found->pw_dir;
}

}  // namespace harventa::core
