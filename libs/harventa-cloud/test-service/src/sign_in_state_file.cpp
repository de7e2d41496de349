/*
 * Stores the issued refresh tokens in a JSON file and loads them again, so sign-ins can survive a
 * restart. The file is one object whose refresh_tokens member maps each token to its account id,
 * and what the writer produces passes the checks of the reader.
 */
#include "harventa/cloud/testing/sign_in_state_file.hpp"

#include <nlohmann/json.hpp>

#include "harventa/core/json.hpp"
#include "harventa/core/platform/file_io.hpp"

namespace harventa::cloud::test_support {
namespace {

// 16 MiB, the limit passed when the state file is read.
constexpr std::size_t kStateLimit = 16 * 1024 * 1024;

std::unexpected<SignInStateError> not_a_state_file(const std::filesystem::path& file,
                                                   std::string_view why) {
  return std::unexpected(SignInStateError{file.string() + " is not a sign-in state file (" +
                                          std::string(why) +
                                          "); remove it to start with no one signed in"});
}

}  // namespace

std::string describe_sign_in_state_error(const SignInStateError& error) { return error.text; }

std::expected<RefreshTokens, SignInStateError> read_sign_in_state(
    const std::filesystem::path& file) {
  auto text = core::read_file_limited(file, kStateLimit);
  if (!text) {
    // A missing file is the normal first start and means no one is signed in. Other read failures
    // are errors, so existing sign-ins are not silently taken as none.
    if (text.error() == std::errc::no_such_file_or_directory) return RefreshTokens{};
    return std::unexpected(
        SignInStateError{"cannot read " + file.string() + ": " + text.error().message()});
  }
  const auto state = core::read_json_strict(*text);
  // The order matters: indexing a const JSON object with a key it lacks is undefined, so contains
  // has to come first.
  if (!state || !state->is_object() || !state->contains("refresh_tokens") ||
      !(*state)["refresh_tokens"].is_object()) {
    return not_a_state_file(file, "no refresh_tokens object");
  }
  RefreshTokens tokens;
  for (const auto& [token, account] : (*state)["refresh_tokens"].items()) {
    // One bad entry rejects the whole file, and no partial token list is returned.
    if (!account.is_string()) return not_a_state_file(file, "an account id is no text");
    tokens.emplace(token, account.get<std::string>());
  }
  return tokens;
}

std::expected<void, SignInStateError> write_sign_in_state(const std::filesystem::path& file,
                                                          const RefreshTokens& tokens) {
  core::Json state = core::Json::object();
  // Set explicitly so that an empty token list is written as {}, which the reader accepts, where
  // null would be refused.
  state["refresh_tokens"] = core::Json::object();
  for (const auto& [token, account] : tokens) state["refresh_tokens"][token] = account;
  if (auto written =
          core::write_file_replacing(file, core::write_json(state) + "\n", core::kPrivateFileMode);
      !written) {
    return std::unexpected(
        SignInStateError{"cannot write " + file.string() + ": " + written.error().message()});
  }
  return {};
}

}  // namespace harventa::cloud::test_support
