/*
 * Opens one pipe before the list is taken and one after it, then checks that only the later pair
 * gains close-on-exec.
 */
#include "harventa/core/platform/descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace harventa::core {
namespace {

bool closed_on_exec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(Descriptors, MarksCloseOnExecOnlyThoseOpenedSinceTheList) {
  int older[2];
  ASSERT_EQ(::pipe(older), 0);
  const std::vector<int> before = open_descriptors();
  EXPECT_TRUE(std::ranges::is_sorted(before));
  EXPECT_TRUE(std::ranges::binary_search(before, older[0]));
  int newer[2];
  ASSERT_EQ(::pipe(newer), 0);
  // Read before the call and compared after it, since the flags stderr starts with depend on how
  // the test was launched.
  const int stream_flags = ::fcntl(STDERR_FILENO, F_GETFD);

  close_on_exec_since(before);
  EXPECT_TRUE(closed_on_exec(newer[0]));
  EXPECT_TRUE(closed_on_exec(newer[1]));
  EXPECT_FALSE(closed_on_exec(older[0]));
  EXPECT_FALSE(closed_on_exec(older[1]));
  EXPECT_EQ(::fcntl(STDERR_FILENO, F_GETFD), stream_flags);
  for (const int fd : {older[0], older[1], newer[0], newer[1]}) ::close(fd);
}

}  // namespace
}  // namespace harventa::core
