/*
 * Lists the process's open descriptors from /proc/self/fd and sets close-on-exec on those absent
 * from an earlier list, which must be sorted for the binary search.
 */
#include "harventa/core/platform/descriptors.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace harventa::core {

std::vector<int> open_descriptors() {
  std::vector<int> found;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return found;
  // Reading the folder takes a descriptor of its own, closed before the return, so it is left out
  // of the list.
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    int fd = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if (error == std::errc() && end == name.data() + name.size() && fd != own) {
      found.push_back(fd);
    }
  }
  ::closedir(folder);
  std::ranges::sort(found);
  return found;
}

void close_on_exec_since(const std::vector<int>& before) {
  for (const int fd : open_descriptors()) {
    // Descriptors 0 to 2 are skipped even when the list lacks them, so a child program still gets
    // its standard streams.
    if (fd <= 2 || std::ranges::binary_search(before, fd)) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace harventa::core
