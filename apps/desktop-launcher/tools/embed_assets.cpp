// Build step: compresses a built front-end folder with Brotli into a C++ asset
// table, with the CSP hash sources of its scripts.
//
//   harventa-embed-assets OUTPUT.cpp FUNCTION FOLDER [--page [FALLBACK-FOLDER]]
//
// With --page, FOLDER is a built page and must hold index.html; while it does
// not (the page is not built yet), FALLBACK-FOLDER is embedded when given.
// OUTPUT is rewritten only when the inputs changed.

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct InputFile {
  std::string key;
  std::string bytes;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string hash_source(const std::string& bytes) {
  const std::string digest = sha256(bytes);
  std::string base64(4 * ((digest.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                      reinterpret_cast<const unsigned char*>(digest.data()),
                                      static_cast<int>(digest.size()));
  base64.resize(static_cast<std::size_t>(written));
  return "'sha256-" + base64 + "'";
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string brotli(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

bool has_extension(const std::string& key, std::initializer_list<const char*> extensions) {
  const std::string ext = fs::path(key).extension().string();
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Hash sources of the inline scripts of one HTML page (script elements without src).
std::vector<std::string> inline_script_digests(const std::string& html) {
  static const std::regex kSrcAttribute(R"(\ssrc\s*=)");
  const std::string folded = lower(html);
  std::vector<std::string> digests;
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    const std::size_t after_name = at + 7;
    if (after_name >= folded.size()) break;
    const char next = folded[after_name];
    if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) {
      at = after_name;
      continue;
    }
    const std::size_t tag_end = folded.find('>', after_name);
    if (tag_end == std::string::npos) break;
    const std::size_t close = folded.find("</script", tag_end + 1);
    if (close == std::string::npos) break;
    const std::string tag = folded.substr(at, tag_end - at);
    if (!std::regex_search(tag, kSrcAttribute)) {
      digests.push_back(hash_source(html.substr(tag_end + 1, close - tag_end - 1)));
    }
    at = close;
  }
  return digests;
}

std::vector<InputFile> read_folder(const fs::path& folder) {
  std::vector<InputFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/";
    key += fs::relative(entry.path(), folder).generic_string();
    files.push_back({std::move(key), read_file(entry.path())});
  }
  std::sort(files.begin(), files.end(),
            [](const InputFile& a, const InputFile& b) { return a.key < b.key; });
  return files;
}

// The header the generated table is written against; a part of the fingerprint,
// so that a table made for another header is written again.
constexpr std::string_view kAssetsHeader = "context/embedded_assets.hpp";

std::string fingerprint(const std::vector<InputFile>& files, const std::string& function) {
  std::string all = std::string(kAssetsHeader) + '\0' + function;
  for (const auto& file : files) all += '\0' + file.key + '\0' + sha256(file.bytes);
  return hex(sha256(all));
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string generate(const std::vector<InputFile>& files, const std::string& function,
                     const std::string& stamp) {
  std::ostringstream out;
  out << "// " << stamp << "\n// Generated by harventa-embed-assets; do not edit.\n"
      << "#include \"" << kAssetsHeader << "\"\n\nnamespace harventa::app {\nnamespace {\n\n";
  std::vector<std::string> script_digests;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    if (has_extension(file.key, {".js", ".mjs"})) script_digests.push_back(hash_source(file.bytes));
    if (has_extension(file.key, {".html", ".htm"})) {
      pages.emplace_back(file.key, inline_script_digests(file.bytes));
    }
    const std::string compressed = brotli(file.bytes);
    std::cerr << "harventa-embed-assets: " << file.key << ": " << file.bytes.size() << " bytes, "
              << compressed.size() << " with Brotli\n";
    out << "constexpr std::uint8_t kFile" << i << "[] = {";
    for (std::size_t b = 0; b < compressed.size(); ++b) {
      out << (b % 24 == 0 ? "\n    " : "")
          << static_cast<unsigned>(static_cast<unsigned char>(compressed[b])) << ',';
    }
    out << "};\n";
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    out << "constexpr std::string_view kPage" << p << "Digests[] = {";
    for (const auto& digest : pages[p].second) out << quoted(digest) << ", ";
    out << "\"\"};\n";
  }
  out << "\nconstexpr EmbeddedFile kFiles[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << quoted(files[i].key) << ", kFile" << i << ", " << files[i].bytes.size()
        << "},\n";
  }
  out << "};\nconstexpr std::string_view kScriptDigests[] = {";
  for (const auto& digest : script_digests) out << quoted(digest) << ", ";
  out << "\"\"};\n";
  if (pages.empty()) {
    out << "constexpr std::span<const EmbeddedPage> kPages;\n";
  } else {
    out << "constexpr EmbeddedPage kPages[] = {\n";
    for (std::size_t p = 0; p < pages.size(); ++p) {
      out << "    {" << quoted(pages[p].first) << ", std::span(kPage" << p << "Digests).first("
          << pages[p].second.size() << ")},\n";
    }
    out << "};\n";
  }
  out << "\n}  // namespace\n\nEmbeddedAssets " << function << "() {\n"
      << "  return {kFiles, std::span(kScriptDigests).first(" << script_digests.size()
      << "), kPages};\n}\n\n}  // namespace harventa::app\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const bool page = argc >= 5 && std::string_view(argv[4]) == "--page";
  if (argc != 4 && !(page && argc <= 6)) {
    std::cerr
        << "usage: harventa-embed-assets OUTPUT.cpp FUNCTION FOLDER [--page [FALLBACK-FOLDER]]\n";
    return 2;
  }
  try {
    const fs::path output = argv[1];
    const std::string function = argv[2];
    fs::path folder = argv[3];
    if (page && !fs::exists(folder / "index.html")) {
      if (argc != 6) {
        throw std::runtime_error("the page is not built: " + folder.string() +
                                 " holds no index.html (run make web)");
      }
      std::cerr << "harventa-embed-assets: " << folder.string()
                << " is not built yet; this test build embeds the fixture page " << argv[5] << "\n";
      folder = argv[5];
    }
    if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + " is no folder");
    const auto files = read_folder(folder);
    if (files.empty()) throw std::runtime_error(folder.string() + " holds no files");
    const std::string stamp = "inputs " + fingerprint(files, function);
    if (fs::exists(output)) {
      std::ifstream existing(output);
      std::string first_line;
      std::getline(existing, first_line);
      if (first_line == "// " + stamp) return 0;
    }
    const std::string text = generate(files, function, stamp);
    const fs::path temporary = output.string() + ".tmp";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, output);
  } catch (const std::exception& error) {
    std::cerr << "harventa-embed-assets: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
