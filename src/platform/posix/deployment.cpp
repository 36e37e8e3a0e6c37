// What a deployment needs of POSIX: a log appended to, and whether a terminal is there to
// answer the dialogs.
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/pipe_write.h"
#include "platform/posix/posix_platform.h"

namespace refontis::platform {

bool PosixPlatform::AppendToFile(const std::string& path, std::span<const uint8_t> bytes) {
  // A FIFO's reader may close between the open and the write. Opening again waits for the next
  // reader, as the first open did: the line goes to it whole, as long as none of it went to the
  // one that left.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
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
