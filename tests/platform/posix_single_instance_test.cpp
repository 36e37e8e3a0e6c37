// One running copy per machine, through the POSIX back-end: a copy holds its own file name's
// lock and one fixed for every copy, so a copy under another file name is refused too. The locks
// lie where only root can make them, and nothing planted there is used. The log beside them
// refuses what is not its own too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"

namespace refontis::platform {
namespace {

std::string UniqueName(const char* what) {
  return std::string("refontis-test-") + what + "-" + std::to_string(getpid()) + ".EXE";
}

// Whether someone holds the lock file of `name`, asked of the lock itself.
bool LockHeld(PosixPlatform& platform, const std::string& name) {
  const int fd =
      ::open((platform.InstanceLockFolder() + name + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

TEST(PosixSingleInstance, ACopyUnderAnotherNameIsRefusedByTheSharedName) {
  const std::string first = UniqueName("stem-a");
  const std::string renamed = UniqueName("stem-b");
  const std::string shared = UniqueName("shared");
  PosixPlatform running, second;
  EXPECT_FALSE(LockHeld(running, shared));
  EXPECT_TRUE(running.AcquireSingleInstance(first));
  EXPECT_TRUE(running.AcquireSingleInstance(shared));
  EXPECT_TRUE(running.AcquireSingleInstance(shared)) << "a name this copy holds is still its own";
  EXPECT_TRUE(LockHeld(running, first));
  EXPECT_TRUE(LockHeld(running, shared));
  EXPECT_TRUE(second.AcquireSingleInstance(renamed)) << "its own file name is free";
  EXPECT_FALSE(second.AcquireSingleInstance(shared));
  EXPECT_FALSE(second.AcquireSingleInstance(first));
  for (const std::string& name : {first, renamed, shared}) {
    ::unlink((running.InstanceLockFolder() + name + ".lock").c_str());
  }
}

// A run that is meant to be root (the test command as root says so) must not pass by skipping.
bool RootRequired() {
  const char* required = std::getenv("REFONTIS_REQUIRE_ROOT");
  return required != nullptr && std::string(required) == "1";
}

TEST(PosixSingleInstance, RootsLocksLieInAFolderOnlyRootCanMake) {
  if (::geteuid() != 0) {
    if (RootRequired()) FAIL() << "REFONTIS_REQUIRE_ROOT=1, but this test does not run as root";
    GTEST_SKIP() << "only root's locks lie in /run, and this run is not root's";
  }
  PosixPlatform platform;
  EXPECT_EQ(platform.InstanceLockFolder(), "/run/refontis/");
  const std::string name = UniqueName("root");
  ASSERT_TRUE(platform.AcquireSingleInstance(name));
  struct stat st {};
  ASSERT_EQ(::lstat("/run/refontis", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << "others may write the lock folder";
  EXPECT_TRUE(LockHeld(platform, name));
  ::unlink(("/run/refontis/" + name + ".lock").c_str());
}

namespace fs = std::filesystem;

class PlantedPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/refontis-planted.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::chmod(root_.c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(root_); }
  static bool Locked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }
  std::string root_;
};

// A lock folder others may write, a lock name that is a link or has a second name: none of them
// is taken (the program then runs unmarked, as without a lock), and nothing is made through them.
TEST_F(PlantedPlaces, NoLockIsTakenInAFolderOthersMayWriteOrThroughAPlantedName) {
  const std::string open = root_ + "/open/";
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  PosixPlatform first, second;
  first.SetInstanceLockFolder(open);
  second.SetInstanceLockFolder(open);
  EXPECT_TRUE(first.AcquireSingleInstance("r.EXE"));
  EXPECT_FALSE(fs::exists(open + "r.EXE.lock")) << "a lock was made in a folder others may write";

  const std::string own = root_ + "/own/";
  fs::create_directory(own);
  ::chmod(own.c_str(), 0700);
  first.SetInstanceLockFolder(own);
  std::ofstream(root_ + "/target") << "x";
  std::ofstream(root_ + "/alone") << "x";  // one name: only the link itself may refuse it
  fs::create_symlink(root_ + "/alone", own + "linked.EXE.lock");
  fs::create_symlink(root_ + "/made-elsewhere", own + "dangling.EXE.lock");
  fs::create_hard_link(root_ + "/target", own + "second.EXE.lock");
  EXPECT_TRUE(first.AcquireSingleInstance("linked.EXE"));
  EXPECT_TRUE(first.AcquireSingleInstance("dangling.EXE"));
  EXPECT_TRUE(first.AcquireSingleInstance("second.EXE"));
  EXPECT_FALSE(Locked(root_ + "/alone")) << "a planted link led the lock elsewhere";
  EXPECT_FALSE(fs::exists(root_ + "/made-elsewhere")) << "a planted link made a file elsewhere";
  EXPECT_FALSE(Locked(root_ + "/target")) << "a planted hard link led the lock elsewhere";

  // The premise: in its own folder a plain lock is taken, and holds a second copy off.
  EXPECT_TRUE(first.AcquireSingleInstance("plain.EXE"));
  EXPECT_TRUE(Locked(own + "plain.EXE.lock"));
  second.SetInstanceLockFolder(own);
  EXPECT_FALSE(second.AcquireSingleInstance("plain.EXE"));
}

TEST_F(PlantedPlaces, TheLogIsAppendedOnlyToAFileOfItsOwnWithOneName) {
  PosixPlatform platform;
  const uint8_t line[] = {'l', 'o', 'g', '\n'};
  const std::string log = root_ + "/refontis.log";
  EXPECT_TRUE(platform.AppendToFile(log, line));
  EXPECT_TRUE(platform.AppendToFile(log, line));
  EXPECT_EQ(fs::file_size(log), 8u) << "the premise: a log of its own is appended to";

  std::ofstream(root_ + "/protected") << "keep";
  fs::create_hard_link(root_ + "/protected", root_ + "/linked.log");
  fs::create_symlink(root_ + "/protected", root_ + "/symlinked.log");
  const std::string foreign = root_ + "/foreign.log";
  std::ofstream(foreign) << "";
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  for (const char* name : {"/linked.log", "/symlinked.log", "/foreign.log"}) {
    EXPECT_FALSE(platform.AppendToFile(root_ + name, line)) << name;
  }
  EXPECT_EQ(fs::file_size(root_ + "/protected"), 4u) << "appended through a planted name";
  EXPECT_EQ(fs::file_size(foreign), 0u) << "appended to another user's file";
}

}  // namespace
}  // namespace refontis::platform
