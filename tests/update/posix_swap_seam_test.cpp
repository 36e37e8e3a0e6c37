// The swap on the real POSIX file system with a seam in the system calls: this program defines
// renameat, fsync, fstatat and fstatfs itself (the job's own code, linked in, calls these), acts
// at a chosen point of the job's swap and records what was synced. Another process's move then
// lands exactly before the job's last look, between that look and the rename, or after the
// rename, each time; and a folder on a file system whose rename is not crash-atomic is told so.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "otf/open_type_manager.h"
#include "platform/posix/volume_rules.h"
#include "search/product_patches.h"
#include "update/posix_swap_fixture.h"

namespace refontis::test {
namespace {

// What the seam does and saw. Only this program's tests set it, one at a time.
struct Seam {
  std::string fontName;                  // the installed font's leaf
  std::function<void()> beforeFontLook;  // at the job's first look at the font by name
  std::function<void()> beforeRename;    // at the rename of a staging file over the font
  std::function<void()> afterRename;     // right after that rename
  ino_t fatFolder = 0;                   // a folder whose file system fstatfs calls vfat
  std::vector<std::string> calls;        // "rename", "fsync folder <inode>", "fsync file"
};
Seam seam;

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void Once(std::function<void()>& hook) {
  if (!hook) return;
  auto run = std::move(hook);
  hook = nullptr;
  run();
}

}  // namespace
}  // namespace refontis::test

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  using namespace refontis::test;
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  const bool overFont = !seam.fontName.empty() && seam.fontName == to;
  if (overFont) Once(seam.beforeRename);
  const int result = real(fromDir, from, toDir, to);
  const int error = errno;
  if (overFont && result == 0) {
    seam.calls.push_back("rename");
    Once(seam.afterRename);
  }
  errno = error;
  return result;
}

extern "C" int fsync(int fd) {
  using namespace refontis::test;
  static const auto real = Real<int (*)(int)>("fsync");
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    seam.calls.push_back(S_ISDIR(st.st_mode) ? "fsync folder " + std::to_string(st.st_ino)
                                             : std::string("fsync file"));
  }
  return real(fd);
}

extern "C" int fstatat(int dir, const char* name, struct stat* st, int flags) noexcept {
  using namespace refontis::test;
  static const auto real = Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (!seam.fontName.empty() && seam.fontName == name) Once(seam.beforeFontLook);
  return real(dir, name, st, flags);
}

extern "C" int fstatfs(int fd, struct statfs* fs) noexcept {
  using namespace refontis::test;
  static const auto real = Real<int (*)(int, struct statfs*)>("fstatfs");
  const int result = real(fd, fs);
  struct stat st {};
  if (result == 0 && seam.fatFolder != 0 && ::fstat(fd, &st) == 0 && st.st_ino == seam.fatFolder) {
    fs->f_type = 0x4d44;  // MSDOS_SUPER_MAGIC
  }
  return result;
}

namespace refontis {
namespace {

using test::Bytes;
using test::seam;

const std::string kFontName = std::string(test::kSwapStem) + ".otf";

int NoProgress(int, int, const char*, const char*, OwnerWindow) { return 0; }

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool AnyStagingBelow(const std::string& folder) {
  for (const std::string& name : test::NamesIn(folder)) {
    if (name.find(".rfxstage") != std::string::npos) return true;
    struct stat st {};
    const std::string path = folder + "/" + name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && AnyStagingBelow(path)) {
      return true;
    }
  }
  return false;
}

class PosixSwapSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seam = {};
    test::ResetSingletons();
    sandbox_ = test::MakeSandbox();
    ASSERT_FALSE(sandbox_.empty());
    fonts_ = sandbox_ + "/fonts";
    installed_ = fonts_ + "/" + kFontName;
    ::mkdir((sandbox_ + "/temp").c_str(), 0700);
    platform_ = std::make_unique<test::SwapPlatform>(sandbox_ + "/temp/");
    test::EmbedPatches(platform_->Resources(),
                       {{std::string(test::kSwapStem) + ".pa", swap_.patch}});
    ASSERT_EQ(CFolderCheckCtrl::Instance(*platform_).PatchCount(), 1u);
  }
  void TearDown() override {
    seam = {};
    test::ResetSingletons();
    test::RemoveTree(sandbox_);
  }

  // A fresh machine: the old font in its folder, a secret file and another font folder.
  void Install() {
    for (const char* gone : {"/fonts.moved", "/taken.otf", "/fonts", "/other", "/secret"}) {
      test::RemoveTree(sandbox_ + gone);
      ::unlink((sandbox_ + gone).c_str());
    }
    ::mkdir(fonts_.c_str(), 0755);
    test::WriteFileBytes(installed_, swap_.oldFont);
    test::WriteFileBytes(sandbox_ + "/secret", secretBytes_);
    ::mkdir((sandbox_ + "/other").c_str(), 0755);
    test::WriteFileBytes(sandbox_ + "/other/" + kFontName, swap_.oldFont);
  }

  int Run() {
    COpenTypeManager font(*platform_);
    const int code = font.UpdateFont(installed_, CFolderCheckCtrl::Instance(*platform_).Patch(0),
                                     &NoProgress, nullptr, 1, 0);
    refusedOn_ = font.swapRefusedOn;
    return code;
  }

  static inline const test::SwapFonts swap_ = test::MakeSwapFonts(20000);
  const Bytes secretBytes_ = test::Text("a file of root's, mode 600");
  std::string sandbox_, fonts_, installed_, refusedOn_;
  std::unique_ptr<test::SwapPlatform> platform_;
};

// Each move lands at one point of the swap, and each point has its own outcome: before the
// last look the swap is refused and the moved font stays old; between the look and the rename
// the rename puts the revised font into the folder the job holds, never through the link;
// after the rename the moved font is the revised one. Nothing outside the held folder changes.
TEST_F(PosixSwapSeamTest, AMoveAtEachPointOfTheSwapComesToThatPointsOutcome) {
  struct Move {
    const char* name;
    std::string movedFont;        // where the job's font is after the move
    std::string heldFolderAfter;  // where the folder the job holds is after the move
    std::function<void()> move;
  };
  const std::string taken = sandbox_ + "/taken.otf";
  const std::string movedFolder = sandbox_ + "/fonts.moved";
  const std::vector<Move> moves = {
      {"the font becomes a link to another file", taken, fonts_,
       [&] {
         ASSERT_EQ(::rename(installed_.c_str(), taken.c_str()), 0);
         ASSERT_EQ(::symlink((sandbox_ + "/secret").c_str(), installed_.c_str()), 0);
       }},
      {"its folder becomes a link to another folder", movedFolder + "/" + kFontName, movedFolder,
       [&] {
         ASSERT_EQ(::rename(fonts_.c_str(), movedFolder.c_str()), 0);
         ASSERT_EQ(::symlink((sandbox_ + "/other").c_str(), fonts_.c_str()), 0);
       }},
  };
  enum Point { kBeforeLook, kBetweenLookAndRename, kAfterRename };
  const char* const points[] = {"before the job's last look", "between that look and the rename",
                                "after the rename"};
  for (const Move& m : moves) {
    for (const Point point : {kBeforeLook, kBetweenLookAndRename, kAfterRename}) {
      SCOPED_TRACE(std::string(m.name) + ", " + points[point]);
      Install();
      bool moved = false;
      auto move = [&] {
        m.move();
        moved = true;
      };
      seam.fontName = kFontName;
      // The job looks at the font by name only right before its rename.
      if (point == kBeforeLook) seam.beforeFontLook = move;
      if (point == kBetweenLookAndRename) seam.beforeRename = move;
      if (point == kAfterRename) seam.afterRename = move;

      const int code = Run();
      seam = {};
      ASSERT_TRUE(moved) << "the move never came: the swap took another way";
      const Bytes movedFont = test::ReadFileBytes(m.movedFont);
      switch (point) {
        case kBeforeLook:
          EXPECT_EQ(code, 10);
          EXPECT_TRUE(movedFont == swap_.oldFont) << "refused, yet the moved font changed";
          break;
        case kBetweenLookAndRename:
          if (m.movedFont != m.heldFolderAfter + "/" + kFontName) {
            EXPECT_TRUE(movedFont == swap_.oldFont) << "the font moved away was written";
          }
          EXPECT_TRUE(test::ReadFileBytes(m.heldFolderAfter + "/" + kFontName) == swap_.revised)
              << "the rename did not land in the held folder";
          break;
        case kAfterRename:
          EXPECT_TRUE(movedFont == swap_.revised) << "the rename had come: the moved font is new";
          break;
      }
      EXPECT_TRUE(test::ReadFileBytes(sandbox_ + "/secret") == secretBytes_);
      EXPECT_TRUE(test::ReadFileBytes(sandbox_ + "/other/" + kFontName) == swap_.oldFont);
      EXPECT_EQ(test::NamesIn(sandbox_ + "/other"), std::vector<std::string>{kFontName});
      EXPECT_FALSE(AnyStagingBelow(sandbox_)) << "a staging file was left";
    }
  }
}

// The rename is durable only once its folder is synced: after the rename of the staging file
// over the font, the job syncs the font's folder (and had synced the staging file before).
TEST_F(PosixSwapSeamTest, TheStagingFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
  Install();
  const std::string folder = "fsync folder " + std::to_string(InodeOf(fonts_));
  seam.fontName = kFontName;
  EXPECT_EQ(Run(), 0);
  const auto calls = seam.calls;
  seam = {};
  EXPECT_TRUE(test::ReadFileBytes(installed_) == swap_.revised);
  const auto rename = std::find(calls.begin(), calls.end(), "rename");
  ASSERT_NE(rename, calls.end()) << "no rename over the font was seen";
  EXPECT_NE(std::find(calls.begin(), rename, "fsync file"), rename)
      << "the staging file was not synced before the rename";
  EXPECT_NE(std::find(rename, calls.end(), folder), calls.end())
      << "the folder was not synced after the rename";
}

// On a file system whose rename over a name is two steps (vfat, msdos, exfat), the font is left
// as it is, with the swap's failure and the file system named for the log.
TEST_F(PosixSwapSeamTest, AFontOnVfatIsLeftAsItIs) {
  Install();
  seam.fatFolder = InodeOf(fonts_);
  EXPECT_EQ(Run(), 10);
  seam = {};
  EXPECT_EQ(refusedOn_, "vfat");
  EXPECT_TRUE(test::ReadFileBytes(installed_) == swap_.oldFont);
  EXPECT_EQ(test::NamesIn(fonts_), std::vector<std::string>{kFontName});
  // The premise: the same machine on its own file system is revised.
  Install();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(refusedOn_, "");
  EXPECT_TRUE(test::ReadFileBytes(installed_) == swap_.revised);
}

TEST(PosixVolumeRules, OnlyFileSystemsWhoseRenameIsNotCrashAtomicAreNamed) {
  struct Case {
    long type;
    const char* name;
  };
  // <linux/magic.h>
  const Case cases[] = {
      {0x4d44, "vfat"},         {0x2011BAB0, "exfat"},      {0xEF53, ""} /*ext4*/,
      {0x58465342, ""} /*xfs*/, {0x9123683E, ""} /*btrfs*/, {0x01021994, ""} /*tmpfs*/,
      {0x5346544e, ""} /*ntfs*/};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NonAtomicFileSystemOfType(c.type), c.name) << std::hex << c.type;
  }
}

}  // namespace
}  // namespace refontis
