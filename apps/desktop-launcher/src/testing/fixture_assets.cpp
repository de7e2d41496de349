/*
 * Reads fixture files from the source tree at run time and turns bytes into CSP hash sources,
 * giving tests expected values that do not pass through the embedding step.
 */
#include "testing/fixture_assets.hpp"

#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harventa::app {

std::string fixture_file(const std::string& relative) {
  const char* root = std::getenv("HARVENTA_TEST_SOURCE_DIR");
  const std::string path =
      std::string(root ? root : ".") + "/apps/desktop-launcher/fixtures/embed-test/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  // 32 bytes encode to 44 base64 characters; EVP_EncodeBlock adds the NUL that the string built
  // below ends at.
  unsigned char base64[45];
  EVP_EncodeBlock(base64, digest, 32);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

}  // namespace harventa::app
