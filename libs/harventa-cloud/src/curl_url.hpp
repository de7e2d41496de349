#pragma once

#include <curl/curl.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace harventa::cloud {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One owned libcurl URL handle.
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Why libcurl holds no URL for a text.
struct CurlUrlError {
  CURLUcode code;

  friend bool operator==(const CurlUrlError&, const CurlUrlError&) = default;
};

// libcurl's reason.
std::string describe_curl_url_error(const CurlUrlError& error);

// A new handle holding `text` parsed with `flags`.
std::expected<CurlUrl, CurlUrlError> parse_curl_url(const std::string& text,
                                                    unsigned int flags = 0);

// The text of one part of the URL, or none when the URL has no such part.
std::optional<std::string> curl_url_part(CURLU* url, CURLUPart part);

}  // namespace harventa::cloud
