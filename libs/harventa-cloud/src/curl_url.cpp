/*
 * Wraps libcurl's URL functions so that handles are owned and failures come back as values.
 */
#include "curl_url.hpp"

namespace harventa::cloud {

std::string describe_curl_url_error(const CurlUrlError& error) {
  return curl_url_strerror(error.code);
}

std::expected<CurlUrl, CurlUrlError> parse_curl_url(const std::string& text, unsigned int flags) {
  CurlUrl url(curl_url());
  if (!url) return std::unexpected(CurlUrlError{CURLUE_OUT_OF_MEMORY});
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags);
      code != CURLUE_OK) {
    return std::unexpected(CurlUrlError{code});
  }
  return url;
}

std::optional<std::string> curl_url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  // The text was allocated by libcurl, so it is copied into a string and the original given back
  // through curl_free.
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace harventa::cloud
