/*
 * Computes SHA-256 digests with the CNG functions of bcrypt. A hash object is created by
 * sha256_new, fed any number of times by sha256_update and used up by sha256_finish, which takes
 * it as an rvalue. All hash objects share one algorithm provider, opened on first use. A failed
 * CNG call throws std::bad_alloc, whereas sha256_file returns a failed open as an error value.
 */
#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "harventa/core/hash.hpp"
#include "platform/windows/handle_reader.hpp"
#include "platform/windows/unique_handle.hpp"

// SHA-256 through Windows' own CNG: the context is a CNG hash handle.
namespace harventa::core {
namespace {

void require(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) throw std::bad_alloc();
}

BCRYPT_ALG_HANDLE sha256_provider() {
  // The static is initialised once even when several threads arrive together. If opening throws,
  // it stays uninitialised and the next call tries again.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    require(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    return opened;
  }();
  return provider;
}

BCRYPT_HASH_HANDLE hash_handle(Sha256Context* context) { return context; }

}  // namespace

void Sha256::ContextDeleter::operator()(Sha256Context* context) const {
  BCryptDestroyHash(hash_handle(context));
}

Sha256 sha256_new() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  require(BCryptCreateHash(sha256_provider(), &hash, nullptr, 0, nullptr, 0, 0));
  return Sha256(static_cast<Sha256Context*>(hash));
}

void sha256_update(Sha256& state, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // CNG takes the length as a 32-bit ULONG, so a longer span goes in pieces: 5,368,709,120 bytes
    // become one piece of 4,294,967,295 and one of 1,073,741,825.
    const auto piece =
        static_cast<ULONG>(std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max()));
    require(BCryptHashData(hash_handle(state.context_.get()), const_cast<PUCHAR>(bytes.data()),
                           piece, 0));
    bytes = bytes.subspan(piece);
  }
}

Sha256Digest sha256_finish(Sha256&& state) {
  // The local owner destroys the hash handle on return and also when require throws, so the
  // caller's state no longer holds a finished hash.
  Sha256 consumed = std::move(state);
  Sha256Digest digest;
  require(BCryptFinishHash(hash_handle(consumed.context_.get()), digest.bytes.data(),
                           static_cast<ULONG>(digest.bytes.size()), 0));
  return digest;
}

std::expected<Sha256Digest, std::error_code> sha256_file(const std::filesystem::path& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return std::unexpected(last_windows_error());
  HandleReader reader(file.get());
  return sha256_reader(reader);
}

// All 32 bytes, without stopping at the first difference.
bool digest_equals(const Sha256Digest& a, const Sha256Digest& b) {
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.bytes.size(); ++i) {
    // A bit once set stays set: 0x61 against 0x60 leaves 0x01, whatever bytes follow.
    difference = static_cast<std::uint8_t>(difference | (a.bytes[i] ^ b.bytes[i]));
  }
  return difference == 0;
}

}  // namespace harventa::core
