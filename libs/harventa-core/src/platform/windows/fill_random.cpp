/*
 * Fills a buffer with random bytes from Windows. ProcessPrng does it in one call where the system
 * has it; otherwise BCryptGenRandom fills the buffer piece by piece. Once ProcessPrng is found, a
 * failure of it is reported and not retried with the other.
 */
#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "harventa/core/random.hpp"
#include "platform/windows/windows_text.hpp"

namespace harventa::core {
namespace {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

// ProcessPrng of bcryptprimitives.dll (Windows 10 and later), looked up once;
// none where the system lacks it.
ProcessPrngFunction process_prng() {
  // Set up once, even with several threads calling; a failed lookup is kept as well and not tried
  // again.
  static const ProcessPrngFunction function = []() -> ProcessPrngFunction {
    // Searched in System32 alone. The module is never freed, so the function pointer stays valid.
    const HMODULE module =
        LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<ProcessPrngFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "ProcessPrng")));
  }();
  return function;
}

// The system's preferred generator, where ProcessPrng is missing.
std::expected<void, RandomError> generate_random(std::span<std::uint8_t> out) {
  // BCryptGenRandom takes a 32-bit length: 5 GiB goes as 4294967295 bytes, then 1073741825.
  while (!out.empty()) {
    const auto piece =
        static_cast<ULONG>(std::min<std::size_t>(out.size(), std::numeric_limits<ULONG>::max()));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out.data(), piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      return std::unexpected(RandomError{
          "BCryptGenRandom", "NTSTATUS 0x" + hex_upper(static_cast<std::uint32_t>(status), 8)});
    }
    out = out.subspan(piece);
  }
  return {};
}

}  // namespace

std::expected<void, RandomError> fill_random(std::span<std::uint8_t> out) {
  if (const ProcessPrngFunction prng = process_prng()) {
    if (!prng(out.data(), out.size())) return std::unexpected(RandomError{"ProcessPrng", ""});
    return {};
  }
  return generate_random(out);
}

}  // namespace harventa::core
