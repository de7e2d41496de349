/*
 * Locates the user's application data folder, creates it, and on a separate call tightens its mode
 * and clears old temporary files. application_data_folder takes the base from XDG_DATA_HOME or
 * else from the home folder; tidy_application_data_folder expects a folder that exists already.
 * Failures come back as a PlatformError that names the folder concerned.
 */
#include "harventa/core/platform/application_data_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "harventa/core/platform/file_io.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "platform/home_folder.hpp"

namespace harventa::core {
namespace {

constexpr const char* kOperation = "application data folder";

PlatformError folder_error(const std::filesystem::path& folder, int error) {
  return PlatformError::failed(kOperation, folder.string() + ": " + errno_text(error));
}

// Others lose their access to an existing folder of this user's; one of
// another owner is left as it is, and so is one that cannot be written (a
// read-only file system): nothing new goes into it.
std::expected<void, PlatformError> make_private(const std::filesystem::path& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return std::unexpected(folder_error(folder, errno));
  const auto mode = static_cast<mode_t>(kPrivateFolderMode);
  // The mask drops the file type bits of st_mode, which would otherwise make the comparison with a
  // bare mode fail every time.
  if (info.st_uid != geteuid() || (info.st_mode & 07777) == mode) return {};
  if (chmod(folder.c_str(), mode) == 0) return {};
  // Saved at once, because the access call below can overwrite errno.
  const int error = errno;
  if (access(folder.c_str(), W_OK) == 0) return std::unexpected(folder_error(folder, error));
  std::cerr << "[harventa] warning: the application data folder cannot be made private and is "
               "only read: " +
                   folder.string() + ": " + errno_text(error) + "\n";
  return {};
}

}  // namespace

std::expected<void, PlatformError> create_private_folder(const std::filesystem::path& folder) {
  auto made = create_private_folders(folder);
  // The path comes from the error, so the message names the folder the error reports and not
  // simply the one asked for.
  if (!made)
    return std::unexpected(folder_error(made.error().path1(), made.error().code().value()));
  return {};
}

std::expected<std::filesystem::path, PlatformError> application_data_folder() {
  std::filesystem::path base;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // An empty or relative value counts as unset: with XDG_DATA_HOME=data the base is still
  // .local/share in the home folder.
  if (data_home != nullptr && std::filesystem::path(data_home).is_absolute()) {
    base = data_home;
  } else {
    auto home = home_folder(kOperation);
    if (!home) return std::unexpected(home.error());
    base = *home / ".local" / "share";
  }
  const auto folder = base / kApplicationIdentifier;
  if (auto created = create_private_folder(folder); !created) {
    return std::unexpected(created.error());
  }
  return folder;
}

std::expected<void, PlatformError> tidy_application_data_folder(
    const std::filesystem::path& folder) {
  // An error here skips the removal, while the case that only warns counts as success and goes on
  // to it.
  if (auto made = make_private(folder); !made) return std::unexpected(made.error());
  remove_stale_temporary_files(folder);
  return {};
}

}  // namespace harventa::core
