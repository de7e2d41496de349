#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harventa/core/platform/url_opener.hpp"

namespace harventa::cloud::test_support {

// Stands in for the system browser: follows the site's authorize redirect to
// the loopback callback on a thread of its own and keeps the page it got.
class TestBrowser final : public core::UrlOpener {
 public:
  ~TestBrowser() override;

  std::expected<void, core::PlatformError> open_url(std::string_view url) const override;

  // Waits for the browser's visits to end; the last page it was shown.
  std::string last_page();
  std::vector<std::string> opened() const;
  void fail_with(std::string detail) { failure_ = std::move(detail); }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::thread> visits_;
  mutable std::vector<std::string> opened_;
  mutable std::string last_page_;
  std::string failure_;
};

// Splits "http://127.0.0.1:<port><target>"; port 0 when it is not such an address.
std::pair<std::uint16_t, std::string> split_loopback_url(std::string_view url);

}  // namespace harventa::cloud::test_support
