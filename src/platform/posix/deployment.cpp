// What a deployment needs of POSIX: a log appended to, and whether a terminal is there to
// answer the dialogs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/pipe_write.h"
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
  // A FIFO's reader may close between the open and the write. Opening again waits for the next
  // reader, as the first open did: the line goes to it whole, as long as none of it went to the
  // one that left.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = OpenLog(path);
    if (fd < 0) return false;
    size_t written = 0;
    const WriteOutcome outcome = WriteAllWithoutSigpipe(fd, bytes, written);
    const bool closed = ::close(fd) == 0;
    if (outcome == WriteOutcome::kWritten) return closed;
    if (outcome != WriteOutcome::kReaderGone || written > 0) return false;
  }
  return false;
}

bool PosixPlatform::HasInteractiveDesktop() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace refontis::platform
