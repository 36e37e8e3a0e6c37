// What a deployment needs of POSIX: a log appended to, and whether a terminal is there to
// answer the dialogs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace refontis::platform {
namespace {

constexpr int kAppend = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;

// A log file is ours to append to: owned by this user, and a plain file with no other name (a
// hard link planted under the log's name would make root append to a file its planter may not
// write) or a pipe of ours that someone reads.
bool OursToAppend(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
  return (S_ISREG(st.st_mode) && st.st_nlink == 1) || S_ISFIFO(st.st_mode);
}

int OpenLog(const std::string& path) {
  // Without waiting: a pipe nobody reads must not hold the run.
  int fd = ::open(path.c_str(), kAppend | O_CREAT | O_NONBLOCK, 0644);
  if (fd < 0 && errno == ENXIO) {
    // A pipe without its reader yet: waited for only when it is our own.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::geteuid()) {
      return -1;
    }
    fd = ::open(path.c_str(), kAppend);
  }
  if (fd < 0) return -1;
  if (!OursToAppend(fd) || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool PosixPlatform::AppendToFile(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = OpenLog(path);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    if (w > 0) done += static_cast<size_t>(w);
  }
  return ::close(fd) == 0 && ok;
}

bool PosixPlatform::HasInteractiveDesktop() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace refontis::platform
