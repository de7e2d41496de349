#include "curl_url.hpp"

namespace harventa::cloud {

std::expected<CurlUrl, std::string> parse_curl_url(const std::string& text, unsigned int flags) {
  CurlUrl url(curl_url());
  if (!url) return std::unexpected("out of memory");
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags);
      code != CURLUE_OK) {
    return std::unexpected(curl_url_strerror(code));
  }
  return url;
}

std::optional<std::string> curl_url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace harventa::cloud
