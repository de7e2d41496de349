/*
 * Checks the render node search and the painting choice on temporary folders that take the place
 * of /dev/dri, so the results do not depend on the machine's GPU. The helper sets or clears the
 * variable before the choice and clears it afterwards, so no case sees the value left by another.
 */
#include "shell/painting.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "harventa/testing/files.hpp"

namespace harventa::app {
namespace {

using test_support::TempFolder;
using test_support::write_text_file;

constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Runs the choice with the variable as given (unset when empty) and gives what it left.
std::optional<std::string> painting_after(const std::filesystem::path& dri,
                                          std::optional<std::string> preset) {
  if (preset) {
    ::setenv(kVariable, preset->c_str(), 1);
  } else {
    ::unsetenv(kVariable);
  }
  choose_painting(dri);
  const char* value = std::getenv(kVariable);
  // Copied before the variable is unset, since getenv's pointer may not outlive that.
  std::optional<std::string> left = value ? std::optional<std::string>(value) : std::nullopt;
  // An unset variable is nullopt, which never equals "1", so paints_on_cpu must then be false.
  EXPECT_EQ(paints_on_cpu(), left == "1");
  ::unsetenv(kVariable);
  return left;
}

TEST(Painting, FindsARenderNodeAmongTheDrmDevices) {
  TempFolder dri;
  EXPECT_FALSE(has_render_node(dri.path()));
  EXPECT_FALSE(has_render_node(dri.path() / "missing"));
  // A card device alone is not a render node.
  write_text_file(dri.path() / "card0", "");
  EXPECT_FALSE(has_render_node(dri.path()));
  write_text_file(dri.path() / "renderD128", "");
  EXPECT_TRUE(has_render_node(dri.path()));
}

TEST(Painting, PaintsOnTheCpuOnlyWithoutAGpuAndKeepsAChoiceAlreadyMade) {
  TempFolder without_gpu;
  TempFolder with_gpu;
  write_text_file(with_gpu.path() / "renderD128", "");
  EXPECT_EQ(painting_after(without_gpu.path(), std::nullopt), "1");
  EXPECT_EQ(painting_after(with_gpu.path(), std::nullopt), std::nullopt);
  EXPECT_EQ(painting_after(without_gpu.path(), "0"), "0");
}

}  // namespace
}  // namespace harventa::app
