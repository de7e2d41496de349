/*
 * Builds the usual error for each named code and checks that two are retryable and that none
 * carries issues.
 */
#include "harventa/core/ipc_error.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace harventa::core {
namespace {

TEST(IpcError, UsualErrorIsRetryableOnlyWhenTheServiceIsAway) {
  for (const std::string_view name : kEnumNames<IpcErrorCode>) {
    // The dereference relies on each listed name reading back to a value.
    const IpcError error = ipc_error(*enum_from_name<IpcErrorCode>(name));
    EXPECT_EQ(error.retryable, name == "offline" || name == "server_unavailable") << name;
    EXPECT_TRUE(error.issues.empty());
  }
}

}  // namespace
}  // namespace harventa::core
