#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace harventa::core {

// The state of the platform's SHA-256 (OpenSSL's, or Windows' CNG).
struct Sha256Context;

struct Sha256Digest {
  std::array<std::uint8_t, 32> bytes{};

  friend bool operator==(const Sha256Digest&, const Sha256Digest&) = default;
};

// One incremental SHA-256 computation, owned by one caller.
class Sha256 {
 public:
  Sha256(Sha256&&) noexcept = default;
  Sha256& operator=(Sha256&&) noexcept = default;

 private:
  struct ContextDeleter {
    void operator()(Sha256Context* context) const;
  };
  explicit Sha256(Sha256Context* context) : context_(context) {}

  std::unique_ptr<Sha256Context, ContextDeleter> context_;

  friend Sha256 sha256_new();
  friend void sha256_update(Sha256& state, std::span<const std::uint8_t> bytes);
  friend Sha256Digest sha256_finish(Sha256&& state);
};

// A byte stream that sha256_reader can drain. A read answers the number of
// bytes placed into `buffer` (0 at the end of the stream) or the error of the
// read; std::errc::interrupted means "try again".
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) = 0;
};

inline constexpr std::size_t kSha256ReadBlockBytes = 65'536;

// The platform's state cannot fail except on allocation; that throws std::bad_alloc.
Sha256 sha256_new();
void sha256_update(Sha256& state, std::span<const std::uint8_t> bytes);
void sha256_update(Sha256& state, std::string_view bytes);
Sha256Digest sha256_finish(Sha256&& state);

std::expected<Sha256Digest, std::error_code> sha256_reader(ByteReader& reader);
Sha256Digest sha256_bytes(std::span<const std::uint8_t> bytes);
Sha256Digest sha256_bytes(std::string_view bytes);
std::expected<Sha256Digest, std::error_code> sha256_file(const std::filesystem::path& path);

std::string hex_lower(const Sha256Digest& digest);
std::optional<Sha256Digest> parse_sha256_hex(std::string_view text);
bool digest_equals(const Sha256Digest& a, const Sha256Digest& b);

// Open file descriptors exist on POSIX systems only.
#ifndef _WIN32
// Reads an open file descriptor, which stays owned by the caller.
class FileDescriptorReader final : public ByteReader {
 public:
  explicit FileDescriptorReader(int fd) : fd_(fd) {}
  std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_;
};

// Hashes the bytes of the open file `fd` from `offset` up to `end` into
// `state`, reading at those offsets through `buffer`; `offset` follows every
// byte hashed, also when a read fails. A file that ends before `end` is an
// io_error.
std::expected<void, std::error_code> sha256_update_from_file(Sha256& state, int fd,
                                                             std::uint64_t& offset,
                                                             std::uint64_t end,
                                                             std::span<std::uint8_t> buffer);
#endif

}  // namespace harventa::core
