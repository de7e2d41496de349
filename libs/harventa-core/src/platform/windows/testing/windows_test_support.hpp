#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "harventa/core/platform/platform_error.hpp"
#include "harventa/core/random.hpp"

namespace harventa::core::test_support {

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder under the user's temporary folder, removed with its content.
class WindowsTempFolder {
 public:
  WindowsTempFolder() {
    const auto name = random_id_16();
    if (!name) throw std::runtime_error(describe_random_error(name.error()));
    path_ = std::filesystem::temp_directory_path() / ("harventa-test-" + *name);
    std::filesystem::create_directory(path_);
  }
  ~WindowsTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WindowsTempFolder(const WindowsTempFolder&) = delete;
  WindowsTempFolder& operator=(const WindowsTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A failed step whose detail is `wording` and a code, which is the system's
// to choose (Wine without a display answers most shell failures with 1400,
// the error of the message box it could not show).
inline void expect_failed_with_code(const PlatformError& error, std::string_view operation,
                                    std::string_view wording) {
  EXPECT_EQ(error.kind, PlatformError::Kind::Failed);
  EXPECT_EQ(error.operation, operation);
  ASSERT_TRUE(error.detail.starts_with(wording)) << error.detail;
  EXPECT_GT(std::stoul(error.detail.substr(wording.size())), 0u) << error.detail;
}

// The folder of the running test program, where the build puts the stand-in installer.
inline std::filesystem::path test_program_folder() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) throw std::runtime_error("GetModuleFileNameW failed");
  return std::filesystem::path(self).parent_path();
}

// The path with `suffix` added to its file name.
inline std::filesystem::path with_suffix(std::filesystem::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

inline bool wait_for_file(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace harventa::core::test_support
