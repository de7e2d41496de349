#include "harventa/core/ipc_error.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace harventa::core {
namespace {

TEST(IpcError, UsualErrorIsRetryableOnlyWhenTheServiceIsAway) {
  for (std::size_t i = 0; i < kEnumNames<IpcErrorCode>.size(); ++i) {
    const auto code = static_cast<IpcErrorCode>(i);
    const IpcError error = ipc_error(code);
    EXPECT_EQ(error.retryable,
              code == IpcErrorCode::offline || code == IpcErrorCode::server_unavailable)
        << enum_name(code);
    EXPECT_TRUE(error.issues.empty());
  }
}

TEST(IpcError, CodesTravelAsTheirNamesInDeclarationOrder) {
  EXPECT_EQ(kEnumNames<IpcErrorCode>,
            (std::array<std::string_view, 12>{"offline", "server_unavailable", "not_found",
                                              "invalid_input", "not_signed_in", "not_entitled",
                                              "not_compatible", "conflict", "confirmation_required",
                                              "not_allowed", "unknown_command", "internal"}));
}

TEST(IpcError, JsonKeysComeOutInByteOrder) {
  struct Case {
    IpcError error;
    const char* json;
  };
  const Case cases[] = {
      {ipc_error(IpcErrorCode::not_found), R"({"code":"not_found","issues":[],"retryable":false})"},
      {ipc_error(IpcErrorCode::offline), R"({"code":"offline","issues":[],"retryable":true})"},
      // The settings update's bandwidth check.
      {IpcError{IpcErrorCode::invalid_input,
                false,
                {Issue{"invalid_value", "/bandwidth_limit_kbps", std::nullopt}}},
       R"({"code":"invalid_input","issues":[{"code":"invalid_value","offset":null,)"
       R"("pointer":"/bandwidth_limit_kbps"}],"retryable":false})"},
      {IpcError{
           IpcErrorCode::invalid_input, false, {Issue{"a", "/x", 0u}, Issue{"b", "", 4294967295u}}},
       R"({"code":"invalid_input","issues":[{"code":"a","offset":0,"pointer":"/x"},)"
       R"({"code":"b","offset":4294967295,"pointer":""}],"retryable":false})"},
  };
  for (const Case& c : cases) EXPECT_EQ(write_json(to_json(c.error)), c.json);
}

}  // namespace
}  // namespace harventa::core
