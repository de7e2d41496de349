/*
 * Computes SHA-256 digests with OpenSSL, piece by piece, over a range of an open file or over a
 * whole file given by path. A state is created, fed as often as needed and then consumed by
 * finishing it. OpenSSL failures surface as std::bad_alloc, while file errors come back as error
 * codes.
 */
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "harventa/core/hash.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::core {

// OpenSSL's digest context.
struct Sha256Context {
  EVP_MD_CTX* digest = EVP_MD_CTX_new();
  ~Sha256Context() { EVP_MD_CTX_free(digest); }
};

namespace {

void require(int openssl_result) {
  if (openssl_result != 1) throw std::bad_alloc();
}

const EVP_MD* sha256_algorithm() {
  // Fetched once and kept for the life of the process, which spares a provider lookup for each
  // digest; initialising a local static is thread-safe.
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (algorithm == nullptr) throw std::bad_alloc();
  return algorithm;
}

}  // namespace

void Sha256::ContextDeleter::operator()(Sha256Context* context) const { delete context; }

std::expected<std::size_t, std::error_code> FileDescriptorReader::read(
    std::span<std::uint8_t> buffer) {
  const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
  if (count < 0) return std::unexpected(last_system_error());
  return static_cast<std::size_t>(count);
}

Sha256 sha256_new() {
  Sha256 state(new Sha256Context);
  // The state already owns the context here, so a throw from this line or the next frees it.
  if (state.context_->digest == nullptr) throw std::bad_alloc();
  require(EVP_DigestInit_ex2(state.context_->digest, sha256_algorithm(), nullptr));
  return state;
}

void sha256_update(Sha256& state, std::span<const std::uint8_t> bytes) {
  // An empty span may carry a null pointer; it leaves the hash unchanged.
  if (bytes.empty()) return;
  require(EVP_DigestUpdate(state.context_->digest, bytes.data(), bytes.size()));
}

Sha256Digest sha256_finish(Sha256&& state) {
  // The local takes the context over, so it is freed on return and on a throw alike.
  Sha256 consumed = std::move(state);
  Sha256Digest digest;
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(consumed.context_->digest, digest.bytes.data(), &length));
  if (length != digest.bytes.size()) throw std::bad_alloc();
  return digest;
}

// Hashes the bytes from offset up to end. The offset moves past each piece once it is hashed, so
// after an error it shows how far the state has come. pread leaves the descriptor's own position
// alone.
std::expected<void, std::error_code> sha256_update_from_file(Sha256& state, int fd,
                                                             std::uint64_t& offset,
                                                             std::uint64_t end,
                                                             std::span<std::uint8_t> buffer) {
  while (offset < end) {
    // With 10 bytes left and a 4-byte buffer, full reads ask for 4, 4 and 2. The buffer must not
    // be empty, or the zero-length read would pass for the end of the file.
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, buffer.size()));
    const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_system_error());
    // The file ended before the requested range did, for example after being truncated; that is an
    // error, not a digest of fewer bytes.
    if (got == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    sha256_update(state, buffer.first(static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
  }
  return {};
}

std::expected<Sha256Digest, std::error_code> sha256_file(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_system_error());
  UniqueFd file(fd);
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  FileDescriptorReader reader(file.get());
  return sha256_reader(reader);
}

// Compares in constant time, so the duration does not reveal how many leading bytes match.
bool digest_equals(const Sha256Digest& a, const Sha256Digest& b) {
  return CRYPTO_memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

}  // namespace harventa::core
