/*
 * Protects and unprotects bytes with DPAPI for the current user. The public functions all end in
 * run_dpapi, which checks the size, wraps data and label as blobs, makes the call and copies the
 * result out of the memory Windows allocated. The WindowsPlatform methods add the fixed label, so
 * what one protects the other can open.
 */
#include <windows.h>
// after windows.h
#include <dpapi.h>

#include <limits>
#include <memory>
#include <string>

#include "harventa/core/platform/protection_label.hpp"
#include "harventa/core/platform/windows_platform.hpp"
#include "platform/windows/dpapi.hpp"

namespace harventa::core {
namespace {

// DPAPI allocates its output with LocalAlloc, so LocalFree has to release it, not delete.
struct LocalMemoryFree {
  void operator()(BYTE* memory) const { LocalFree(memory); }
};

// Wraps bytes that DPAPI only reads (its blobs are not const). An empty blob
// still points somewhere: DPAPI refuses a null pointer even without bytes.
DATA_BLOB input_blob(std::span<const std::uint8_t> bytes) {
  // Static, because the returned blob keeps pointing at it after this function ends.
  static constexpr BYTE kNoBytes = 0;
  const BYTE* data = bytes.empty() ? &kNoBytes : bytes.data();
  return {static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(data)};
}

enum class Direction { protect, unprotect };

// Both directions take the same inputs and flags and differ only in the function called, which is
// also the name an error carries.
std::expected<std::vector<std::uint8_t>, PlatformError> run_dpapi(
    Direction direction, std::span<const std::uint8_t> data, std::string_view label) {
  // A blob's length has 32 bits: without this check 4294967296 bytes would be cut to 0 and pass as
  // empty input.
  if (data.size() > std::numeric_limits<DWORD>::max()) {
    return std::unexpected(PlatformError::failed("dpapi", "data too large"));
  }
  DATA_BLOB input = input_blob(data);
  DATA_BLOB entropy =
      input_blob(std::span(reinterpret_cast<const std::uint8_t*>(label.data()), label.size()));
  DATA_BLOB output{};
  const bool protecting = direction == Direction::protect;
  // With the UI forbidden, a call that would need a prompt fails instead.
  const BOOL done = protecting ? CryptProtectData(&input, nullptr, &entropy, nullptr, nullptr,
                                                  CRYPTPROTECT_UI_FORBIDDEN, &output)
                               : CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr,
                                                    CRYPTPROTECT_UI_FORBIDDEN, &output);
  if (!done) {
    return std::unexpected(
        PlatformError::failed(protecting ? "CryptProtectData" : "CryptUnprotectData",
                              "Windows error " + std::to_string(GetLastError())));
  }
  // Owned before the copy, which can throw when memory runs out.
  const std::unique_ptr<BYTE, LocalMemoryFree> owned(output.pbData);
  return std::vector<std::uint8_t>(output.pbData, output.pbData + output.cbData);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PlatformError> dpapi_protect(
    std::span<const std::uint8_t> data, std::string_view label) {
  return run_dpapi(Direction::protect, data, label);
}

std::expected<std::vector<std::uint8_t>, PlatformError> dpapi_unprotect(
    std::span<const std::uint8_t> data, std::string_view label) {
  return run_dpapi(Direction::unprotect, data, label);
}

std::expected<std::vector<std::uint8_t>, PlatformError> WindowsPlatform::protect(
    std::span<const std::uint8_t> data) const {
  // The label is part of what opens the data: with a changed one, everything protected earlier is
  // refused.
  return dpapi_protect(data, kProtectionLabel);
}

std::expected<std::vector<std::uint8_t>, PlatformError> WindowsPlatform::unprotect(
    std::span<const std::uint8_t> data) const {
  return dpapi_unprotect(data, kProtectionLabel);
}

}  // namespace harventa::core
