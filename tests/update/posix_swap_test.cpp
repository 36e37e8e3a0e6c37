// The swap on the real POSIX file system: a new file takes the installed font's place with its
// mode, links swapped in under the job are never written through, and a job killed at any
// moment leaves every font whole, old or revised.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"
#include "search/product_patches.h"
#include "update/posix_swap_fixture.h"

extern char** environ;

namespace refontis {
namespace {

using test::Bytes;

const std::string kFontName = std::string(test::kSwapStem) + ".otf";

struct Hook {
  std::function<void(int current)> atReport;
};

int CallHook(int, int current, const char*, const char*, OwnerWindow owner) {
  auto* hook = static_cast<Hook*>(owner);
  if (hook->atReport) hook->atReport(current);
  return 0;
}

int NoProgress(int, int, const char*, const char*, OwnerWindow) { return 0; }

// Microseconds of a steady clock (<chrono> does not build with this project's execution
// character set).
int64_t NowMicroseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every path below `folder` whose name holds `part`.
std::vector<std::string> FindNamed(const std::string& folder, const std::string& part) {
  std::vector<std::string> hits;
  for (const std::string& name : test::NamesIn(folder)) {
    const std::string path = folder + "/" + name;
    if (name.find(part) != std::string::npos) hits.push_back(path);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      for (auto& hit : FindNamed(path, part)) hits.push_back(hit);
    }
  }
  return hits;
}

class PosixSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetSingletons();
    sandbox_ = test::MakeSandbox();
    ASSERT_FALSE(sandbox_.empty());
    fonts_ = sandbox_ + "/fonts";
    ::mkdir(fonts_.c_str(), 0755);
    ::mkdir((sandbox_ + "/temp").c_str(), 0700);
    installed_ = fonts_ + "/" + kFontName;
    test::WriteFileBytes(installed_, swap_.oldFont);
    platform_ = std::make_unique<test::SwapPlatform>(sandbox_ + "/temp/");
    test::EmbedPatches(platform_->Resources(),
                       {{std::string(test::kSwapStem) + ".pa", swap_.patch}});
    ASSERT_EQ(CFolderCheckCtrl::Instance(*platform_).PatchCount(), 1u);
  }
  void TearDown() override {
    test::ResetSingletons();
    test::RemoveTree(sandbox_);
  }

  int Run(const std::string& path, Hook* hook) {
    COpenTypeManager font(*platform_);
    return font.UpdateFont(path, test::kSwapRevision, &CallHook, hook, 1, 0);
  }

  static inline const test::SwapFonts swap_ = test::MakeSwapFonts(20000);
  std::string sandbox_, fonts_, installed_;
  std::unique_ptr<test::SwapPlatform> platform_;
};

TEST_F(PosixSwapTest, ANewFileTakesTheInstalledFontsPlaceWithItsModeAndLeftoversGo) {
  ASSERT_EQ(::chmod(installed_.c_str(), 0640), 0);
  const ino_t before = InodeOf(installed_);
  const Bytes leftover = test::Text("half a font from a killed run");
  test::WriteFileBytes(fonts_ + "/" + kFontName + ".1600000000117.rfxstage", leftover);
  test::WriteFileBytes(fonts_ + "/readme.txt", leftover);
  Hook hook;

  EXPECT_EQ(Run(installed_, &hook), 0);
  EXPECT_TRUE(test::ReadFileBytes(installed_) == swap_.revised);
  EXPECT_EQ(ModeOf(installed_), 0640u);
  EXPECT_NE(InodeOf(installed_), before) << "written over in place";
  EXPECT_EQ(test::NamesIn(fonts_), (std::vector<std::string>{kFontName, "readme.txt"}));
  EXPECT_TRUE(test::ReadFileBytes(fonts_ + "/readme.txt") == leftover);
}

TEST_F(PosixSwapTest, AFontReachedThroughAFolderLinkIsRevisedInItsRealFolder) {
  ASSERT_EQ(::symlink(fonts_.c_str(), (sandbox_ + "/linked").c_str()), 0);
  Hook hook;

  EXPECT_EQ(Run(sandbox_ + "/linked/" + kFontName, &hook), 0);
  EXPECT_TRUE(test::ReadFileBytes(installed_) == swap_.revised);
  struct stat st {};
  ASSERT_EQ(::lstat((sandbox_ + "/linked").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
  EXPECT_EQ(test::NamesIn(fonts_), (std::vector<std::string>{kFontName}));
}

// Another account swaps a link in right after the job has read the font.
TEST_F(PosixSwapTest, ALinkSwappedInAfterTheLoadIsNeverWrittenThrough) {
  const std::string secret = sandbox_ + "/secret";
  const Bytes secretBytes = test::Text("a file of root's, mode 600");
  const std::string otherFolder = sandbox_ + "/other";
  const std::string otherFont = otherFolder + "/" + kFontName;
  const std::string movedFolder = sandbox_ + "/fonts.moved";
  struct LinkCase {
    const char* name;
    std::function<void()> swapIn;
  };
  const std::vector<LinkCase> cases = {
      {"the font becomes a link to another file",
       [&] {
         ::unlink(installed_.c_str());
         ASSERT_EQ(::symlink(secret.c_str(), installed_.c_str()), 0);
       }},
      {"its folder becomes a link to another folder",
       [&] {
         ASSERT_EQ(::rename(fonts_.c_str(), movedFolder.c_str()), 0);
         ASSERT_EQ(::symlink(otherFolder.c_str(), fonts_.c_str()), 0);
       }},
  };
  for (const LinkCase& c : cases) {
    for (int step : {30, 90}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(step));
      test::RemoveTree(movedFolder);
      ::unlink(fonts_.c_str());
      ::mkdir(fonts_.c_str(), 0755);
      ::unlink(installed_.c_str());
      test::WriteFileBytes(installed_, swap_.oldFont);
      test::WriteFileBytes(secret, secretBytes);
      ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
      ::mkdir(otherFolder.c_str(), 0755);
      test::WriteFileBytes(otherFont, swap_.oldFont);
      Hook hook;
      hook.atReport = [&](int current) {
        if (current == step) c.swapIn();
      };

      EXPECT_EQ(Run(installed_, &hook), 10);
      EXPECT_TRUE(test::ReadFileBytes(secret) == secretBytes);
      EXPECT_EQ(ModeOf(secret), 0600u);
      EXPECT_TRUE(test::ReadFileBytes(otherFont) == swap_.oldFont);
      EXPECT_EQ(test::NamesIn(otherFolder), (std::vector<std::string>{kFontName}));
      EXPECT_EQ(FindNamed(sandbox_, ".rfxstage"), std::vector<std::string>{});
    }
  }
}

// --- Killed at any moment ---

constexpr int kKillFonts = 4;
constexpr char kSandboxVariable[] = "REFONTIS_SWAP_SANDBOX";

std::string KillFontPath(const std::string& sandbox, int i) {
  return sandbox + "/drive/d" + std::to_string(i) + "/" + kFontName;
}

// The child: the update jobs of one run, on the sandbox the parent prepared, writing through a
// slow disk. It is a test of its own that does nothing unless the parent started it.
TEST(KillChild, RunsTheJobsOfOneRun) {
  const char* sandbox = std::getenv(kSandboxVariable);
  if (sandbox == nullptr) GTEST_SKIP() << "started only by the kill test";
  test::SwapPlatform platform(std::string(sandbox) + "/temp/");
  test::EmbedPatches(platform.Resources(),
                     {{std::string(test::kSwapStem) + ".pa",
                       test::ReadFileBytes(std::string(sandbox) + "/patch.pa")}});
  for (int i = 0; i < kKillFonts; ++i) {
    COpenTypeManager font(platform);
    EXPECT_EQ(font.UpdateFont(KillFontPath(sandbox, i), test::kSwapRevision, &NoProgress, nullptr,
                              kKillFonts, i),
              0);
  }
  test::ResetSingletons();
}

pid_t StartChild(const std::string& sandbox) {
  const std::string filter = "--gtest_filter=KillChild.RunsTheJobsOfOneRun";
  const std::string exe = "/proc/self/exe";
  // Under AddressSanitizer the preloaded shim comes before its runtime, which it would refuse.
  std::vector<std::string> env = {std::string(kSandboxVariable) + "=" + sandbox,
                                  std::string("LD_PRELOAD=") + REFONTIS_SLOW_WRITE_SHIM,
                                  "ASAN_OPTIONS=verify_asan_link_order=0"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), const_cast<char*>(filter.c_str()),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST(KillTest, EveryFontIsOldOrRevisedWhereverTheJobIsKilled) {
  const test::SwapFonts fonts = test::MakeSwapFonts(120000);
  ASSERT_FALSE(fonts.patch.empty());
  const std::string sandbox = test::MakeSandbox();
  ASSERT_FALSE(sandbox.empty());
  ::mkdir((sandbox + "/temp").c_str(), 0700);
  ::mkdir((sandbox + "/drive").c_str(), 0755);
  test::WriteFileBytes(sandbox + "/patch.pa", fonts.patch);
  auto installOld = [&] {
    for (int i = 0; i < kKillFonts; ++i) {
      ::mkdir((sandbox + "/drive/d" + std::to_string(i)).c_str(), 0755);
      test::WriteFileBytes(KillFontPath(sandbox, i), fonts.oldFont);
    }
  };
  auto runToEnd = [&] {
    const pid_t pid = StartChild(sandbox);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  // How long one whole run takes on this machine: the kills are spread over it.
  installOld();
  const int64_t start = NowMicroseconds();
  ASSERT_EQ(runToEnd(), 0);
  const int64_t runTime = NowMicroseconds() - start;
  for (int i = 0; i < kKillFonts; ++i) {
    ASSERT_TRUE(test::ReadFileBytes(KillFontPath(sandbox, i)) == fonts.revised);
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> moment(0, runTime);
  constexpr int kKills = 40;
  int oldSeen = 0, revisedSeen = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    installOld();  // staging files of earlier kills stay: the next run must cope with them
    const pid_t pid = StartChild(sandbox);
    ASSERT_GT(pid, 0);
    const int64_t at = moment(random);
    ::usleep(static_cast<useconds_t>(at));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    for (int i = 0; i < kKillFonts; ++i) {
      SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(at) + " us, font " +
                   std::to_string(i));
      const Bytes now = test::ReadFileBytes(KillFontPath(sandbox, i));
      const bool isOld = now == fonts.oldFont, isRevised = now == fonts.revised;
      EXPECT_TRUE(isOld || isRevised) << "neither the old nor the revised font";
      oldSeen += isOld;
      revisedSeen += isRevised;
      // At most a staging file beside the font.
      const auto names = test::NamesIn(sandbox + "/drive/d" + std::to_string(i));
      EXPECT_LE(names.size(), 2u);
      for (const auto& name : names) {
        EXPECT_TRUE(name == kFontName || name.find(".rfxstage") != std::string::npos) << name;
      }
    }
  }
  // The kills landed both before and after swaps: the test looked at the moments that matter.
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(revisedSeen, 0);

  // A whole run afterwards revises every font and leaves nothing but the fonts.
  installOld();
  ASSERT_EQ(runToEnd(), 0);
  for (int i = 0; i < kKillFonts; ++i) {
    EXPECT_TRUE(test::ReadFileBytes(KillFontPath(sandbox, i)) == fonts.revised);
    EXPECT_EQ(test::NamesIn(sandbox + "/drive/d" + std::to_string(i)),
              std::vector<std::string>{kFontName});
  }
  test::RemoveTree(sandbox);
}

}  // namespace
}  // namespace refontis
