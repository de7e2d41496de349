/*
 * Finds the two VST3 folders by asking the shell for their parent folders. default_install_folders
 * looks up the local application data folder first, then the common program files, and the first
 * failure ends it, so a caller gets both folders or an error. Nothing here creates the folders or
 * checks that the VST3 part exists.
 */
#include "harventa/core/platform/install_folders.hpp"

#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "harventa/core/platform/known_folder.hpp"
#include "platform/windows/windows_text.hpp"

namespace harventa::core {
namespace {

struct TaskMemoryFree {
  void operator()(wchar_t* memory) const { CoTaskMemFree(memory); }
};

}  // namespace

std::expected<std::filesystem::path, PlatformError> known_folder_path(KnownFolder folder) {
  // Any value other than local_app_data is taken as the common program files.
  const bool local = folder == KnownFolder::local_app_data;
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(
      local ? FOLDERID_LocalAppData : FOLDERID_ProgramFilesCommon, 0, nullptr, &path);
  // Owned before the result is checked, because the shell wants the memory freed even after a
  // failure.
  const std::unique_ptr<wchar_t, TaskMemoryFree> owned(path);
  if (result != S_OK || path == nullptr) {
    return std::unexpected(PlatformError::failed(
        local ? "SHGetKnownFolderPath(LocalAppData)" : "SHGetKnownFolderPath(ProgramFilesCommon)",
        "HRESULT 0x" + hex_upper(static_cast<std::uint32_t>(result), 8)));
  }
  return std::filesystem::path(path);
}

std::expected<InstallFolders, PlatformError> default_install_folders() {
  const auto local = known_folder_path(KnownFolder::local_app_data);
  if (!local) return std::unexpected(local.error());
  const auto common = known_folder_path(KnownFolder::program_files_common);
  if (!common) return std::unexpected(common.error());
  // The order matters: the per-user folder comes first, and the flag is true for the machine-wide
  // one.
  return InstallFolders{InstallFolder{*local / "Programs" / "Common" / "VST3", false},
                        InstallFolder{*common / "VST3", true}};
}

}  // namespace harventa::core
