/*
 * Opens an installer package after checking its SHA-256 digest, waits for it to end and gives back
 * its exit code. One file handle spans the whole run: the package is hashed through it, and it
 * stays open while the shell starts the same path and the process runs. A wrong digest and a
 * cancelled start are outcomes, while failing system calls are errors.
 */
#include <string>

#include "harventa/core/platform/windows_platform.hpp"
#include "platform/windows/com_apartment.hpp"
#include "platform/windows/handle_reader.hpp"
#include "platform/windows/shell_execute.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_text.hpp"

namespace harventa::core {
namespace {

PlatformError win32_error(const char* operation, DWORD code) {
  return PlatformError::failed(operation, "Win32 error " + std::to_string(code));
}

}  // namespace

std::expected<PackageOutcome, PlatformError> WindowsPlatform::open_package(
    const std::filesystem::path& package, const Sha256Digest& expected) const {
  // Shared for reading only: while it is open nobody can write, rename or
  // delete the package, so the bytes hashed are the bytes that run. It is
  // closed last, after the installer has ended.
  const UniqueHandle file(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    return std::unexpected(
        PlatformError::failed("open package", windows_error_text(GetLastError())));
  }
  HandleReader reader(file.get());
  const auto digest = sha256_reader(reader);
  if (!digest)
    return std::unexpected(PlatformError::failed("hash package", digest.error().message()));
  if (!digest_equals(*digest, expected)) return PackageOutcome{PackageOutcome::HashMismatch{}};

  const std::wstring path = package.wstring();
  // The first flag asks for a process handle to wait on, the second for the start to be finished
  // when the call returns. The request holds plain pointers, so `path` has to outlive the call.
  SHELLEXECUTEINFOW request = open_verb_request(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC, path);
  ComApartment apartment;
  if (!ShellExecuteExW(&request)) {
    // Read before leaving the apartment, which may overwrite the thread's last error.
    const DWORD error = GetLastError();
    apartment.leave();
    // This is what a user's refusal of the elevation prompt gives.
    if (error == ERROR_CANCELLED) return PackageOutcome{PackageOutcome::Cancelled{}};
    return std::unexpected(win32_error("ShellExecuteExW", error));
  }
  // Left before the wait: a thread in a single-threaded apartment should handle messages, and the
  // wait below does not.
  apartment.leave();
  // The shell can succeed without starting a process of its own, which leaves nothing to wait for.
  if (request.hProcess == nullptr) {
    return std::unexpected(PlatformError::failed("ShellExecuteExW", "no process handle"));
  }

  const UniqueHandle process(request.hProcess);
  const DWORD waited = WaitForSingleObject(process.get(), INFINITE);
  if (waited != WAIT_OBJECT_0) return std::unexpected(win32_error("WaitForSingleObject", waited));
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) {
    return std::unexpected(win32_error("GetExitCodeProcess", GetLastError()));
  }
  return PackageOutcome{PackageOutcome::Exited{code}};
}

}  // namespace harventa::core
