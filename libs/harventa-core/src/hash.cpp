#include "harventa/core/hash.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "harventa/core/hex.hpp"
#include "harventa/core/platform/system_error.hpp"
#include "harventa/core/platform/unique_fd.hpp"

namespace harventa::core {
namespace {

void require(int openssl_result) {
  if (openssl_result != 1) throw std::bad_alloc();
}

const EVP_MD* sha256_algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (algorithm == nullptr) throw std::bad_alloc();
  return algorithm;
}

}  // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

std::expected<std::size_t, std::error_code> FileDescriptorReader::read(
    std::span<std::uint8_t> buffer) {
  const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
  if (count < 0) return std::unexpected(last_system_error());
  return static_cast<std::size_t>(count);
}

Sha256 sha256_new() {
  Sha256 state(EVP_MD_CTX_new());
  if (!state.context_) throw std::bad_alloc();
  require(EVP_DigestInit_ex2(state.context_.get(), sha256_algorithm(), nullptr));
  return state;
}

void sha256_update(Sha256& state, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  require(EVP_DigestUpdate(state.context_.get(), bytes.data(), bytes.size()));
}

void sha256_update(Sha256& state, std::string_view bytes) {
  sha256_update(state,
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest sha256_finish(Sha256&& state) {
  Sha256 consumed = std::move(state);
  Sha256Digest digest;
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(consumed.context_.get(), digest.bytes.data(), &length));
  if (length != digest.bytes.size()) throw std::bad_alloc();
  return digest;
}

std::expected<Sha256Digest, std::error_code> sha256_reader(ByteReader& reader) {
  Sha256 state = sha256_new();
  std::vector<std::uint8_t> buffer(kSha256ReadBlockBytes);
  while (true) {
    auto count = reader.read(buffer);
    if (!count) {
      if (count.error() == std::errc::interrupted) continue;
      return std::unexpected(count.error());
    }
    if (*count == 0) return sha256_finish(std::move(state));
    sha256_update(state, std::span(buffer.data(), *count));
  }
}

std::expected<void, std::error_code> sha256_update_from_file(Sha256& state, int fd,
                                                             std::uint64_t& offset,
                                                             std::uint64_t end,
                                                             std::span<std::uint8_t> buffer) {
  while (offset < end) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, buffer.size()));
    const ssize_t got = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_system_error());
    if (got == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    sha256_update(state, buffer.first(static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
  }
  return {};
}

Sha256Digest sha256_bytes(std::span<const std::uint8_t> bytes) {
  Sha256 state = sha256_new();
  sha256_update(state, bytes);
  return sha256_finish(std::move(state));
}

Sha256Digest sha256_bytes(std::string_view bytes) {
  Sha256 state = sha256_new();
  sha256_update(state, bytes);
  return sha256_finish(std::move(state));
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

std::string hex_lower(const Sha256Digest& digest) {
  return hex_lower(std::span<const std::uint8_t>(digest.bytes));
}

std::optional<Sha256Digest> parse_sha256_hex(std::string_view text) {
  Sha256Digest digest;
  if (!parse_hex_lower(text, digest.bytes)) return std::nullopt;
  return digest;
}

bool digest_equals(const Sha256Digest& a, const Sha256Digest& b) {
  return CRYPTO_memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

}  // namespace harventa::core
