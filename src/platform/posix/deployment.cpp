// What a deployment needs of POSIX: a log appended to, and whether a terminal is there to
// answer the dialogs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace refontis::platform {

bool PosixPlatform::AppendToFile(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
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
