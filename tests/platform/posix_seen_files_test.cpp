// The removal of a file a walk saw, through the POSIX back-end in a real folder: another user
// swaps the folder or the file after the walk, and nothing but the seen file may go.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/posix/posix_platform.h"

namespace refontis::platform {
namespace {

namespace fs = std::filesystem;

// Tests that the POSIX back-end's DeleteSeenFile removes only the file SeeFile noted, working in a
// fresh temporary folder. Each test builds an "add" folder with the download and a "system" folder
// whose files must survive, one of them sharing the download's name. SeeFile is always called
// first, and its result is then passed to DeleteSeenFile. The swap test changes the folder or the
// file between those two calls and checks that the removal fails and leaves everything else in
// place.
class PosixSeenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/refontis-seen.XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the folder it made; a null
    // result stops the test before anything is written.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/add");
    fs::create_directories(root_ + "/system");
    Write(root_ + "/add/40101", "download");
    // Same name as the download, so an "add" swapped for a link to "system" puts this file at the
    // seen path.
    Write(root_ + "/system/40101", "not the user's");
    Write(root_ + "/system/important", "not the user's either");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  bool SystemIntact() const {
    return fs::exists(root_ + "/system/40101") && fs::exists(root_ + "/system/important");
  }

  std::string root_;
  PosixPlatform platform_;
};

TEST_F(PosixSeenFiles, TheSeenFileGoes) {
  const auto seen = platform_.SeeFile(root_ + "/add/40101");
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(platform_.DeleteSeenFile(*seen));
  EXPECT_FALSE(fs::exists(root_ + "/add/40101"));
  EXPECT_TRUE(SystemIntact());
}

TEST_F(PosixSeenFiles, ALinkIsNeverSeen) {
  fs::create_symlink(root_ + "/system", root_ + "/linked");
  fs::create_symlink(root_ + "/system/important", root_ + "/add/40102");
  // One path crosses a folder link and the other is a link itself; SeeFile refuses both, so no
  // removal can follow.
  EXPECT_FALSE(platform_.SeeFile(root_ + "/linked/40101").has_value());
  EXPECT_FALSE(platform_.SeeFile(root_ + "/add/40102").has_value());
}

TEST_F(PosixSeenFiles, NothingElseGoesWhenTheFolderOrTheFileWasSwappedAfterTheWalk) {
  const struct {
    const char* name;
    std::function<void(const std::string& base)> swap;
  } swaps[] = {
      {"the folder swapped for a link to a system folder",
       [](const std::string& base) {
         fs::rename(base + "/add", base + "/moved");
         fs::create_symlink(base + "/system", base + "/add");
       }},
      {"the file swapped for a link to a system file",
       [](const std::string& base) {
         fs::rename(base + "/add/40101", base + "/add/away");
         fs::create_symlink(base + "/system/important", base + "/add/40101");
       }},
      {"the file swapped for a hard link to a system file",
       [](const std::string& base) {
         fs::rename(base + "/add/40101", base + "/add/away");
         fs::create_hard_link(base + "/system/important", base + "/add/40101");
       }},
      {"the folder swapped for another that holds a second name of the file",
       [](const std::string& base) {
         fs::rename(base + "/add", base + "/moved");
         fs::create_directory(base + "/add");
         fs::create_hard_link(base + "/moved/40101", base + "/add/40101");
       }},
  };
  int n = 0;
  for (const auto& swap : swaps) {
    // Each case gets its own folder (case1 to case4), so one swap's leftovers never meet the next
    // case.
    const std::string base = root_ + "/case" + std::to_string(++n);
    fs::create_directories(base + "/add");
    fs::create_directories(base + "/system");
    Write(base + "/add/40101", "download");
    Write(base + "/system/40101", "not the user's");
    Write(base + "/system/important", "not the user's either");
    const auto seen = platform_.SeeFile(base + "/add/40101");
    ASSERT_TRUE(seen.has_value()) << swap.name;
    // The swap falls between SeeFile and DeleteSeenFile.
    swap.swap(base);
    // After each swap, the seen name holds a link, another file, or the same file in another
    // folder, so the removal must report failure.
    EXPECT_FALSE(platform_.DeleteSeenFile(*seen)) << swap.name;
    EXPECT_TRUE(fs::exists(base + "/system/40101") && fs::exists(base + "/system/important"))
        << swap.name;
    // Whatever was planted at the seen name must still be there, whether a link or a second hard
    // link.
    EXPECT_TRUE(fs::is_symlink(base + "/add/40101") || fs::exists(base + "/add/40101"))
        << swap.name << ": the name planted in the folder was removed";
  }
}

}  // namespace
}  // namespace refontis::platform
