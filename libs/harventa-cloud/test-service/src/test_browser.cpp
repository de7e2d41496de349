/*
 * Fetches each opened URL on its own thread over loopback HTTP, follows at most one redirect and
 * keeps the raw response. last_page() joins the visits started so far and returns what the last
 * one to finish stored. One mutex guards the URLs, the threads and the page.
 */
#include "harventa/cloud/testing/test_browser.hpp"

#include <charconv>

#include "harventa/cloud/testing/raw_http.hpp"

namespace harventa::cloud::test_support {

std::pair<std::uint16_t, std::string> split_loopback_url(std::string_view url) {
  constexpr std::string_view kLoopbackPrefix = "http://127.0.0.1:";
  if (!url.starts_with(kLoopbackPrefix)) return {0, {}};
  url.remove_prefix(kLoopbackPrefix.size());
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(url.data(), url.data() + url.size(), port);
  if (error != std::errc()) return {0, {}};
  return {port, std::string(end, url.data() + url.size())};
}

// Joins the visits still running, since destroying a joinable std::thread terminates the program.
TestBrowser::~TestBrowser() { last_page(); }

std::expected<void, core::PlatformError> TestBrowser::open_url(std::string_view url) const {
  if (!failure_.empty()) return std::unexpected(core::PlatformError::failed("open_url", failure_));
  std::lock_guard lock(mutex_);
  opened_.emplace_back(url);
  visits_.emplace_back([this, address = std::string(url)] {
    auto [port, target] = split_loopback_url(address);
    const std::string page = raw_http_get(port, target);
    const std::size_t location = page.find("\r\nlocation: ");
    std::string shown = page;
    if (location != std::string::npos) {
      const std::size_t start = location + 12;
      const std::string next = page.substr(start, page.find("\r\n", start) - start);
      auto [callback_port, callback_target] = split_loopback_url(next);
      shown = raw_http_get(callback_port, callback_target);
    }
    std::lock_guard done(mutex_);
    last_page_ = shown;
  });
  return {};
}

std::string TestBrowser::last_page() {
  std::vector<std::thread> visits;
  {
    // The threads are taken out under the lock but joined without it, because each visit locks the
    // same mutex to store its page.
    std::lock_guard lock(mutex_);
    visits.swap(visits_);
  }
  for (std::thread& visit : visits) visit.join();
  std::lock_guard lock(mutex_);
  return last_page_;
}

std::vector<std::string> TestBrowser::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace harventa::cloud::test_support
