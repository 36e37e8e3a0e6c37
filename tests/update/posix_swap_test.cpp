// The swap on the real POSIX file system: a new file takes the installed font's place with its
// mode, links swapped in under the job are never written through, and a job killed at any
// moment leaves every font whole, old or revised.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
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
    return font.UpdateFont(path, CFolderCheckCtrl::Instance(*platform_).Patch(0), &CallHook, hook,
                           1, 0);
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

// A name of 251 bytes leaves no room for a staging suffix within the 255 bytes a name may have:
// the font is staged under a shorter name, found through a link under the name the search knows.
TEST_F(PosixSwapTest, AFontWhoseNameLeavesNoRoomForTheSuffixIsStagedUnderAShorterName) {
  const std::string longName = std::string(247, 'n') + ".otf";
  const std::string real = fonts_ + "/" + longName;
  ASSERT_EQ(::rename(installed_.c_str(), real.c_str()), 0);
  ASSERT_EQ(::mkdir((sandbox_ + "/named").c_str(), 0755), 0);
  const std::string given = sandbox_ + "/named/" + kFontName;
  ASSERT_EQ(::symlink(real.c_str(), given.c_str()), 0);
  Hook hook;

  EXPECT_EQ(Run(given, &hook), 0);
  EXPECT_TRUE(test::ReadFileBytes(real) == swap_.revised);
  EXPECT_EQ(test::NamesIn(fonts_), (std::vector<std::string>{longName}));
}

// Right after the swap another file takes the font's name, with the revised font's very bytes,
// or a link to such a file: the read-back goes through the folder to the file renamed in, and
// equal content elsewhere does not pass it.
TEST_F(PosixSwapTest, TheReadBackIsOfTheFileRenamedInNotOfEqualBytesUnderItsName) {
  const std::string copy = sandbox_ + "/copy.otf";
  test::WriteFileBytes(copy, swap_.revised);
  const std::vector<std::pair<const char*, std::function<void()>>> takers = {
      {"a file of equal bytes", [&] { test::WriteFileBytes(installed_, swap_.revised); }},
      {"a link to a file of equal bytes",
       [&] { ASSERT_EQ(::symlink(copy.c_str(), installed_.c_str()), 0); }},
  };
  for (const auto& [what, take] : takers) {
    SCOPED_TRACE(what);
    test::ResetSingletons();
    ASSERT_EQ(CFolderCheckCtrl::Instance(*platform_).PatchCount(), 1u);
    ::unlink(installed_.c_str());
    test::WriteFileBytes(installed_, swap_.oldFont);
    bool taken = false;
    Hook hook;
    hook.atReport = [&](int current) {
      if (current != 100) return;
      ASSERT_EQ(::rename(installed_.c_str(), (fonts_ + "/away").c_str()), 0);
      take();
      taken = true;
    };

    EXPECT_EQ(Run(installed_, &hook), 12);
    EXPECT_TRUE(taken) << "the premise: the name changed hands after the swap";
    ::unlink((fonts_ + "/away").c_str());
  }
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
      if (ModeOf(movedFolder) != 0) {
        EXPECT_TRUE(test::ReadFileBytes(movedFolder + "/" + kFontName) == swap_.oldFont)
            << "the moved folder's font was changed";
      }
    }
  }
}

// --- Raced by another process at the moment the staging file appears ---

// A second process that watches `folder` and, the moment a staging file is created in it, runs
// `swapIn` and ends: with 0 when `swapIn` tells that it came before the job's rename, with 4
// when it came after, with 3 when no staging file appeared within five seconds. Ready once this
// returns.
pid_t StartRacer(const std::string& folder, const std::function<bool()>& swapIn) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) ::_exit(2);
    (void)!::write(ready[1], "r", 1);
    alignas(inotify_event) char events[4096];
    for (;;) {
      pollfd waiting{watch, POLLIN, 0};
      if (::poll(&waiting, 1, 5000) <= 0) ::_exit(3);
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len > 0 && std::strstr(e->name, ".rfxstage") != nullptr) {
          ::_exit(swapIn() ? 0 : 4);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  ::close(ready[1]);
  char byte = 0;
  const bool started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!started && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return started ? pid : -1;
}

TEST_F(PosixSwapTest, ALinkSwappedInWhileTheStagingFileIsWrittenIsNeverWrittenThrough) {
  const std::string secret = sandbox_ + "/secret";
  const Bytes secretBytes = test::Text("a file of root's, mode 600");
  const std::string otherFolder = sandbox_ + "/other";
  const std::string otherFont = otherFolder + "/" + kFontName;
  const std::string movedFolder = sandbox_ + "/fonts.moved";
  const std::string movedAway = sandbox_ + "/taken.otf";
  ino_t oldInode = 0;  // the old font's, before each race
  // Each swap moves the font or its folder away in one step and then tells, from the file it
  // moved, whether the job's rename had come yet: the old font's inode says no.
  struct RaceCase {
    const char* name;
    std::function<bool()> swapIn;  // runs in the racing process
    std::string movedFont;         // where the job's font is afterwards
  };
  const std::vector<RaceCase> cases = {
      {"the font becomes a link to another file",
       [&] {
         (void)!::rename(installed_.c_str(), movedAway.c_str());
         (void)!::symlink(secret.c_str(), installed_.c_str());
         return InodeOf(movedAway) == oldInode;
       },
       movedAway},
      {"its folder becomes a link to another folder",
       [&] {
         (void)!::rename(fonts_.c_str(), movedFolder.c_str());
         const bool before = InodeOf(movedFolder + "/" + kFontName) == oldInode;
         (void)!::symlink(otherFolder.c_str(), fonts_.c_str());
         return before;
       },
       movedFolder + "/" + kFontName},
  };
  constexpr int kRaces = 30;
  for (const RaceCase& c : cases) {
    int before = 0;   // the move came before the job's rename
    int refused = 0;  // and the job saw it and refused the swap
    for (int race = 0; race < kRaces; ++race) {
      SCOPED_TRACE(std::string(c.name) + ", race " + std::to_string(race));
      test::RemoveTree(movedFolder);
      ::unlink(movedAway.c_str());
      ::unlink(fonts_.c_str());
      ::mkdir(fonts_.c_str(), 0755);
      ::unlink(installed_.c_str());
      test::WriteFileBytes(installed_, swap_.oldFont);
      ::unlink(secret.c_str());
      test::WriteFileBytes(secret, secretBytes);
      ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
      ::mkdir(otherFolder.c_str(), 0755);
      test::WriteFileBytes(otherFont, swap_.oldFont);
      oldInode = InodeOf(installed_);
      const pid_t racer = StartRacer(fonts_, c.swapIn);
      ASSERT_GT(racer, 0);
      Hook hook;

      const int code = Run(installed_, &hook);
      int status = 0;
      ::waitpid(racer, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 4))
          << "the racer saw no staging file";
      const bool moveFirst = WEXITSTATUS(status) == 0;
      before += moveFirst;
      refused += code == 10;
      // A move before the job's last look refuses the swap (10) and leaves the font moved
      // away as it was. A move after the rename leaves the read-back no file (12), another's
      // bytes (13) or, coming after the read-back, nothing to see (0); the restore refuses the
      // changed place too. The rename cannot be tied to the look before it: a move between the
      // two lets the rename put the revised font into the folder the job opened, never through
      // the link.
      EXPECT_TRUE(code == 10 || code == 12 || code == 13 || code == 0) << code;
      if (code == 10) {
        EXPECT_TRUE(moveFirst) << "refused, though nothing had moved yet";
        EXPECT_TRUE(test::ReadFileBytes(c.movedFont) == swap_.oldFont)
            << "refused, and yet the font moved away was changed";
      } else {
        const Bytes moved = test::ReadFileBytes(c.movedFont);
        EXPECT_TRUE(moved == swap_.oldFont || moved == swap_.revised)
            << "the font moved away is neither old nor revised, after " << code;
      }
      // Where the font's own folder is still there, a file at the font's path is the revised one.
      struct stat folder {
      }, st{};
      if (::lstat(fonts_.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
          ::lstat(installed_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        EXPECT_TRUE(test::ReadFileBytes(installed_) == swap_.revised)
            << "a file at the font's path that is not the revised font";
      }
      EXPECT_TRUE(test::ReadFileBytes(secret) == secretBytes);
      EXPECT_EQ(ModeOf(secret), 0600u);
      EXPECT_TRUE(test::ReadFileBytes(otherFont) == swap_.oldFont);
      EXPECT_EQ(test::NamesIn(otherFolder), (std::vector<std::string>{kFontName}));
      EXPECT_EQ(FindNamed(sandbox_, ".rfxstage"), std::vector<std::string>{});
    }
    std::printf("%s: the move came before the rename in %d of %d races, refused in %d\n", c.name,
                before, kRaces, refused);
    // The premise: the racer did come between the staging file and the job's look before its
    // rename, and the job saw it.
    EXPECT_GT(refused, 0) << c.name << ": no swap was refused; nothing was tested";
  }
}

// --- Killed at any moment ---

constexpr int kKillFonts = 4;
constexpr char kSandboxVariable[] = "REFONTIS_SWAP_SANDBOX";
constexpr char kSeedVariable[] = "REFONTIS_KILL_SEED";

std::string KillFontPath(const std::string& sandbox, int i) {
  return sandbox + "/drive/d" + std::to_string(i) + "/" + kFontName;
}
std::string KillFolder(const std::string& sandbox, int i) {
  return sandbox + "/drive/d" + std::to_string(i);
}

// The child: the update jobs of one run, on the sandbox the parent prepared, writing through a
// slow disk. It runs before any test of the binary the parent started and ends the process
// there; afterwards it leaves what the shim counted in shim.report, for the parent to check
// that the disk was slow at all.
class KillChild : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* sandbox = std::getenv(kSandboxVariable);
    if (sandbox == nullptr) return;
    int failures = 0;
    {
      test::SwapPlatform platform(std::string(sandbox) + "/temp/");
      test::EmbedPatches(platform.Resources(),
                         {{std::string(test::kSwapStem) + ".pa",
                           test::ReadFileBytes(std::string(sandbox) + "/patch.pa")}});
      for (int i = 0; i < kKillFonts; ++i) {
        COpenTypeManager font(platform);
        failures +=
            font.UpdateFont(KillFontPath(sandbox, i), CFolderCheckCtrl::Instance(platform).Patch(0),
                            &NoProgress, nullptr, kKillFonts, i) != 0;
      }
      test::ResetSingletons();
    }
    using Count = long (*)(int);
    const auto count = reinterpret_cast<Count>(::dlsym(RTLD_DEFAULT, "refontis_slowed_calls"));
    const std::string report = count == nullptr ? std::string("not loaded")
                                                : std::to_string(count(0)) + " writes " +
                                                      std::to_string(count(1)) + " syncs";
    test::WriteFileBytes(std::string(sandbox) + "/shim.report", test::Text(report));
    std::_Exit(failures == 0 ? 0 : 1);
  }
};
[[maybe_unused]] const auto* const kKillChild = ::testing::AddGlobalTestEnvironment(new KillChild);

pid_t StartChild(const std::string& sandbox) {
  // Any one test, so that the environment is set up; the child ends before it runs.
  const std::string filter = "--gtest_filter=KillTest.*";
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

// Where a kill landed, told by what it left: a staging file shorter than the font (killed in
// the middle of writing it), one complete beside the old font (between the staging file and
// the rename), or none with some fonts revised and others not (between fonts).
enum class KillPhase { kMidStagingWrite, kStagedNotRenamed, kBetweenFonts, kElsewhere };
constexpr const char* kPhaseNames[] = {"in the middle of a staging write",
                                       "between a complete staging file and the rename",
                                       "between fonts", "before the first or after the last swap"};

struct StagingFileSeen {
  std::string path;
  ino_t inode;
  off_t size;
  bool operator<(const StagingFileSeen& o) const {
    return std::tie(path, inode) < std::tie(o.path, o.inode);
  }
};

std::set<StagingFileSeen> StagingFiles(const std::string& sandbox) {
  std::set<StagingFileSeen> seen;
  for (int i = 0; i < kKillFonts; ++i) {
    for (const auto& name : test::NamesIn(KillFolder(sandbox, i))) {
      if (name.find(".rfxstage") == std::string::npos) continue;
      const std::string path = KillFolder(sandbox, i) + "/" + name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) seen.insert({path, st.st_ino, st.st_size});
    }
  }
  return seen;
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
      ::mkdir(KillFolder(sandbox, i).c_str(), 0755);
      test::WriteFileBytes(KillFontPath(sandbox, i), fonts.oldFont);
    }
  };
  auto runToEnd = [&] {
    ::unlink((sandbox + "/shim.report").c_str());
    const pid_t pid = StartChild(sandbox);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The premise: the child's writes went through the slow disk, in pieces.
  auto expectSlowDisk = [&] {
    const Bytes report = test::ReadFileBytes(sandbox + "/shim.report");
    const std::string text(report.begin(), report.end());
    long writes = 0, syncs = 0;
    const bool counted = std::sscanf(text.c_str(), "%ld writes %ld syncs", &writes, &syncs) == 2;
    EXPECT_TRUE(counted && writes >= kKillFonts * 120000 / 4096 && syncs >= kKillFonts)
        << "the slow-write shim was not loaded or did not slow the run (LD_PRELOAD="
        << REFONTIS_SLOW_WRITE_SHIM << "): " << text;
  };

  // How long one whole run takes on this machine: the kills are spread over it.
  installOld();
  const int64_t start = NowMicroseconds();
  ASSERT_EQ(runToEnd(), 0);
  const int64_t runTime = NowMicroseconds() - start;
  expectSlowDisk();
  for (int i = 0; i < kKillFonts; ++i) {
    ASSERT_TRUE(test::ReadFileBytes(KillFontPath(sandbox, i)) == fonts.revised);
  }

  const char* given = std::getenv(kSeedVariable);
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                         : std::random_device{}();
  std::printf("kill test: seed %u (replay with %s=%u), one run takes %lld us\n", seed,
              kSeedVariable, seed, static_cast<long long>(runTime));
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", replay with " + kSeedVariable +
               "=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, runTime);
  // Kills go on until each phase of the swap was hit, within a bound.
  constexpr int kMinKills = 40, kMaxKills = 200;
  int phases[4] = {};
  auto everyPhaseHit = [&] { return phases[0] > 0 && phases[1] > 0 && phases[2] > 0; };
  int kill = 0;
  for (; kill < kMaxKills && (kill < kMinKills || !everyPhaseHit()); ++kill) {
    installOld();  // staging files of earlier kills stay: the next run must cope with them
    const auto before = StagingFiles(sandbox);
    const pid_t pid = StartChild(sandbox);
    ASSERT_GT(pid, 0);
    const int64_t at = moment(random);
    ::usleep(static_cast<useconds_t>(at));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    int oldFonts = 0, revisedFonts = 0;
    for (int i = 0; i < kKillFonts; ++i) {
      SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(at) + " us, font " +
                   std::to_string(i));
      const Bytes now = test::ReadFileBytes(KillFontPath(sandbox, i));
      const bool isOld = now == fonts.oldFont, isRevised = now == fonts.revised;
      EXPECT_TRUE(isOld || isRevised) << "neither the old nor the revised font";
      oldFonts += isOld;
      revisedFonts += isRevised;
      // At most a staging file beside the font.
      const auto names = test::NamesIn(KillFolder(sandbox, i));
      EXPECT_LE(names.size(), 2u);
      for (const auto& name : names) {
        EXPECT_TRUE(name == kFontName || name.find(".rfxstage") != std::string::npos) << name;
      }
    }
    KillPhase phase = KillPhase::kElsewhere;
    for (const StagingFileSeen& s : StagingFiles(sandbox)) {
      if (before.count(s) != 0) continue;  // an earlier kill's
      if (s.size < static_cast<off_t>(fonts.revised.size())) {
        phase = KillPhase::kMidStagingWrite;
      } else if (phase == KillPhase::kElsewhere) {
        phase = KillPhase::kStagedNotRenamed;
      }
    }
    if (phase == KillPhase::kElsewhere && oldFonts > 0 && revisedFonts > 0) {
      phase = KillPhase::kBetweenFonts;
    }
    ++phases[static_cast<int>(phase)];
  }
  std::printf("kill test: %d kills:", kill);
  for (int p = 0; p < 4; ++p) std::printf(" %d %s;", phases[p], kPhaseNames[p]);
  std::printf("\n");
  // The kills landed in every phase of the swap: the test looked at the moments that matter.
  for (int p = 0; p < 3; ++p) {
    EXPECT_GT(phases[p], 0) << "no kill landed " << kPhaseNames[p] << " in " << kill << " kills";
  }

  // A whole run afterwards revises every font and leaves nothing but the fonts.
  installOld();
  ASSERT_EQ(runToEnd(), 0);
  expectSlowDisk();
  for (int i = 0; i < kKillFonts; ++i) {
    EXPECT_TRUE(test::ReadFileBytes(KillFontPath(sandbox, i)) == fonts.revised);
    EXPECT_EQ(test::NamesIn(KillFolder(sandbox, i)), std::vector<std::string>{kFontName});
  }
  test::RemoveTree(sandbox);
}

}  // namespace
}  // namespace refontis
