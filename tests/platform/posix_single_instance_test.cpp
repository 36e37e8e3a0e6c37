// One running copy per machine, through the POSIX back-end: a copy holds its own file name's
// lock and one fixed for every copy, so a copy under another file name is refused too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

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
  const int fd = ::open((platform.TempFolder() + name + ".lock").c_str(), O_RDWR | O_CLOEXEC);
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
    ::unlink((running.TempFolder() + name + ".lock").c_str());
  }
}

}  // namespace
}  // namespace refontis::platform
