/*
 * Runs real scripts and programs through LinuxPlatform::open_package and checks the outcome
 * against the digest of the bytes written. A differing digest is an ordinary outcome,
 * HashMismatch, whereas a package that cannot be opened, cannot start or dies by a signal is an
 * error. The scripts leave marker files in the temporary folder, which show whether they ran and,
 * in the last test, let script and test wait for each other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "harventa/core/platform/linux_platform.hpp"
#include "testing/platform_test_support.hpp"

namespace harventa::core {
namespace {

using test_support::read_text_file;
using test_support::TempFolder;
using test_support::write_text_file;

class OpenPackage : public testing::Test {
 protected:
  // Writes an executable package and answers its digest.
  Sha256Digest write_package(const std::string& content) {
    // The digest is taken from the content in memory, not read back from the file, so it stays
    // independent of what open_package reads.
    write_text_file(package_, content);
    chmod(package_.c_str(), 0755);
    return sha256_bytes(content);
  }
  std::string in_temp(const char* name) const { return (temp_.path() / name).string(); }

  // Looks every 10 milliseconds and gives up with false after 20 seconds, so a script that never
  // starts fails the test and does not hang it here.
  bool wait_for_file(const std::string& path) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(path)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Must stay declared before package_, whose initializer uses its path.
  TempFolder temp_;
  std::filesystem::path package_ = temp_.path() / "setup.sh";
  const LinuxPlatform platform_;
};

TEST_F(OpenPackage, RunsScriptsAndProgramsAndGivesTheirExitCode) {
  // Real programs cover the case without a "#!" line, where the kernel loads the copy directly and
  // no interpreter opens it.
  const auto true_program = read_text_file("/bin/true");
  const auto false_program = read_text_file("/bin/false");
  ASSERT_TRUE(true_program && false_program);
  struct Case {
    std::string content;
    std::uint32_t code;
  };
  for (const Case& c :
       {Case{"#!/bin/sh\nexit 0\n", 0}, Case{"#!/bin/sh\nexit 3\n", 3},
        Case{"#!/bin/sh\nexit 1\n", 1}, Case{*true_program, 0}, Case{*false_program, 1}}) {
    const auto digest = write_package(c.content);
    const auto outcome = platform_.open_package(package_, digest);
    ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
    EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::Exited{c.code}}) << c.content.substr(0, 20);
  }
}

// A package of several pieces is copied and hashed piece by piece; a change
// in its last piece is still seen.
TEST_F(OpenPackage, ChecksAndRunsAPackageOfSeveralPieces) {
  // The content is 9,000,018 bytes; at no more than 4 MiB (4,194,304 bytes) per sendfile call, two
  // calls cover at most 8,388,608, so a third is needed.
  const std::string large = "#!/bin/sh\nexit 7\n" + std::string(9'000'000, '#') + "\n";
  const auto digest = write_package(large);
  auto outcome = platform_.open_package(package_, digest);
  ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
  EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::Exited{7}});

  // Swaps the final newline for "!", keeping the length the same. The new digest is ignored on
  // purpose: the old one must no longer match.
  write_package(large.substr(0, large.size() - 1) + "!");
  outcome = platform_.open_package(package_, digest);
  ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
  EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::HashMismatch{}});
}

TEST_F(OpenPackage, RunsNothingWhenTheDigestDiffers) {
  const auto digest = write_package("#!/bin/sh\ntouch '" + in_temp("ran") + "'\n");
  auto other = digest;
  // Flips one bit in the last byte, so a comparison that stopped early would miss it.
  other.bytes[31] ^= 0x01;
  const auto outcome = platform_.open_package(package_, other);
  ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
  EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::HashMismatch{}});
  EXPECT_FALSE(std::filesystem::exists(in_temp("ran")));
}

TEST_F(OpenPackage, ReportsAPackageKilledByASignal) {
  // $$ is the shell's own process id, so the started process itself is killed and has no exit code
  // to give.
  const auto digest = write_package("#!/bin/sh\nkill -9 $$\n");
  const auto outcome = platform_.open_package(package_, digest);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(describe_platform_error(outcome.error()), "run package failed: killed by signal 9");
}

TEST_F(OpenPackage, RefusesWhatCannotBeOpenedOrRun) {
  std::filesystem::create_directory(temp_.path() / "folder");
  // The digest matches this file, so the last case gets past the hash check and fails only at
  // exec, as the text is neither a program nor a "#!" script. The other cases fail before anything
  // is hashed.
  const auto text_digest = write_package("just text, no program\n");
  // The link's target exists, so the refusal comes from the link itself: O_NOFOLLOW makes open
  // fail with ELOOP.
  std::filesystem::create_symlink(package_, temp_.path() / "link.sh");
  struct Case {
    std::filesystem::path path;
    std::string text;
  };
  for (const Case& c :
       {Case{temp_.path() / "missing.sh", "open package failed: No such file or directory"},
        Case{temp_.path() / "link.sh", "open package failed: Too many levels of symbolic links"},
        Case{temp_.path() / "folder", "open package failed: not a regular file"},
        Case{package_, "run package failed: cannot start: Exec format error"}}) {
    const auto outcome = platform_.open_package(c.path, text_digest);
    ASSERT_FALSE(outcome.has_value()) << c.path;
    EXPECT_EQ(describe_platform_error(outcome.error()), c.text);
  }
}

// A shell reads its script from the file as it goes; the padding makes it
// read the tail only after the file on disk has changed.
TEST_F(OpenPackage, RunsTheVerifiedBytesWhateverHappensToTheFileOnDisk) {
  // The script reports that it runs by creating "started", then holds until "go" appears, which
  // gives the test a moment to change the file.
  const std::string wait = "#!/bin/sh\n: > '" + in_temp("started") + "'\nwhile [ ! -e '" +
                           in_temp("go") + "' ]; do sleep 0.01; done\n";
  const std::string padding(200'000, '#');
  const std::string verified = wait + padding + "\necho A >> '" + in_temp("ran") + "'\nexit 5\n";
  // Differs from the verified script in both the letter written and the exit code, so either one
  // shows which bytes ran.
  const std::string replacement = wait + padding + "\necho B >> '" + in_temp("ran") + "'\nexit 9\n";

  const std::function<void()> mutations[] = {
      [&] { write_text_file(package_, replacement); },  // same file, rewritten in place
      [&] { std::filesystem::remove(package_); }};
  for (const auto& mutate : mutations) {
    // Markers left by the previous pass would break this one: an old "go" lets the script run on
    // at once, and an old "ran" is appended to, giving "A\nA\n".
    std::filesystem::remove(in_temp("started"));
    std::filesystem::remove(in_temp("go"));
    std::filesystem::remove(in_temp("ran"));
    const auto digest = write_package(verified);
    // open_package returns only when the script has ended, so it needs a thread of its own while
    // this one changes the file.
    auto run =
        std::async(std::launch::async, [&] { return platform_.open_package(package_, digest); });
    // Once the script runs, the copy has been hashed and compared, so the change below comes after
    // the check.
    ASSERT_TRUE(wait_for_file(in_temp("started")));
    mutate();
    write_text_file(in_temp("go"), "");
    const auto outcome = run.get();
    ASSERT_TRUE(outcome.has_value()) << describe_platform_error(outcome.error());
    EXPECT_EQ(*outcome, PackageOutcome{PackageOutcome::Exited{5}});
    EXPECT_EQ(read_text_file(in_temp("ran")), "A\n");
  }
}

}  // namespace
}  // namespace harventa::core
