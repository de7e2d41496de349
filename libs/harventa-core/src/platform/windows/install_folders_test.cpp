/*
 * Compares the folders found through the shell with the same places built from environment
 * variables, an independent source.
 */
#include "harventa/core/platform/install_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace harventa::core {
namespace {

std::filesystem::path environment_folder(const wchar_t* name) {
  // Read as wide text, so a user name outside the ANSI code page survives.
  const wchar_t* value = _wgetenv(name);
  return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

TEST(WindowsInstallFolders, AreThePerUserThenTheMachineWideVst3Folder) {
  const auto folders = default_install_folders();
  ASSERT_TRUE(folders.has_value()) << describe_platform_error(folders.error());
  ASSERT_EQ(folders->size(), 2u);
  const auto local = environment_folder(L"LOCALAPPDATA");
  const auto common = environment_folder(L"CommonProgramFiles");
  ASSERT_FALSE(local.empty() || common.empty());
  EXPECT_EQ((*folders)[0], (InstallFolder{local / "Programs" / "Common" / "VST3", false}));
  EXPECT_EQ((*folders)[1], (InstallFolder{common / "VST3", true}));
  // Path equality compares element by element and would accept either slash, so the text is
  // compared too, to pin the backslashes.
  EXPECT_EQ((*folders)[0].path.wstring(), local.wstring() + L"\\Programs\\Common\\VST3");
  EXPECT_EQ((*folders)[1].path.wstring(), common.wstring() + L"\\VST3");
}

}  // namespace
}  // namespace harventa::core
